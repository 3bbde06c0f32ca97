#pragma once
// The building blocks of every debug text: quoted texts and the float form
// of a JSON number. Each text stays on one line.

#include <string>
#include <string_view>

namespace quorvan::models {

// The text between double quotes, with quotes, backslashes, line breaks,
// tabs, NUL, characters that are not printable and grapheme extenders
// escaped. Invalid UTF-8 is shown as U+FFFD.
void append_debug_quoted(std::string& out, std::string_view text);
std::string debug_quote(std::string_view text);

// The shortest digits that read back as the same double, laid out as
// 1.0, 12.5, 0.00001, 1e16, 1.5e-7.
void append_debug_float(std::string& out, double value);
std::string debug_format_float(double value);

}  // namespace quorvan::models
