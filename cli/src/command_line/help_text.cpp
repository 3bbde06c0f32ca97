/*
 * Renders usage lines and help pages from a CommandDef. The usage line lists the path, then
 * [OPTIONS] when any named argument is optional, then the required named arguments, the
 * positionals and a command placeholder. The help page adds the about text and Commands, Arguments
 * and Options sections. Each section is aligned in two columns and left out when empty.
 */
#include "command_line/help_text.hpp"

#include <algorithm>
#include <utility>

#include "support/join.hpp"

namespace zelk::command_line {

namespace {

using quorvan::support::join;
using Rows = std::vector<std::pair<std::string, std::string>>;

std::string positional_display(const ArgDef& arg) {
    // Required positionals show as <NAME> and optional ones as [NAME]. A multiple one adds "...",
    // as in [COMMAND]...
    std::string out = arg.required ? "<" + arg.value_name + ">" : "[" + arg.value_name + "]";
    if (arg.multiple) out += "...";
    return out;
}

// Every command except the automatic help subcommand lists -h, --help among its options.
bool has_help_flag(const CommandDef& command) { return !command.is_help_command; }

// Names and help texts in two columns; the left column as wide as its
// widest entry, all definition texts being ASCII.
void write_section(std::string& out, const char* heading, const Rows& rows) {
    if (rows.empty()) return;
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    out += "\n";
    out += heading;
    out += ":\n";
    for (const auto& [left, right] : rows) {
        std::string line = "  " + left;
        if (!right.empty()) {
            // Pads to the widest left entry plus two spaces. With left entries of 9 and 10
            // characters, the first gets 3 spaces and the second gets 2. A row without help text
            // gets no padding.
            line.append(width - left.size() + 2, ' ');
            line += right;
        }
        out += line;
        out += "\n";
    }
}

std::string option_left(const ArgDef& arg) {
    // Four spaces stand in for a missing "-x, " so that long names line up.
    std::string out = arg.short_name ? std::string("-") + *arg.short_name + ", " : "    ";
    out += "--" + arg.long_name;
    if (arg.kind == ArgKind::Option) out += " <" + arg.value_name + ">";
    return out;
}

std::string option_right(const ArgDef& arg) {
    std::string out = arg.help;
    if (!arg.choices.empty()) out += " [possible values: " + join(arg.choices, ", ") + "]";
    if (arg.default_value) out += " [default: " + *arg.default_value + "]";
    return out;
}

}  // namespace

std::string arg_display(const ArgDef& arg) {
    switch (arg.kind) {
        case ArgKind::Flag:
            return "--" + arg.long_name;
        case ArgKind::Option:
            return "--" + arg.long_name + " <" + arg.value_name + ">";
        case ArgKind::Positional:
            return positional_display(arg);
    }
    return arg.id;
}

std::string render_usage(const CommandDef& command, const std::vector<std::string>& path) {
    std::vector<std::string> parts = path;
    bool optional_named = false;
    std::vector<std::string> required_named;
    for (const auto& arg : command.args) {
        if (arg.kind == ArgKind::Positional) continue;
        if (arg.required) {
            required_named.push_back(arg_display(arg));
        } else {
            optional_named = true;
        }
    }
    // [OPTIONS] appears only for optional named arguments; required ones are spelled out after it.
    if (optional_named) parts.emplace_back("[OPTIONS]");
    for (auto& r : required_named) parts.push_back(std::move(r));
    for (const auto* p : command.positionals()) parts.push_back(positional_display(*p));
    if (!command.subcommands.empty()) {
        // <COMMAND> when a subcommand must be chosen, [COMMAND] otherwise.
        parts.emplace_back(command.subcommand_required ? "<COMMAND>" : "[COMMAND]");
    }
    return join(parts, " ");
}

std::string render_help(const CommandDef& command, const std::vector<std::string>& path) {
    std::string out;
    if (!command.about.empty()) out += command.about + "\n\n";
    out += "Usage: " + render_usage(command, path) + "\n";

    Rows commands;
    for (const auto& sub : command.subcommands) commands.emplace_back(sub.name, sub.about);
    write_section(out, "Commands", commands);

    Rows arguments;
    for (const auto* p : command.positionals()) {
        arguments.emplace_back(positional_display(*p), p->help);
    }
    write_section(out, "Arguments", arguments);

    Rows options;
    for (const auto& arg : command.args) {
        if (arg.kind != ArgKind::Positional) options.emplace_back(option_left(arg), option_right(arg));
    }
    // Added after the definition's own arguments, so it is always the last option row.
    if (has_help_flag(command)) options.emplace_back("-h, --help", kHelpFlagHelp);
    write_section(out, "Options", options);
    return out;
}

}  // namespace zelk::command_line
