#pragma once
// The command-line tree as data: every command with its about text, every
// argument with its names, value type, default and help text. Matching,
// help and usage texts are all derived from this one description.

#include <optional>
#include <string>
#include <vector>

namespace zelk::cli {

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
    StateFilter,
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
};

struct CommandDef {
    std::string name;
    std::string about;
    std::vector<ArgDef> args;  // in the order help lists them
    std::vector<CommandDef> subcommands;
    bool subcommand_required = false;
    // The automatic `help` subcommand of a command with subcommands.
    bool is_help_command = false;

    const ArgDef* find_long(std::string_view name) const;
    const ArgDef* find_short(char letter) const;
    const ArgDef* find_arg(std::string_view id) const;
    const CommandDef* find_subcommand(std::string_view name) const;
    std::vector<const ArgDef*> positionals() const;
};

inline constexpr const char* kHelpAbout = "Print this message or the help of the given subcommand(s)";
inline constexpr const char* kHelpFlagHelp = "Print help";

// The complete root command, built afresh for every parse.
CommandDef build_cli_command();
// Appends the five arguments shared by `ssh` and `instance ssh`.
CommandDef add_ssh_args(CommandDef command);
CommandDef add_instance_subcommands(CommandDef instance);
CommandDef add_k8s_subcommands(CommandDef k8s);

}  // namespace zelk::cli
