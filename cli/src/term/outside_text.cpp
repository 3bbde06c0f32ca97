#include "term/outside_text.hpp"

#include <cstdint>

#include <fmt/format.h>
#include <unicode/utf8.h>

namespace zelk::term {

namespace {

bool acts_on_terminal(UChar32 c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

enum class Form {
    Line,      // every control escaped
    Lines,     // line breaks and tabs kept
    JsonText,  // C0 kept (the writer's layout and escapes), the rest as \u
};

std::string neutralise(std::string_view text, Form form) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // U8_NEXT steps over the longest ill-formed prefix; each of its
            // bytes is shown on its own.
            for (int32_t b = start; b < i; ++b) fmt::format_to(std::back_inserter(out), "\\x{:02x}", bytes[b]);
            continue;
        }
        const bool kept_c0 = form == Form::JsonText && c < 0x20;
        if (!acts_on_terminal(c) || kept_c0) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        const bool keep_lines = form == Form::Lines;
        if (keep_lines && (c == '\n' || c == '\t')) {
            out += static_cast<char>(c);
        } else if (keep_lines && c == '\r' && i < length && bytes[i] == '\n') {
            out += '\n';
            ++i;
        } else if (c < 0x80 && form != Form::JsonText) {
            fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(c));
        } else {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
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
