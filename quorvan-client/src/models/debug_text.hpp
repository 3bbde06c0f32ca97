#pragma once
// The building blocks of every debug text: quoted texts and the float form
// of a JSON number. Each text stays on one line.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan::models {

// The text between double quotes, with quotes, backslashes, line breaks,
// tabs, NUL, characters that are not printable and grapheme extenders
// escaped. Invalid UTF-8 is shown as U+FFFD.
void append_debug_quoted(std::string& out, std::string_view text);
std::string debug_quote(std::string_view text);

// The escaped form (as between the quotes above) of the longest start of
// `text` whose escaped form fits in `limit` bytes; whole characters only.
// Returns how many bytes of `text` it shows.
std::size_t append_debug_escaped_prefix(std::string& out, std::string_view text, std::size_t limit);

// Where the unit of a debug text that starts at `pos` ends: one escape
// ("\n", "\u{1f}") or one character. A cut between units never splits
// either.
std::size_t debug_text_unit_end(std::string_view text, std::size_t pos) noexcept;

// The shortest digits that read back as the same double, laid out as
// 1.0, 12.5, 0.00001, 1e16, 1.5e-7.
void append_debug_float(std::string& out, double value);
std::string debug_format_float(double value);

}  // namespace quorvan::models
