#pragma once
// UTF-8 for every text that crosses into the program: bodies, arguments,
// environment values, files and child output. One replacement rule holds
// everywhere: each maximal ill-formed subsequence (the longest start of a
// well-formed sequence, or else one byte) stands for one U+FFFD, as ICU and
// browsers count them, so one text never shows differently in two places.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvan::support {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// One step through a text: a scalar value, or an ill-formed subsequence
// (`valid` false, `scalar` U+FFFD). `length` is never 0 inside the text.
struct Utf8Step {
    char32_t scalar = 0;
    std::size_t length = 0;
    bool valid = false;
};

// The step at `pos`, which must be below `text.size()`.
Utf8Step decode_utf8_at(std::string_view text, std::size_t pos) noexcept;

// The code of an ill-formed subsequence whose first byte is b is
// ill_formed_code_base + b: above every scalar value, so that an order of
// codes stays total.
inline constexpr char32_t ill_formed_code_base = 0x110000;

// The code of the character at `pos`, which must be below `text.size()`, and
// `pos` moved past it: a scalar value, or for an ill-formed subsequence (one
// character, as it shows as one U+FFFD) the code of its first byte. For
// walks that compare characters without allocating.
char32_t next_character_code(std::string_view text, std::size_t& pos) noexcept;

// Bytes of the well-formed sequence at `pos`, or 0 when it is ill-formed.
std::size_t valid_utf8_length_at(std::string_view text, std::size_t pos) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// Where the bytes stop being whole characters: before a lead byte among the
// last three that announces more bytes than follow it, else the end. For
// text that arrives in pieces: cutting before a byte that is not a
// continuation byte never changes how the bytes on either side decode, so
// a character cut by the end of a piece decodes as if the pieces were one.
std::size_t whole_characters_length(std::string_view bytes) noexcept;

// The text with each ill-formed subsequence replaced by U+FFFD; a valid
// text comes back unchanged.
std::string to_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a scalar value (below U+110000, no surrogate).
void append_utf8(std::string& out, char32_t scalar);

}  // namespace quorvan::support
