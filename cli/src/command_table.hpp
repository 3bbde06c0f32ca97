#pragma once
// zelk's commands, in the order help lists them.

#include "command_line/table_entries.hpp"

namespace zelk {

const command_line::CommandTable& command_table();

}  // namespace zelk
