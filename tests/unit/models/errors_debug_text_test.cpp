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
        {"ab\xe6\x97", R"("ab��")"},   // truncated sequence
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debug_quote(c.input), c.expected) << c.input;
    }
}

TEST(DebugFloat, ShortestDigitsLaidOutByDecimalPoint) {
    const std::pair<double, std::string> cases[] = {
        {1.0, "1.0"},
        {100.0, "100.0"},
        {12.5, "12.5"},
        {0.5, "0.5"},
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0"},
        {1e16, "1e16"},
        {1.5e300, "1.5e300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.5, "-2.5"},
        {-1e100, "-1e100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "NaN"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(debug_format_float(value), expected);
    }
}

}  // namespace
}  // namespace quorvan::models
