/*
 * Linear lookups over a command's arguments and subcommands in declaration order, so the first
 * match wins among duplicates. Results point into the CommandDef's own vectors and stay valid only
 * while those vectors are unchanged.
 */
#include "command_line/definition.hpp"

namespace zelk::command_line {

const ArgDef* CommandDef::find_long(std::string_view wanted) const {
    for (const auto& a : args) {
        if (a.kind != ArgKind::Positional && a.long_name == wanted) return &a;
    }
    return nullptr;
}

// Positionals are skipped, and an argument without a short letter never compares equal.
const ArgDef* CommandDef::find_short(char letter) const {
    for (const auto& a : args) {
        if (a.kind != ArgKind::Positional && a.short_name == letter) return &a;
    }
    return nullptr;
}

const CommandDef* CommandDef::find_subcommand(std::string_view wanted) const {
    for (const auto& s : subcommands) {
        if (s.name == wanted) return &s;
    }
    return nullptr;
}

std::vector<const ArgDef*> CommandDef::positionals() const {
    std::vector<const ArgDef*> out;
    for (const auto& a : args) {
        if (a.kind == ArgKind::Positional) out.push_back(&a);
    }
    return out;
}

}  // namespace zelk::command_line
