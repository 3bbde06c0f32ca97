/*
 * Checks display_width, strip_ansi and the colour helpers. Escape sequences take no columns, wide
 * East Asian characters take two, and combining and zero-width characters take none.
 */
#include "term/text_width.hpp"

#include <gtest/gtest.h>

#include "term/colour.hpp"

namespace zelk::term {
namespace {

struct WidthCase {
    const char* name;
    std::string text;
    std::size_t width;
};

TEST(DisplayWidth, CountsColumnsNotBytes) {
    // An unfinished escape at the end counts for nothing, and a malformed byte counts as one
    // column. Tab and newline count as zero, so "a\tb\n" is 2.
    const WidthCase cases[] = {
        {"empty", "", 0},
        {"ascii", "Allocated", 9},
        {"sgr colour", "\x1b[32mAllocated\x1b[0m", 9},
        {"grey toggle", "\x1b[90m--- Show 3 ---\x1b[0m", 14},
        {"cursor and erase", "\r\x1b[K\x1b[?25lab", 2},
        {"osc title with bel", "\x1b]0;title\aab", 2},
        {"osc with string terminator", "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", 4},
        {"unfinished escape", "ab\x1b[3", 2},
        {"cjk wide", "東京", 4},
        {"fullwidth latin", "ＡＢ", 4},
        {"hangul syllable", "한", 2},
        {"conjoining hangul jamo", "\u1100\u1161\u11a8", 2},
        {"combining acute", "e\u0301", 1},
        {"enclosing mark", "1\u20e3", 1},
        {"zero width joiner and space", "a\u200db\u200b", 2},
        {"variation selector", "x\ufe0f", 1},
        {"spinner frame", "⠋", 1},
        {"box drawing", "╭─╮", 3},
        {"accented latin precomposed", "é", 1},
        {"malformed byte",
         "a\xff"
         "b",
         3},
        {"tab and newline", "a\tb\n", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_width(c.text), c.width) << c.name;
    }
}

TEST(StripAnsi, RemovesOnlyEscapes) {
    EXPECT_EQ(strip_ansi(red("Terminated") + " x"), "Terminated x");
    // The literal is split because "\x1b7c" would read 7 and c as more hex digits. strip_ansi
    // drops both the CSI sequence and the two-byte escape.
    EXPECT_EQ(strip_ansi("a\x1b[1;31mb\x1b"
                         "7c"),
              "abc");
    EXPECT_EQ(strip_ansi("東京 ⠋"), "東京 ⠋");
}

TEST(Colour, WrapsInSgrAndReset) {
    // Each helper wraps the text in its SGR code and a full "\x1b[0m" reset.
    EXPECT_EQ(red("Terminated"), "\x1b[31mTerminated\x1b[0m");
    EXPECT_EQ(green("Allocated"), "\x1b[32mAllocated\x1b[0m");
    EXPECT_EQ(yellow("Open"), "\x1b[33mOpen\x1b[0m");
    EXPECT_EQ(magenta("Paused"), "\x1b[35mPaused\x1b[0m");
    EXPECT_EQ(grey("x"), "\x1b[90mx\x1b[0m");
    EXPECT_EQ(bold("x"), "\x1b[1mx\x1b[0m");
    EXPECT_EQ(dimmed("x"), "\x1b[2mx\x1b[0m");
}

}  // namespace
}  // namespace zelk::term
