#pragma once
// The command-line tree the matcher walks and the help texts describe. It is
// built from the command table (its entries declared with table_entries.hpp) for each parse: every
// command with its about text, every argument with its names, value type,
// default, help text and the record field it fills, and every leaf command
// with its record and run function.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_line/matches.hpp"
#include "util/command_error.hpp"

namespace zelk::context {
class Context;
}

namespace zelk::command_line {

enum class ArgKind {
    Flag,        // no value; true when given
    Option,      // one value after its long name or short letter
    Positional,  // given without a name, at its place among the positionals
};

enum class ValueType {
    Bool,
    Text,
    Int32,
    Price,
};

struct ArgDef {
    std::string id;
    ArgKind kind = ArgKind::Flag;
    std::optional<char> short_name;
    std::string long_name;  // without the two hyphens; empty for positionals
    std::string value_name;
    ValueType value_type = ValueType::Bool;
    bool required = false;
    std::optional<std::string> default_value;  // raw text, converted like a given value
    std::string help;
    // One or more values, collected in order (positionals only).
    bool multiple = false;
    // Once its first value is taken, every later word is one of its values.
    bool trailing = false;
    // Words beginning with a hyphen are accepted as its values.
    bool allow_hyphen_values = false;
    // The smallest value accepted (32-bit integers only).
    std::optional<std::int32_t> minimum;
    // When not empty, the only texts accepted, in the order they are matched
    // and listed in help and errors (text options only).
    std::vector<std::string> choices;
    // Ids of arguments of the same command that may not be given with this
    // one; the matcher checks both directions.
    std::vector<std::string> conflicts_with;
    // Writes the matched values into the field of the command's record.
    std::function<void(std::any& record, const std::vector<MatchedValue>& values)> store;
    // Reads the field back as the values that would store it: none for an
    // absent value, every word of a trailing one, a fixed choice as its
    // text. What shows a record field by field under the ids of its command,
    // with no second list of its fields to keep.
    std::function<std::vector<MatchedValue>(const std::any& record)> load;
};

// A command body behind its type-erased record.
using RunRecord = std::function<Result<void>(context::Context&, const std::any& record)>;

struct CommandDef {
    std::string name;
    std::string about;
    std::vector<ArgDef> args;  // in the order help lists them
    std::vector<CommandDef> subcommands;
    bool subcommand_required = false;
    // The automatic `help` subcommand of a command with subcommands.
    bool is_help_command = false;
    // Leaf commands: a fresh record with every field at its default, and the body.
    std::function<std::any()> new_record;
    RunRecord run;

    const ArgDef* find_long(std::string_view name) const;
    const ArgDef* find_short(char letter) const;
    const CommandDef* find_subcommand(std::string_view name) const;
    std::vector<const ArgDef*> positionals() const;
};

inline constexpr const char* kHelpAbout = "Print this message or the help of the given subcommand(s)";
inline constexpr const char* kHelpFlagHelp = "Print help";

}  // namespace zelk::command_line
