#include "term/outside_text.hpp"

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "support/utf8.hpp"
#include "term/colour.hpp"
#include "term/table.hpp"
#include "term/text_width.hpp"
#include "test_support/recording_writer.hpp"
#include "test_support/table_text.hpp"

namespace zelk::term {
namespace {

using zelk_test::render_table;

struct Case {
    const char* name;
    std::string text;
    std::string shown;
    std::string shown_as_lines;
};

// Every hostile form a name or a program's output can take, and the plain
// texts that must pass untouched.
const Case cases[] = {
    {"plain", "llama-finetune", "llama-finetune", "llama-finetune"},
    {"backslash kept", R"(a\x1b)", R"(a\x1b)", R"(a\x1b)"},
    {"non-ascii kept", "東京 é ⠋ e\u0301", "東京 é ⠋ e\u0301", "東京 é ⠋ e\u0301"},
    {"csi", "a\x1b[2Jb", R"(a\x1b[2Jb)", R"(a\x1b[2Jb)"},
    {"osc title with bel", "\x1b]0;owned\x07x", R"(\x1b]0;owned\x07x)", R"(\x1b]0;owned\x07x)"},
    {"osc 52 clipboard", "\x1b]52;c;ZWNobw==\x1b\\", R"(\x1b]52;c;ZWNobw==\x1b\)", R"(\x1b]52;c;ZWNobw==\x1b\)"},
    {"carriage return", "ok\rfake", R"(ok\x0dfake)", R"(ok\x0dfake)"},
    {"del and nul", std::string("a\x7f\0b", 4), R"(a\x7f\x00b)", R"(a\x7f\x00b)"},
    {"line feed and tab", "a\nb\tc", R"(a\x0ab\x09c)", "a\nb\tc"},
    {"crlf is one line break", "one\r\ntwo\r", R"(one\x0d\x0atwo\x0d)", "one\ntwo\\x0d"},
    {"c1 csi as a character", "a\u009b2Jb", R"(a\u009b2Jb)", R"(a\u009b2Jb)"},
    {"c1 next line", "\u0085", R"(\u0085)", R"(\u0085)"},
    {"stray c1 byte",
     "a\x9b"
     "2J",
     R"(a\x9b2J)", R"(a\x9b2J)"},
    {"right-to-left override", "a\u202eb\u202cc", R"(a\u202eb\u202cc)", R"(a\u202eb\u202cc)"},
    {"embeddings and isolates", "\u202a\u202b\u202d\u2066\u2067\u2068\u2069",
     R"(\u202a\u202b\u202d\u2066\u2067\u2068\u2069)", R"(\u202a\u202b\u202d\u2066\u2067\u2068\u2069)"},
    {"neighbours of the bidirectional controls", "\u2029\u202f\u2060\u206a", "\\u2029\u202f\\u2060\\u206a",
     "\\u2029\u202f\\u2060\\u206a"},
    {"zero-width space, mark and byte order mark", "ad\u200bmin\u200e\ufeff", R"(ad\u200bmin\u200e\ufeff)",
     R"(ad\u200bmin\u200e\ufeff)"},
    {"line and paragraph separators are no line breaks", "a\u2028b\u2029", R"(a\u2028b\u2029)", R"(a\u2028b\u2029)"},
    {"tag characters as their utf-16 pair", "\U000e0001en\U000e0041\U000e007f",
     R"(\udb40\udc01en\udb40\udc41\udb40\udc7f)", R"(\udb40\udc01en\udb40\udc41\udb40\udc7f)"},
    {"unassigned default-ignorable", "\U000e0fff\ufff0", R"(\udb43\udfff\ufff0)", R"(\udb43\udfff\ufff0)"},
    {"hangul fillers", "\u3164\u115f\u1160\uffa0", R"(\u3164\u115f\u1160\uffa0)", R"(\u3164\u115f\u1160\uffa0)"},
    {"joiner and emoji presentation inside emoji sequences", "👨\u200d👩 ❤\ufe0f", R"(👨\u200d👩 ❤\ufe0f)",
     R"(👨\u200d👩 ❤\ufe0f)"},
    {"hidden characters that some fonts draw", "co\u00adop \u0600 \u034f \U000e0100",
     R"(co\u00adop \u0600 \u034f \udb40\udd00)", R"(co\u00adop \u0600 \u034f \udb40\udd00)"},
    {"noncharacter after a name", "prod\uffff", R"(prod\uffff)", R"(prod\uffff)"},
    {"noncharacters at both ends of their block and of a plane", "\ufdd0\ufdef\ufffe\U0001fffe\U0010ffff",
     R"(\ufdd0\ufdef\ufffe\ud83f\udffe\udbff\udfff)", R"(\ufdd0\ufdef\ufffe\ud83f\udffe\udbff\udfff)"},
    {"unassigned code points", "prod\u0378 \U0001fb93 \U0003134b", R"(prod\u0378 \ud83e\udf93 \ud884\udf4b)",
     R"(prod\u0378 \ud83e\udf93 \ud884\udf4b)"},
    {"blank braille pattern, beside one with dots", "prod\u2800 \u2801", "prod\\u2800 \u2801", "prod\\u2800 \u2801"},
    {"private use", "prod\ue000\uf8ff\U000f0000\U0010fffd", R"(prod\ue000\uf8ff\udb80\udc00\udbff\udffd)",
     R"(prod\ue000\uf8ff\udb80\udc00\udbff\udffd)"},
    {"spaces take a column and stay", "a\u00a0b\u2000c\u200ad\u202fe\u3000f", "a\u00a0b\u2000c\u200ad\u202fe\u3000f",
     "a\u00a0b\u2000c\u200ad\u202fe\u3000f"},
    {"truncated sequence", "\xe6\x9d", R"(\xe6\x9d)", R"(\xe6\x9d)"},
    {"overlong slash", "\xc0\xaf", R"(\xc0\xaf)", R"(\xc0\xaf)"},
};

TEST(OutsideText, ControlsBecomeVisibleEscapes) {
    for (const auto& c : cases) {
        EXPECT_EQ(visible(c.text), c.shown) << c.name;
        EXPECT_EQ(visible_lines(c.text), c.shown_as_lines) << c.name;
        // What is shown holds no control at all, so a second pass keeps it.
        EXPECT_EQ(visible(c.shown), c.shown) << c.name;
        EXPECT_EQ(strip_ansi(c.shown), c.shown) << c.name;
    }
    EXPECT_EQ(visible_words({"ubuntu@h\x1b]0;x\x07", "ls"}),
              (std::vector<std::string>{R"(ubuntu@h\x1b]0;x\x07)", "ls"}));
}

using zelk_test::RecordingWriter;

TEST(OutsideText, WrittenAndMeasuredAsShownWithoutMakingTheWholeText) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& c : cases) texts.emplace_back(c.name, c.text);
    // Long enough to be written in several blocks: escapes of four bytes,
    // a long run kept as it is, both at once.
    texts.emplace_back("many escapes", std::string(100'000, '\x7f'));
    texts.emplace_back("a long run", std::string(200'000, 'n'));
    texts.emplace_back("runs and escapes", [] {
        std::string text;
        for (int i = 0; i < 20'000; ++i) text += "name\u200b\r\n\xff\u6771";
        return text;
    }());
    for (const auto& [name, text] : texts) {
        RecordingWriter shown;
        write_visible(shown, text);
        EXPECT_EQ(shown.text(), visible(text)) << name;
        RecordingWriter lines;
        write_visible_lines(lines, text);
        EXPECT_EQ(lines.text(), visible_lines(text)) << name;
        EXPECT_EQ(visible_width(text), display_width(visible(text))) << name;
        EXPECT_EQ(shown_as_is(text), visible(text) == text) << name;
        // Nothing longer than a block is made: a longer write is a run of
        // the text itself, passed on where it lies.
        for (const auto& piece : shown.writes) {
            EXPECT_TRUE(piece.size() <= util::BlockWriter::block_size || text.find(piece) != std::string::npos) << name;
        }
    }
}

struct Range {
    char32_t first;
    char32_t last;
    bool operator==(const Range&) const = default;
};

void PrintTo(const Range& r, std::ostream* os) {
    *os << std::hex << "U+" << static_cast<std::uint32_t>(r.first) << "-U+" << static_cast<std::uint32_t>(r.last);
}

// The assigned characters escaped, as ICU 72.1 (Unicode 15.0) classes
// them: the controls, then format characters, U+2028 and U+2029, assigned
// default-ignorable code points, the blank braille pattern U+2800 and the
// private-use areas. Every unassigned code point is escaped besides (the
// noncharacters among them), and ICU 72.1 counts 825345 of them in 707
// runs. A newer ICU may move some; that is a change to read, not a fault,
// and these figures are then brought up to date.
const Range escaped_assigned_ranges[] = {
    {0x0000, 0x001f},   {0x007f, 0x009f},   {0x00ad, 0x00ad},   {0x034f, 0x034f},     {0x0600, 0x0605},
    {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},     {0x08e2, 0x08e2},
    {0x115f, 0x1160},   {0x17b4, 0x17b5},   {0x180b, 0x180f},   {0x200b, 0x200f},     {0x2028, 0x202e},
    {0x2060, 0x2064},   {0x2066, 0x206f},   {0x2800, 0x2800},   {0x3164, 0x3164},     {0xe000, 0xf8ff},
    {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},   {0xffa0, 0xffa0},   {0xfff9, 0xfffb},     {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},   {0xe0001, 0xe0001},
    {0xe0020, 0xe007f}, {0xe0100, 0xe01ef}, {0xf0000, 0xffffd}, {0x100000, 0x10fffd},
};
constexpr std::size_t unassigned_code_points = 825345;
constexpr std::size_t unassigned_runs = 707;

void extend(std::vector<Range>& ranges, char32_t c) {
    if (!ranges.empty() && ranges.back().last == c - 1) {
        ranges.back().last = c;
    } else {
        ranges.push_back({c, c});
    }
}

TEST(OutsideText, EscapesExactlyTheControlsAndTheCharactersThatDrawNothing) {
    std::vector<Range> escaped_assigned;
    std::vector<Range> unassigned;
    std::vector<Range> unassigned_kept;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (c >= 0xd800 && c <= 0xdfff) continue;
        std::string text;
        quorvan::support::append_utf8(text, c);
        const auto shown = visible(text);
        const bool is_unassigned = u_charType(static_cast<UChar32>(c)) == U_UNASSIGNED;
        if (is_unassigned) extend(unassigned, c);
        if (shown == text) {
            if (is_unassigned) extend(unassigned_kept, c);
            continue;
        }
        if (!is_unassigned) extend(escaped_assigned, c);
        // One escape, in ASCII; beyond ASCII the same one a --json document
        // writes, so a name reads the same in a table and in JSON.
        ASSERT_EQ(shown[0], '\\') << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_EQ(shown.size(), c < 0x80 ? 4u : c < 0x10000 ? 6u : 12u) << std::hex << static_cast<std::uint32_t>(c);
        if (c >= 0x80) {
            EXPECT_EQ(visible_json(text), shown) << std::hex << static_cast<std::uint32_t>(c);
        }
    }
    EXPECT_EQ(escaped_assigned,
              std::vector<Range>(std::begin(escaped_assigned_ranges), std::end(escaped_assigned_ranges)));
    EXPECT_EQ(unassigned_kept, std::vector<Range>{});
    std::size_t unassigned_count = 0;
    for (const auto& r : unassigned) unassigned_count += r.last - r.first + 1;
    EXPECT_EQ(unassigned_count, unassigned_code_points);
    EXPECT_EQ(unassigned.size(), unassigned_runs);
}

TEST(OutsideText, TableColumnsAreAsWideAsWhatIsShown) {
    // The escaped name counts every character it shows; the status keeps
    // zelk's own colour, which counts nothing.
    const std::string name = visible("x\x1b[31my");
    const auto table = render_table({"Name", "Status"}, {{name, green("Open")}, {"plain", "-"}});
    EXPECT_EQ(table,
              "╭────────────┬────────╮\n"
              "│ Name       │ Status │\n"
              "├────────────┼────────┤\n"
              "│ x\\x1b[31my │ \x1b[32mOpen\x1b[0m   │\n"
              "│ plain      │ -      │\n"
              "╰────────────┴────────╯");
    EXPECT_EQ(display_width(name), 10u);
}

TEST(OutsideText, HiddenCharactersTakeTheColumnsOfTheirEscapes) {
    // Two names that would look the same, and a Hangul filler that some
    // terminals draw as two blank columns and others as none: what the
    // table measures is what it shows.
    const auto table = render_table({"Name"}, {{visible("admin")}, {visible("ad\u200bmin")}, {visible("\u3164")}});
    EXPECT_EQ(table,
              "╭─────────────╮\n"
              "│ Name        │\n"
              "├─────────────┤\n"
              "│ admin       │\n"
              "│ ad\\u200bmin │\n"
              "│ \\u3164      │\n"
              "╰─────────────╯");
}

TEST(OutsideText, NamesThatLookAlikeKeepTheTableAligned) {
    // "prod" and "prod" followed by a blank-looking character: each escape
    // is as wide as it is long, beyond the BMP too.
    const auto table = render_table({"Name", "Region"}, {{visible("prod"), "us"},
                                                         {visible("prod\u2800"), "us"},
                                                         {visible("prod\uffff"), "us"},
                                                         {visible("prod\U0001fffe"), "us"},
                                                         {visible("prod\U000f0041"), "us"}});
    EXPECT_EQ(table,
              "╭──────────────────┬────────╮\n"
              "│ Name             │ Region │\n"
              "├──────────────────┼────────┤\n"
              "│ prod             │ us     │\n"
              "│ prod\\u2800       │ us     │\n"
              "│ prod\\uffff       │ us     │\n"
              "│ prod\\ud83f\\udffe │ us     │\n"
              "│ prod\\udb80\\udc41 │ us     │\n"
              "╰──────────────────┴────────╯");
}

}  // namespace
}  // namespace zelk::term
