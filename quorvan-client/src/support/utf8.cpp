#include "support/utf8.hpp"

#include <algorithm>
#include <cstdint>

#include <unicode/utf8.h>

namespace quorvan::support {

Utf8Step decode_utf8_at(std::string_view text, std::size_t pos) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return Utf8Step{lead, 1, true};
    // No sequence is longer than four bytes, so a window of four keeps the
    // index of ICU's macros small whatever the size of the text.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + pos);
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - pos, 4));
    std::int32_t next = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, next, window, c);
    const auto length = static_cast<std::size_t>(next);
    if (c < 0) return Utf8Step{0xFFFD, length, false};
    return Utf8Step{static_cast<char32_t>(c), length, true};
}

char32_t next_character_code(std::string_view text, std::size_t& pos) noexcept {
    const Utf8Step step = decode_utf8_at(text, pos);
    const auto first = static_cast<unsigned char>(text[pos]);
    pos += step.length;
    return step.valid ? step.scalar : ill_formed_code_base + first;
}

std::size_t whole_characters_length(std::string_view bytes) noexcept {
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t announced = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return back < announced ? size - back : size;
    }
    return size;
}

std::size_t valid_utf8_length_at(std::string_view text, std::size_t pos) noexcept {
    const Utf8Step step = decode_utf8_at(text, pos);
    return step.valid ? step.length : 0;
}

bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = valid_utf8_length_at(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

namespace {

// Walks `bytes` as to_utf8_lossy reads them: `run(text)` for each run of
// ASCII and well-formed sequences, `bad()` for each ill-formed one.
template <class Run, class Bad>
void for_each_lossy_part(std::string_view bytes, Run run, Bad bad) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        while (pos < bytes.size()) {
            if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
                ++pos;
                continue;
            }
            const std::size_t length = valid_utf8_length_at(bytes, pos);
            if (length == 0) break;
            pos += length;
        }
        run(bytes.substr(start, pos - start));
        if (pos < bytes.size()) {
            bad();
            pos += decode_utf8_at(bytes, pos).length;
        }
    }
}

}  // namespace

std::string to_utf8_lossy(std::string_view bytes) {
    // Sized before it is filled: a whole response body may become three
    // times its length, and grown by doubling it would also need its old
    // buffer and room it never uses.
    std::size_t size = 0;
    for_each_lossy_part(
        bytes, [&size](std::string_view run) { size += run.size(); },
        [&size] { size += replacement_character.size(); });
    std::string out;
    out.reserve(size);
    for_each_lossy_part(
        bytes, [&out](std::string_view run) { out.append(run); }, [&out] { out.append(replacement_character); });
    return out;
}

void append_utf8(std::string& out, char32_t scalar) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(scalar));
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

}  // namespace quorvan::support
