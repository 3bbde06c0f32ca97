#include "command_line/parse_cli.hpp"

#include <utility>

#include "command_line/matcher.hpp"
#include "command_line/matches.hpp"
#include "command_line/value_parsers.hpp"
#include "support/utf8.hpp"

namespace zelk::command_line {

namespace {

// The file-name part of the first element names the program in usage texts;
// without one, the root's own name does.
std::string program_name(const RootEntry& root, const std::vector<std::string>& args) {
    if (args.empty()) return root.name;
    const std::string& first = args.front();
    const auto slash = first.rfind('/');
    std::string name = slash == std::string::npos ? first : first.substr(slash + 1);
    return name.empty() ? root.name : name;
}

std::vector<std::string> words_of(const Matches& matches, const std::string& id) {
    std::vector<std::string> out;
    const auto it = matches.values.find(id);
    if (it == matches.values.end()) return out;
    for (const auto& v : it->second) out.push_back(std::get<std::string>(v));
    return out;
}

// The matcher leaves a chain of matches down to one leaf command (a group
// without its subcommand is already a usage error); its record is filled
// through the bindings of the leaf's arguments.
Invocation invocation_of(const CommandDef& root, const Matches& root_matches) {
    const CommandDef* command = &root;
    const Matches* matches = &root_matches;
    std::string path;
    while (matches->subcommand != nullptr) {
        command = command->find_subcommand(matches->subcommand_name);
        if (!path.empty()) path += ' ';
        path += matches->subcommand_name;
        matches = matches->subcommand.get();
    }
    Invocation invocation{path, command->new_record(), command->run};
    for (const auto& arg : command->args) {
        const auto it = matches->values.find(arg.id);
        if (it != matches->values.end()) arg.store(invocation.record, it->second);
    }
    return invocation;
}

}  // namespace

tl::expected<CommandLine, ParseError> parse_cli(const CommandTable& table, const std::vector<std::string>& args) {
    const std::string program = program_name(table.root, args);
    const std::vector<std::string> words(args.empty() ? args.begin() : args.begin() + 1, args.end());

    const CommandDef root = build_cli_command(table);
    auto matches = match_command_line(root, program, words);
    if (!matches) {
        // Messages echo what was typed; keep them valid UTF-8 for whoever
        // prints or decodes them.
        ParseError error = std::move(matches.error());
        error.message = quorvan::support::to_utf8_lossy(error.message);
        return tl::unexpected(std::move(error));
    }

    CommandLine line;
    if (matches->subcommand != nullptr) line.command = invocation_of(root, *matches);
    line.args = words_of(*matches, "args");
    return line;
}

}  // namespace zelk::command_line
