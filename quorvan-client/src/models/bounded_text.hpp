#pragma once
// How much of a text from the platform an error message shows, in the
// escaped form of debug texts: the cut of `support/text_excerpt` over that
// form's units.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "support/text_excerpt.hpp"

namespace quorvan::models {

// The most bytes of escaped text shown of one text.
inline constexpr std::size_t shown_text_limit = support::shown_text_limit;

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
