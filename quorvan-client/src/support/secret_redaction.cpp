#include "support/secret_redaction.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/utf8.hpp"

namespace quorvan::support {
namespace {

// The bytes that one unit of text stands for, and the unit's length.
struct Unit {
    std::array<char, 8> bytes{};
    std::size_t size = 0;
    std::size_t length = 0;
};

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at `pos`.
std::optional<char32_t> hex4(std::string_view text, std::size_t pos) {
    if (text.size() - pos < 4) return std::nullopt;
    char32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int h = hex_value(text[pos + i]);
        if (h < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(h);
    }
    return value;
}

void set_scalar(Unit& unit, char32_t scalar, std::size_t length) {
    std::string encoded;
    append_utf8(encoded, scalar);
    unit.size = encoded.size();
    std::copy(encoded.begin(), encoded.end(), unit.bytes.begin());
    unit.length = length;
}

// "\u" at `pos` in its JSON form (a surrogate pair as two escapes) or its
// debug form "\u{1f600}"; nothing when neither reads.
std::optional<Unit> unicode_escape(std::string_view text, std::size_t pos) {
    Unit unit;
    const std::size_t digits = pos + 2;
    if (digits < text.size() && text[digits] == '{') {
        char32_t value = 0;
        std::size_t i = digits + 1;
        while (i < text.size() && i - digits <= 6 && hex_value(text[i]) >= 0) {
            value = value * 16 + static_cast<char32_t>(hex_value(text[i]));
            ++i;
        }
        if (i == digits + 1 || i >= text.size() || text[i] != '}') return std::nullopt;
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
        set_scalar(unit, value, i + 1 - pos);
        return unit;
    }
    const auto first = hex4(text, digits);
    if (!first) return std::nullopt;
    if (*first >= 0xDC00 && *first <= 0xDFFF) return std::nullopt;
    if (*first < 0xD800 || *first > 0xDBFF) {
        set_scalar(unit, *first, 6);
        return unit;
    }
    const std::size_t low_at = pos + 6;
    if (text.size() - low_at < 6 || text[low_at] != '\\' || text[low_at + 1] != 'u') return std::nullopt;
    const auto second = hex4(text, low_at + 2);
    if (!second || *second < 0xDC00 || *second > 0xDFFF) return std::nullopt;
    set_scalar(unit, 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00), 12);
    return unit;
}

Unit unit_at(std::string_view text, std::size_t pos) {
    Unit unit;
    unit.bytes[0] = text[pos];
    unit.size = 1;
    unit.length = 1;
    if (text[pos] != '\\' || pos + 1 >= text.size()) return unit;
    char decoded = 0;
    switch (text[pos + 1]) {
        case '"':
        case '\\':
        case '/':
        case '\'':
            decoded = text[pos + 1];
            break;
        case 'b':
            decoded = '\b';
            break;
        case 'f':
            decoded = '\f';
            break;
        case 'n':
            decoded = '\n';
            break;
        case 'r':
            decoded = '\r';
            break;
        case 't':
            decoded = '\t';
            break;
        case '0':
            decoded = '\0';
            break;
        case 'u':
            return unicode_escape(text, pos).value_or(unit);
        default:
            return unit;
    }
    unit.bytes[0] = decoded;
    unit.length = 2;
    return unit;
}

// The end of the secret's occurrence starting at `pos`, or nothing.
std::optional<std::size_t> match_at(std::string_view text, std::size_t pos, std::string_view secret) {
    std::size_t matched = 0;
    while (matched < secret.size()) {
        if (pos >= text.size()) return std::nullopt;
        const Unit unit = unit_at(text, pos);
        // A unit that stands for the secret's last bytes and more still
        // shows them: it goes with the occurrence.
        const std::size_t compared = std::min(unit.size, secret.size() - matched);
        if (std::string_view(unit.bytes.data(), compared) != secret.substr(matched, compared)) return std::nullopt;
        matched += compared;
        pos += unit.length;
    }
    return pos;
}

bool is_word_byte(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Below this size a secret is found only as a word of its own: a key "k"
// would otherwise take every "k" out of a message, "kind" included.
constexpr std::size_t kShortSecret = 8;

bool stands_alone(std::string_view text, std::size_t begin, std::size_t end) {
    return (begin == 0 || !is_word_byte(text[begin - 1])) && (end >= text.size() || !is_word_byte(text[end]));
}

// Calls `found(begin, end)` for each occurrence of the secret, left to
// right: as written, or (`escaped`) through escapes, where the search
// starts at each backslash and each byte that starts the secret.
template <class Found>
void for_each_occurrence(std::string_view text, std::string_view secret, bool escaped, Found found) {
    const bool whole_words_only = secret.size() < kShortSecret;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::optional<std::size_t> end;
        if (!escaped) {
            pos = text.find(secret, pos);
            if (pos == std::string_view::npos) break;
            end = pos + secret.size();
        } else if (text[pos] == secret.front() || text[pos] == '\\') {
            end = match_at(text, pos, secret);
        }
        if (end && (!whole_words_only || stands_alone(text, pos, *end))) {
            found(pos, *end);
            pos = *end;
        } else {
            ++pos;
        }
    }
}

// Replaces the occurrences of the secret. The text may be a whole error
// body of hundreds of megabytes that echoes the secret throughout: its
// cleared copy is sized before it is made, rather than grown by doubling
// beside it.
void replace_occurrences(std::string& text, std::string_view secret, bool escaped) {
    std::size_t size = text.size();
    bool found_any = false;
    for_each_occurrence(text, secret, escaped, [&](std::size_t begin, std::size_t end) {
        size = size - (end - begin) + redacted_secret.size();
        found_any = true;
    });
    if (!found_any) return;
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for_each_occurrence(text, secret, escaped, [&](std::size_t begin, std::size_t end) {
        out.append(text, copied, begin - copied);
        out.append(redacted_secret);
        copied = end;
    });
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

void redact_one(std::string& text, std::string_view secret) {
    replace_occurrences(text, secret, false);
    if (text.find('\\') != std::string::npos) replace_occurrences(text, secret, true);
}

// The longest unit, a debug escape with six digits (\u{00000a}), stands
// for a single byte.
constexpr std::size_t kLongestUnitPerByte = 10;

}  // namespace

void redact_secrets(std::string& text, std::span<const std::string> secrets) {
    // Longer secrets first, so that one holding another goes whole.
    std::vector<std::string_view> ordered;
    for (const auto& secret : secrets) {
        if (!secret.empty()) ordered.emplace_back(secret);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    for (const auto secret : ordered) redact_one(text, secret);
}

std::vector<SecretSpan> find_secret_spans(std::string_view text, std::span<const std::string> secrets) {
    std::vector<SecretSpan> spans;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        for (const auto& secret : secrets) {
            if (secret.empty()) continue;
            if (text.compare(pos, secret.size(), secret) == 0) {
                spans.push_back({pos, pos + secret.size()});
                continue;
            }
            if (text[pos] != secret.front() && text[pos] != '\\') continue;
            if (const auto end = match_at(text, pos, secret)) spans.push_back({pos, *end});
        }
    }
    return spans;
}

std::size_t longest_secret_form(std::span<const std::string> secrets) noexcept {
    std::size_t longest = 0;
    for (const auto& secret : secrets) longest = std::max(longest, secret.size());
    return longest * kLongestUnitPerByte;
}

}  // namespace quorvan::support
