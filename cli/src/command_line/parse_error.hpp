#pragma once

#include <string>

namespace zelk::command_line {

// What the argument parser reports when it does not give a command line.
struct ParseError {
    enum class Kind { Help, Usage };
    Kind kind;
    std::string message;  // finished text, ready to print
};

}  // namespace zelk::command_line
