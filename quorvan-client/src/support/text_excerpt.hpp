#pragma once
// How much of a text from the outside an error message shows, once the text
// has been made safe to show (escaped). A platform's answer or a child's
// complaint may be many megabytes, and escaping makes a control byte several
// bytes long: shown whole, one of them would become a message of hundreds of
// megabytes. Past the limit the rest is only counted. Each escaping form
// says where its units (a character, or one escape) end, so that a cut never
// splits one.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvan::support {

// The most bytes of escaped text shown of one text.
inline constexpr std::size_t shown_text_limit = std::size_t{64} << 10;

// Where the unit of a rendered text that begins at `pos` (< size) ends.
using UnitEnd = std::size_t (*)(std::string_view rendered, std::size_t pos) noexcept;

// "... (N more bytes)".
void append_left_out(std::string& out, std::size_t bytes);

// The end of the longest start of `rendered` that fits in `limit` bytes and
// ends between two units and outside every occurrence of a secret.
// `rendered` must go on past `limit` by the longest form of a secret (or
// end before), so that an occurrence the cut would split is seen whole.
std::size_t excerpt_cut(std::string_view rendered, std::size_t limit, UnitEnd unit_end,
                        std::span<const std::string> secrets);

// `rendered` whole when it fits in `limit` bytes, else the start that
// `excerpt_cut` keeps, then "... (N more bytes)" with N counted in bytes of
// `rendered`.
void append_excerpt(std::string& out, std::string_view rendered, UnitEnd unit_end,
                    std::span<const std::string> secrets = {}, std::size_t limit = shown_text_limit);

}  // namespace quorvan::support
