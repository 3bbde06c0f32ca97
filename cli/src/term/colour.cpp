/*
 * Wraps a text in one SGR escape and the reset, in a single reserved string.
 */
#include "term/colour.hpp"

namespace zelk::term {

std::string paint(std::string_view text, std::string_view sgr_code) {
    std::string out;
    // 7 covers the two-byte introducer, the 'm' and the four-byte reset.
    out.reserve(text.size() + sgr_code.size() + 7);
    out += "\x1b[";
    out += sgr_code;
    out += 'm';
    out += text;
    out += reset_attributes;
    return out;
}

}  // namespace zelk::term
