/*
 * Decodes one UTF-8 character at a position and moves past it. The first byte is read before pos
 * moves, so an ill-formed byte 0xFF yields 0x1100FF.
 */
#include "output/utf8_scalars.hpp"

#include "support/utf8.hpp"

namespace zelk::output {

char32_t next_scalar(std::string_view text, std::size_t& pos) noexcept {
    const auto step = quorvan::support::decode_utf8_at(text, pos);
    const auto first = static_cast<unsigned char>(text[pos]);
    pos += step.length;
    return step.valid ? step.scalar : kInvalidByteBase + first;
}

}  // namespace zelk::output
