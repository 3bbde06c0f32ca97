#pragma once
// zelk's commands, in the order help lists them.

#include "cli/command_table.hpp"

namespace zelk {

const cli::CommandTable& command_table();

}  // namespace zelk
