#include "term/outside_text.hpp"

#include <gtest/gtest.h>

#include "term/colour.hpp"
#include "term/table.hpp"
#include "term/text_width.hpp"

namespace zelk::term {
namespace {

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
    {"non-ascii kept", "東京 é ⠋ \u200d", "東京 é ⠋ \u200d", "東京 é ⠋ \u200d"},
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
    {"neighbours of the bidirectional controls kept", "\u2029\u202f\u2060\u206a", "\u2029\u202f\u2060\u206a",
     "\u2029\u202f\u2060\u206a"},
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

}  // namespace
}  // namespace zelk::term
