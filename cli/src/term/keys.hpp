#pragma once
// Reading one key press at a time from a terminal in raw mode.

#include "util/command_error.hpp"

namespace zelk::term {

enum class Key { Up, Down, Home, End, Enter, Space, Escape, Character, Other };

struct KeyPress {
    Key key = Key::Other;
    char character = 0;  // the byte for Key::Character (printable ASCII)
};

// Blocks until a key arrives. Fails when the terminal is closed or unreadable.
Result<KeyPress> read_key(int fd);

}  // namespace zelk::term
