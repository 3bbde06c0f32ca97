#pragma once
// Help and usage texts derived from the command-line definition.

#include <string>
#include <vector>

#include "command_line/definition.hpp"

namespace zelk::command_line {

// How errors name an argument: `--state <STATE>`, `--yes`, `[BID_NAME]`.
std::string arg_display(const ArgDef& arg);

// The usage line without its heading, e.g. "zelk ssh [OPTIONS] [BID_NAME] [COMMAND]...".
// `path` holds the program name and the names of the commands down to `command`.
std::string render_usage(const CommandDef& command, const std::vector<std::string>& path);

// The whole help text of `command`, ending in a newline.
std::string render_help(const CommandDef& command, const std::vector<std::string>& path);

}  // namespace zelk::command_line
