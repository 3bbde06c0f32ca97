#pragma once
// Matching the words of a command line against the definition.

#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "command_line/definition.hpp"
#include "command_line/matches.hpp"
#include "command_line/parse_error.hpp"

namespace zelk::command_line {

// `program` is the name shown in usage; `words` are the arguments after it.
// The root takes its first word as a subcommand only when it names one of
// the root's commands (`ssh`, `instance`, `k8s`, `help`) or asks for help
// with -h/--help; any other first word starts the pass-through `args`,
// which take every word left.
tl::expected<Matches, ParseError> match_command_line(const CommandDef& root, const std::string& program,
                                                     const std::vector<std::string>& words);

// The finished text of a usage error raised while matching `command`.
ParseError usage_error(const CommandDef& command, const std::vector<std::string>& path, const std::string& body);

}  // namespace zelk::command_line
