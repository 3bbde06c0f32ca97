/*
 * Builds the command tree the matcher walks from a command table. The root gets a trailing
 * pass-through positional first. Each table entry is then placed under the group named by the
 * leading words of its space-separated path, so a group's entry must come before its members.
 * Entries without a run function become groups that need a subcommand, and entries with one become
 * leaves. Argument marks are checked as each entry is added, and at the end every group gains an
 * automatic help subcommand.
 */
#include <stdexcept>
#include <utility>

#include "command_line/table_entries.hpp"

namespace zelk::command_line {

namespace table_detail {

// Example: the id "no_wait" gives the long name "no-wait".
std::string long_from_id(const std::string& id) {
    std::string out = id;
    for (char& c : out) {
        if (c == '_') c = '-';
    }
    return out;
}

// Only ASCII lowercase letters change: "bid_name" gives "BID_NAME".
std::string value_name_from_id(const std::string& id) {
    std::string out = id;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace table_detail

namespace {

// Runs of spaces and leading or trailing spaces give no empty words: " instance  list " gives
// {"instance", "list"}.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> words;
    std::string word;
    for (char c : path) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

CommandDef* find_mutable(CommandDef& parent, const std::string& name) {
    for (auto& sub : parent.subcommands) {
        if (sub.name == name) return &sub;
    }
    return nullptr;
}

bool has_arg(const std::vector<ArgDef>& args, const std::string& id) {
    for (const auto& a : args) {
        if (a.id == id) return true;
    }
    return false;
}

// Marks the matcher would otherwise apply to nothing, or to the wrong value.
void check_marks(const CommandEntry& entry) {
    for (const auto& arg : entry.args) {
        for (const auto& other : arg.conflicts_with) {
            // A conflict with itself, or with an id the command does not have, could never apply
            // in the matcher, so it stops the build.
            if (other == arg.id || !has_arg(entry.args, other)) {
                throw std::logic_error("argument '" + arg.id + "' of '" + entry.path + "' conflicts with '" + other +
                                       "', which is not another argument of that command");
            }
        }
        // A minimum is only meaningful for 32-bit integer values.
        if (arg.minimum && arg.value_type != ValueType::Int32) {
            throw std::logic_error("argument '" + arg.id + "' of '" + entry.path +
                                   "' has a minimum but is not a 32-bit integer");
        }
    }
}

// A positional that collects every word left, as text.
ArgDef words_positional(std::string id, std::string help) {
    ArgDef arg = table_detail::named(std::move(id), ArgKind::Positional, std::move(help));
    arg.value_type = ValueType::Text;
    arg.multiple = true;
    return arg;
}

// The automatic `help` subcommand that every group lists last.
CommandDef help_command() {
    CommandDef help;
    help.name = "help";
    help.about = kHelpAbout;
    help.is_help_command = true;
    help.args.push_back(words_positional("command", "Print help for the subcommand(s)"));
    return help;
}

// Recurses into the existing subcommands before appending, so help is the last entry of each group
// and is not given a help of its own. A command with no subcommands is skipped unless it requires
// one.
void add_help_commands(CommandDef& command) {
    if (!command.subcommand_required && command.subcommands.empty()) return;
    for (auto& sub : command.subcommands) add_help_commands(sub);
    command.subcommands.push_back(help_command());
}

}  // namespace

CommandDef build_cli_command(const CommandTable& table) {
    CommandDef root;
    root.name = table.root.name;
    root.about = table.root.about;
    ArgDef pass_through = words_positional("args", table.root.pass_through_help);
    // With both marks, once the first word lands here, every later word, hyphenated or not, is
    // taken as one of its values.
    pass_through.trailing = true;
    pass_through.allow_hyphen_values = true;
    root.args.push_back(std::move(pass_through));

    for (const auto& entry : table) {
        const auto words = split_path(entry.path);
        if (words.empty()) throw std::logic_error("a command table entry without a path");
        CommandDef* parent = &root;
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            parent = find_mutable(*parent, words[i]);
            // A missing group, or a parent with a run function (a leaf), cannot hold the entry.
            if (parent == nullptr || parent->run) {
                throw std::logic_error("command '" + entry.path + "' is declared before its group");
            }
        }
        check_marks(entry);
        CommandDef command;
        command.name = words.back();
        command.about = entry.about;
        command.args = entry.args;
        // An entry with no body is a group, marked as needing a subcommand.
        command.subcommand_required = !entry.run;
        command.new_record = entry.new_record;
        command.run = entry.run;
        parent->subcommands.push_back(std::move(command));
    }
    add_help_commands(root);
    return root;
}

}  // namespace zelk::command_line
