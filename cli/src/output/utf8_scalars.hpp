#pragma once
// Walking a UTF-8 text one character at a time, without allocating. Texts
// from the platform and the command line are valid UTF-8; should a stray
// byte slip through anyway, it becomes a character of its own above every
// Unicode scalar value, so comparisons stay exact and total.

#include <cstddef>
#include <string_view>

namespace zelk::output {

// Code of an undecodable byte b: kInvalidByteBase + b.
inline constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes the character at `pos` and moves `pos` past it. `pos` must be
// below `text.size()`.
char32_t next_scalar(std::string_view text, std::size_t& pos) noexcept;

}  // namespace zelk::output
