#pragma once
// How much of a text from the outside an error message shows. A platform
// may answer with a body of many megabytes, and escaping makes a control
// byte six bytes long: shown whole, one answer would become a message of
// hundreds of megabytes. Past the limit the rest is only counted.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quorvan::models {

// The most bytes of escaped text shown of one text.
inline constexpr std::size_t shown_text_limit = std::size_t{64} << 10;

// `text` quoted as append_debug_quoted does, or, when its escaped form is
// longer than `limit`, the start that fits, quoted, then "... (N more
// bytes)" with N counted in bytes of `text`. The cut falls between two
// characters, never inside an escape nor inside any form of a secret.
void append_bounded_quoted(std::string& out, std::string_view text, std::span<const std::string> secrets,
                           std::size_t limit = shown_text_limit);

// A finished debug text cut the same way, N counted in bytes of `rendered`.
void append_bounded_debug_text(std::string& out, std::string_view rendered, std::span<const std::string> secrets,
                               std::size_t limit = shown_text_limit);

}  // namespace quorvan::models
