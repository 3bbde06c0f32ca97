// Quoted texts and float forms used by every debug text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "models/debug_text.hpp"

namespace quorvan::models {
namespace {

struct QuoteCase {
    std::string input;
    std::string expected;
};

TEST(DebugQuote, EscapesByCharacterClass) {
    const QuoteCase cases[] = {
        {"", R"("")"},
        {"Lab", R"("Lab")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"it's", R"("it's")"},
        {"one\ntwo\rthree\tfour", R"("one\ntwo\rthree\tfour")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x1b[31m", R"("\u{1b}[31m")"},
        {"\x7f", R"("\u{7f}")"},
        {"a\u00a0b", R"("a\u{a0}b")"},                  // no-break space (Zs)
        {"a\u2028b\u2029", R"("a\u{2028}b\u{2029}")"},  // line and paragraph separators
        {"x\u200by", R"("x\u{200b}y")"},                // zero-width space (Cf)
        {"e\u0301", R"("e\u{301}")"},                   // combining acute accent (Grapheme_Extend)
        {"\u200d", R"("\u{200d}")"},                    // zero-width joiner
        {"\ue000", R"("\u{e000}")"},                    // private use
        {"\U000e0001", R"("\u{e0001}")"},               // language tag (Cf)
        {"\u0378", R"("\u{378}")"},                     // unassigned
        {"caf\u00e9 \u65e5\u672c \U0001f600", "\"caf\u00e9 \u65e5\u672c \U0001f600\""},
        {"\u3000", R"("\u{3000}")"},   // ideographic space (Zs)
        {"\x85", R"("�")"},            // stray continuation byte
        {"\xed\xa0\x80", R"("���")"},  // encoded surrogate
        {"ab\xe6\x97", R"("ab�")"},    // truncated sequence: one replacement
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debug_quote(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace quorvan::models
