#pragma once
// Walking a UTF-8 text one character at a time, without allocating. Texts
// from the platform and the command line are valid UTF-8; should an
// ill-formed subsequence slip through anyway, it counts as one character
// (as it shows as one U+FFFD) above every Unicode scalar value, keyed by its
// first byte, so comparisons stay total.

#include <cstddef>
#include <string_view>

namespace zelk::output {

// Code of an ill-formed subsequence starting with byte b: kInvalidByteBase + b.
inline constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes the character at `pos` and moves `pos` past it. `pos` must be
// below `text.size()`.
char32_t next_scalar(std::string_view text, std::size_t& pos) noexcept;

}  // namespace zelk::output
