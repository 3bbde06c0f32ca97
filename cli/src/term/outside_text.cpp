#include "term/outside_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "support/utf8.hpp"

namespace zelk::term {

namespace {

// The braille pattern with no dots: a graphic character that draws a blank
// cell, yet is no space, so nothing else here catches it.
constexpr UChar32 blank_braille_pattern = 0x2800;

// Controls act on the terminal; format characters, the line and paragraph
// separators and the default-ignorable code points draw nothing (or, for a
// few such as the soft hyphen, something a terminal may or may not show), so
// two names that differ only in them look the same. So do the code points
// that are no character: the unassigned ones and the noncharacters (which
// ICU classes as unassigned, and which stay so), drawn as nothing, a blank
// or one box alike for each. Private-use characters mean what a font makes
// of them: a box, a blank or some font's icon, and one box looks like
// another, so they are shown by their number too. The bidirectional
// controls are format characters, and ICU's classes follow each Unicode
// release, so no hand-kept range is needed.
bool hidden_or_acting(UChar32 c) {
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) return true;
    if (c < 0xa0) return false;
    if (c == blank_braille_pattern) return true;
    switch (u_charType(c)) {
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
            return true;
        default:
            return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
    }
}

enum class Form {
    Line,      // every control escaped
    Lines,     // line breaks and tabs kept
    JsonText,  // C0 kept (the writer's layout and escapes), the rest as \u
};

// "\u2028"; beyond the BMP the UTF-16 pair, as JSON spells such a character,
// so a table and a --json document show the same escape.
void append_u_escape(std::string& out, UChar32 c) {
    if (U_IS_BMP(c)) {
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
        return;
    }
    fmt::format_to(std::back_inserter(out), "\\u{:04x}\\u{:04x}", static_cast<unsigned>(U16_LEAD(c)),
                   static_cast<unsigned>(U16_TRAIL(c)));
}

std::string neutralise(std::string_view text, Form form) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const auto step = quorvan::support::decode_utf8_at(text, i);
        i += step.length;
        if (!step.valid) {
            // The step is the longest ill-formed prefix; each of its bytes is
            // shown on its own.
            for (std::size_t b = start; b < i; ++b)
                fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(text[b]));
            continue;
        }
        const auto c = static_cast<UChar32>(step.scalar);
        const bool kept_c0 = form == Form::JsonText && c < 0x20;
        if (!hidden_or_acting(c) || kept_c0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        const bool keep_lines = form == Form::Lines;
        if (keep_lines && (c == '\n' || c == '\t')) {
            out += static_cast<char>(c);
        } else if (keep_lines && c == '\r' && i < text.size() && text[i] == '\n') {
            out += '\n';
            ++i;
        } else if (c < 0x80 && form != Form::JsonText) {
            fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(c));
        } else {
            append_u_escape(out, c);
        }
    }
    return out;
}

}  // namespace

std::string visible(std::string_view text) { return neutralise(text, Form::Line); }

std::string visible_lines(std::string_view text) { return neutralise(text, Form::Lines); }

std::string visible_json(std::string_view document) { return neutralise(document, Form::JsonText); }

std::vector<std::string> visible_words(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const auto& word : words) out.push_back(visible(word));
    return out;
}

}  // namespace zelk::term
