#pragma once
// How many terminal columns a text takes: escape sequences count nothing,
// East Asian wide and fullwidth characters two columns, combining marks,
// format and control characters none, everything else one.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk::term {

// The text without its ANSI escape sequences (CSI, OSC and two-byte escapes).
std::string strip_ansi(std::string_view text);

// Columns of one code point (0, 1 or 2).
int code_point_width(char32_t code_point);

// Columns of a UTF-8 text; escape sequences are skipped and each malformed
// byte counts as one column (terminals show a replacement character).
std::size_t display_width(std::string_view text);

}  // namespace zelk::term
