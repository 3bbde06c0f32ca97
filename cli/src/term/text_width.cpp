#include "term/text_width.hpp"

#include <unicode/uchar.h>

#include "support/utf8.hpp"

namespace zelk::term {
namespace {

constexpr char escape = '\x1b';

// Length of the escape sequence that starts at text[pos] (an ESC byte). An
// unfinished sequence runs to the end of the text.
std::size_t escape_length(std::string_view text, std::size_t pos) {
    std::size_t i = pos + 1;
    if (i >= text.size()) return 1;
    const char kind = text[i++];
    if (kind == '[') {
        // CSI: parameter bytes, intermediate bytes, one final byte.
        while (i < text.size()) {
            const auto b = static_cast<unsigned char>(text[i++]);
            if (b >= 0x40 && b <= 0x7e) break;
        }
        return i - pos;
    }
    if (kind == ']') {
        // OSC: ends with BEL or with ESC backslash.
        while (i < text.size()) {
            if (text[i] == '\a') return i + 1 - pos;
            if (text[i] == escape && i + 1 < text.size() && text[i + 1] == '\\') return i + 2 - pos;
            ++i;
        }
        return i - pos;
    }
    return 2;
}

}  // namespace

std::string strip_ansi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == escape) {
            i += escape_length(text, i);
        } else {
            out += text[i++];
        }
    }
    return out;
}

int code_point_width(char32_t code_point) {
    const auto c = static_cast<UChar32>(code_point);
    if (c == 0) return 0;
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return 0;
    if (c == 0xad) return 1;  // soft hyphen: terminals draw it
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return 0;
    switch (u_charType(c)) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_FORMAT_CHAR:
            return 0;
        default:
            break;
    }
    // Medial vowels and final consonants of conjoining Hangul join the
    // syllable before them.
    const auto hangul = u_getIntPropertyValue(c, UCHAR_HANGUL_SYLLABLE_TYPE);
    if (hangul == U_HST_VOWEL_JAMO || hangul == U_HST_TRAILING_JAMO) return 0;
    const auto east_asian = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (east_asian == U_EA_WIDE || east_asian == U_EA_FULLWIDTH) return 2;
    return 1;
}

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == escape) {
            i += escape_length(text, i);
            continue;
        }
        // An ill-formed subsequence shows as one U+FFFD.
        const auto step = quorvan::support::decode_utf8_at(text, i);
        i += step.length;
        width += step.valid ? static_cast<std::size_t>(code_point_width(step.scalar)) : 1;
    }
    return width;
}

}  // namespace zelk::term
