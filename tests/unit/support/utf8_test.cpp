// The one UTF-8 rule: each maximal ill-formed subsequence is one U+FFFD.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/utf8.hpp"

namespace quorvan::support {
namespace {

const std::string r = "\xEF\xBF\xBD";

struct Case {
    const char* name;
    std::string bytes;
    std::string lossy;
    std::vector<std::size_t> step_lengths;  // of decode_utf8_at, from the start
};

TEST(Utf8, OneReplacementPerMaximalIllFormedSubsequence) {
    const Case cases[] = {
        {"empty", "", "", {}},
        {"ascii and NUL", std::string("a\0b", 3), std::string("a\0b", 3), {1, 1, 1}},
        {"two to four bytes",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         {2, 3, 4}},
        {"boundaries",
         "\xC2\x80\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         "\xC2\x80\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         {2, 2, 3, 4}},
        {"truncated inside a text", "a\xE2\x82z", "a" + r + "z", {1, 2, 1}},
        {"truncated at the end", "ab\xE6\x97", "ab" + r, {1, 1, 2}},
        {"truncated four-byte", "\xF0\x9F\x98", r, {3}},
        {"truncated then valid", "\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC", {2, 3}},
        {"lone continuation bytes", "\x80\xBF", r + r, {1, 1}},
        {"bytes that never start a sequence", "\xC0\xC1\xF5\xF8\xFE\xFF", r + r + r + r + r + r, {1, 1, 1, 1, 1, 1}},
        {"overlong two bytes", "\xC0\xAF", r + r, {1, 1}},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r, {1, 1, 1}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", r + r + r + r, {1, 1, 1, 1}},
        {"encoded surrogate", "\xED\xA0\x80", r + r + r, {1, 1, 1}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r, {1, 1, 1, 1}},
        {"lead followed by ASCII", "\xC3(", r + "(", {1, 1}},
        {"a replacement character itself is valid", r, r, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_utf8_lossy(c.bytes), c.lossy);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy);
        std::vector<std::size_t> lengths;
        for (std::size_t pos = 0; pos < c.bytes.size();) {
            const Utf8Step step = decode_utf8_at(c.bytes, pos);
            ASSERT_GT(step.length, 0U);
            EXPECT_EQ(valid_utf8_length_at(c.bytes, pos), step.valid ? step.length : 0);
            if (!step.valid) {
                EXPECT_EQ(step.scalar, U'\xFFFD');
            }
            lengths.push_back(step.length);
            pos += step.length;
        }
        EXPECT_EQ(lengths, c.step_lengths);
    }
}

TEST(Utf8, EncodesWhatItDecodes) {
    for (const char32_t scalar : {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        std::string text;
        append_utf8(text, scalar);
        const Utf8Step step = decode_utf8_at(text, 0);
        EXPECT_TRUE(step.valid);
        EXPECT_EQ(step.scalar, scalar);
        EXPECT_EQ(step.length, text.size());
    }
}

// Walks that compare characters see one code per character: an ill-formed
// subsequence is one character, coded above every scalar value by its first
// byte, so it never equals or sorts among real characters.
TEST(Utf8, CharacterCodesStepOverOneCharacterEach) {
    const std::string text = "a\xE2\x82z\xF4\x8F\xBF\xBF\xC0\xAF\xEF\xBF\xBD";
    std::vector<char32_t> codes;
    std::vector<std::size_t> positions;
    for (std::size_t pos = 0; pos < text.size();) {
        codes.push_back(next_character_code(text, pos));
        positions.push_back(pos);
    }
    EXPECT_EQ(codes, (std::vector<char32_t>{U'a', ill_formed_code_base + 0xE2, U'z', U'\x10FFFF',
                                            ill_formed_code_base + 0xC0, ill_formed_code_base + 0xAF, U'\xFFFD'}));
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 3, 4, 8, 9, 10, 13}));
}

// A whole response body goes through the repair; its text, up to three
// times the body, is made at its final size, without the slack and the
// old buffer that growing by doubling would need beside the body.
TEST(Utf8, TheRepairedTextIsMadeAtItsFinalSize) {
    for (const std::string& bytes : {std::string(1000, '\xFF'), std::string(700, 'a') + std::string(300, '\xC3'),
                                     "ok " + std::string(5000, '\x80')}) {
        const std::string text = to_utf8_lossy(bytes);
        EXPECT_GT(text.size(), bytes.size());
        EXPECT_EQ(text.capacity(), text.size());
    }
}

}  // namespace
}  // namespace quorvan::support
