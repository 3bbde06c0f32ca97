#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "command_line/parse_error.hpp"
#include "command_line/table_entries.hpp"

namespace zelk::command_line {

// The command the line chose, with its record filled in.
struct Invocation {
    std::string path;  // as in the table, e.g. "instance list"
    std::any record;
    RunRecord run;

    // The record, when it is of type R.
    template <class R>
    const R* record_as() const {
        return std::any_cast<R>(&record);
    }
};

struct CommandLine {
    std::optional<Invocation> command;
    // Words handed on whole when the first word is none of our commands.
    std::vector<std::string> args;
};

// The one entry of the command line: program name first, as the caller passed it.
tl::expected<CommandLine, ParseError> parse_cli(const CommandTable& table, const std::vector<std::string>& args);

}  // namespace zelk::command_line
