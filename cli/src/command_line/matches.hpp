#pragma once
// What matching the words against the definition found, before it is read
// into the typed records: the values per argument id and the chosen
// subcommand with its own matches.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zelk::command_line {

// A value of a fixed-choice option is its text; the binding maps it to the field.
using MatchedValue = std::variant<bool, std::string, std::int32_t, double>;

struct Matches {
    // Only arguments that were given or have a default (flags always: false
    // when not given) appear here, their values in command-line order.
    std::map<std::string, std::vector<MatchedValue>, std::less<>> values;
    std::string subcommand_name;
    std::unique_ptr<Matches> subcommand;
};

}  // namespace zelk::command_line
