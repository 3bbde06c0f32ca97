#include "term/outside_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "support/utf8.hpp"
#include "term/text_width.hpp"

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

// "\x7f" (a byte, two digits) or "\u200b" (a UTF-16 unit, four digits),
// written at `out`; gives the end.
char* put_escape(char* out, char kind, unsigned value, int digits) {
    constexpr std::string_view hex = "0123456789abcdef";
    *out++ = '\\';
    *out++ = kind;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out++ = hex[(value >> shift) & 0xf];
    return out;
}

// "\u2028"; beyond the BMP the UTF-16 pair, as JSON spells such a character,
// so a table and a --json document show the same escape.
std::string_view u_escape(char (&buffer)[16], UChar32 c) {
    char* end = U_IS_BMP(c) ? put_escape(buffer, 'u', static_cast<unsigned>(c), 4)
                            : put_escape(put_escape(buffer, 'u', static_cast<unsigned>(U16_LEAD(c)), 4), 'u',
                                         static_cast<unsigned>(U16_TRAIL(c)), 4);
    return {buffer, static_cast<std::size_t>(end - buffer)};
}

std::string_view x_escape(char (&buffer)[16], unsigned char byte) {
    return {buffer, static_cast<std::size_t>(put_escape(buffer, 'x', byte, 2) - buffer)};
}

// Hands `emit` the shown text in order: runs of the text kept as they are,
// and the escapes between them.
template <class Emit>
void walk(std::string_view text, Form form, Emit&& emit) {
    char buffer[16];  // the longest escape is an astral character's pair, 12 bytes
    std::size_t kept_from = 0;
    const auto pass_kept = [&](std::size_t end) {
        if (end > kept_from) emit(text.substr(kept_from, end - kept_from));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const auto byte = static_cast<unsigned char>(text[i]);
        UChar32 c = byte;
        if (byte < 0x80) {
            // ASCII, most of any text, needs no decoding.
            ++i;
            if (byte >= 0x20 && byte < 0x7f) continue;
        } else {
            const auto step = quorvan::support::decode_utf8_at(text, i);
            i += step.length;
            if (!step.valid) {
                // The step is the longest ill-formed prefix; each of its bytes
                // is shown on its own.
                pass_kept(start);
                for (std::size_t b = start; b < i; ++b) emit(x_escape(buffer, static_cast<unsigned char>(text[b])));
                kept_from = i;
                continue;
            }
            c = static_cast<UChar32>(step.scalar);
        }
        const bool kept_c0 = form == Form::JsonText && c < 0x20;
        if (!hidden_or_acting(c) || kept_c0) continue;
        const bool keep_lines = form == Form::Lines;
        if (keep_lines && (c == '\n' || c == '\t')) continue;
        pass_kept(start);
        if (keep_lines && c == '\r' && i < text.size() && text[i] == '\n') {
            emit("\n");
            ++i;
        } else if (c < 0x80 && form != Form::JsonText) {
            emit(x_escape(buffer, static_cast<unsigned char>(c)));
        } else {
            emit(u_escape(buffer, c));
        }
        kept_from = i;
    }
    pass_kept(text.size());
}

// The shown text, made at its final size: escapes may make it several times
// the text (four times for a name of DEL characters), and a string grown by
// doubling would hold its old buffer beside the new one.
std::string neutralise(std::string_view text, Form form) {
    std::size_t size = 0;
    walk(text, form, [&size](std::string_view piece) { size += piece.size(); });
    std::string out;
    out.reserve(size);
    walk(text, form, [&out](std::string_view piece) { out += piece; });
    return out;
}

void write_shown(util::TextWriter& out, std::string_view text, Form form) {
    util::BlockWriter blocks(out);
    walk(text, form, [&blocks](std::string_view piece) { blocks.write(piece); });
    blocks.flush();
}

// The escape "\{kind}" and `digits` hex digits at `pos`: its length and the
// number it spells; a length of 0 when there is none.
struct ShownEscape {
    std::size_t length = 0;
    unsigned value = 0;
};

ShownEscape escape_at(std::string_view shown, std::size_t pos, char kind, std::size_t digits) {
    if (pos + 2 + digits > shown.size() || shown[pos] != '\\' || shown[pos + 1] != kind) return {};
    ShownEscape escape{2 + digits, 0};
    for (std::size_t i = pos + 2; i < pos + 2 + digits; ++i) {
        const char c = shown[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return {};
        escape.value = escape.value * 16 + static_cast<unsigned>(digit);
    }
    return escape;
}

}  // namespace

std::size_t visible_unit_end(std::string_view shown, std::size_t pos) noexcept {
    if (const auto byte = escape_at(shown, pos, 'x', 2); byte.length) return pos + byte.length;
    if (const auto unit = escape_at(shown, pos, 'u', 4); unit.length) {
        // Half a pair would name no character.
        const auto trail = escape_at(shown, pos + unit.length, 'u', 4);
        if (U16_IS_LEAD(unit.value) && trail.length && U16_IS_TRAIL(trail.value))
            return pos + unit.length + trail.length;
        return pos + unit.length;
    }
    return pos + quorvan::support::decode_utf8_at(shown, pos).length;
}

std::string visible(std::string_view text) { return neutralise(text, Form::Line); }

void write_visible(util::TextWriter& out, std::string_view text) { write_shown(out, text, Form::Line); }

void write_visible_lines(util::TextWriter& out, std::string_view text) { write_shown(out, text, Form::Lines); }

// The escapes and the kept runs measured apart add up: a kept run holds no
// ESC (it is escaped), so no escape sequence spans two pieces, and widths
// are counted per character.
std::size_t visible_width(std::string_view text) {
    std::size_t width = 0;
    walk(text, Form::Line, [&width](std::string_view piece) { width += display_width(piece); });
    return width;
}

// Every escape is longer than what it stands for, so the shown text keeps the
// text's length only when nothing in it was escaped.
bool shown_as_is(std::string_view text) {
    std::size_t size = 0;
    walk(text, Form::Line, [&size](std::string_view piece) { size += piece.size(); });
    return size == text.size();
}

std::string visible_lines(std::string_view text) { return neutralise(text, Form::Lines); }

std::string visible_json(std::string_view document) { return neutralise(document, Form::JsonText); }

std::vector<std::string> visible_words(const std::vector<std::string>& words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const auto& word : words) out.push_back(visible(word));
    return out;
}

// Whether an operand needs "--" is decided on its shown form, the word the
// user pastes; making a word visible never changes its first character
// from or to "-".
util::PrintedCommand visible_command(const std::vector<std::string>& program,
                                     const std::vector<std::string>& operands) {
    return util::PrintedCommand(visible_words(program), visible_words(operands));
}

util::PrintedCommand visible_command_as_run(const std::vector<std::string>& argv) {
    return util::PrintedCommand::as_run(visible_words(argv));
}

}  // namespace zelk::term
