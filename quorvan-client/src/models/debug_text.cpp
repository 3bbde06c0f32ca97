#include "models/debug_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include <unicode/uchar.h>

#include "json/reader.hpp"
#include "support/utf8.hpp"

namespace quorvan::models {
namespace {

bool needs_unicode_escape(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return true;
        case U_SPACE_SEPARATOR:
            return cp != U' ';
        default:
            return false;
    }
}

void append_unicode_escape(std::string& out, char32_t cp) {
    char digits[8];
    const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(cp), 16);
    out += "\\u{";
    out.append(digits, end);
    out += '}';
}

}  // namespace

// The limit counts bytes added to `out` since `start`, not input bytes. A unit is appended only
// when it fits whole, so the loop stops at the first unit that would overflow, and the returned
// index is how far into `text` the shown part reaches.
std::size_t append_debug_escaped_prefix(std::string& out, std::string_view text, std::size_t limit) {
    const std::size_t start = out.size();
    std::string unit;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // Printable ASCII needs no character lookup.
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            if (out.size() - start + 1 > limit) break;
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // Gives the scalar and its byte length; invalid UTF-8 is shown as U+FFFD.
        const auto step = support::decode_utf8_at(text, i);
        const char32_t cp = step.scalar;
        unit.clear();
        switch (cp) {
            case U'"':
                unit = "\\\"";
                break;
            case U'\\':
                unit = "\\\\";
                break;
            case U'\n':
                unit = "\\n";
                break;
            case U'\r':
                unit = "\\r";
                break;
            case U'\t':
                unit = "\\t";
                break;
            case U'\0':
                unit = "\\0";
                break;
            default:
                if (needs_unicode_escape(cp)) {
                    append_unicode_escape(unit, cp);
                } else {
                    support::append_utf8(unit, cp);
                }
        }
        if (out.size() - start + unit.size() > limit) break;
        out += unit;
        // Advances by the input length of the character, not by the size of its escaped form.
        i += step.length;
    }
    return i;
}

void append_debug_quoted(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    // npos as the limit never stops the loop, so the whole text is shown.
    append_debug_escaped_prefix(out, text, std::string::npos);
    out += '"';
}

std::string debug_quote(std::string_view text) {
    std::string out;
    append_debug_quoted(out, text);
    return out;
}

std::size_t debug_text_unit_end(std::string_view text, std::size_t pos) noexcept {
    if (text[pos] != '\\' || pos + 1 >= text.size()) return pos + support::decode_utf8_at(text, pos).length;
    if (text[pos + 1] == 'u' && pos + 2 < text.size() && text[pos + 2] == '{') {
        const std::size_t close = text.find('}', pos + 3);
        return close == std::string_view::npos ? text.size() : close + 1;
    }
    // The backslash plus one whole character, so a backslash before a multibyte character is never
    // split from it.
    return pos + 2 + (support::decode_utf8_at(text, pos + 1).length - 1);
}

// Uses the JSON module's float form, so a debug float has the same digits the reader's numbers are
// shown with.
void append_debug_float(std::string& out, double value) { out += json::format_float(value); }

std::string debug_format_float(double value) {
    std::string out;
    append_debug_float(out, value);
    return out;
}

}  // namespace quorvan::models
