#pragma once
// zelk's command line: the program's name, about text and pass-through
// help, and its commands in the order help lists them.

#include "command_line/table_entries.hpp"

namespace zelk {

const command_line::CommandTable& command_table();

}  // namespace zelk
