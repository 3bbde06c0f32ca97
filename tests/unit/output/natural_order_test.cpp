/*
 * Checks compare_natural in two ways: a table of hand-picked pairs, each compared in both orders,
 * and twenty thousand random pairs checked against a small token-based reference order built here.
 * The reference splits ASCII text into tokens and compares them pair by pair. Blanks and tabs are
 * dropped, each longest digit run is one token, and any other byte is a token of its own. It is a
 * readable statement of the rule the real comparer must match. name_of turns orderings into words
 * so that failures print readably.
 */
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "output/natural_order.hpp"

namespace {

using zelk::output::compare_natural;

// Maps an ordering to a word so EXPECT_STREQ can compare and print it; anything that is neither
// less nor greater reads "equal".
const char* name_of(std::strong_ordering o) {
    if (o == std::strong_ordering::less) return "less";
    if (o == std::strong_ordering::greater) return "greater";
    return "equal";
}

struct Pair {
    std::string left;
    std::string right;
    std::strong_ordering expected;
};

// Forty digits are more than a 64-bit integer can hold, so the cases built from this text compare
// digit runs longer than any built-in integer.
const std::string forty_digits = "1234567890123456789012345678901234567890";

TEST(CompareNatural, OrdersPairsBothWays) {
    const auto lt = std::strong_ordering::less;
    const auto eq = std::strong_ordering::equal;
    const Pair cases[] = {
        // Digit runs by value.
        {"node-2", "node-10", lt},
        {"node-9", "node-10a", lt},
        {"x9a", "x10", lt},
        {"12", "13a", lt},
        {"a123b", "a124a", lt},
        {"a123b", "a123c", lt},
        {"item99", "item123456789012345678901234567890", lt},
        {"x" + forty_digits + "a", "x" + forty_digits + "b", lt},
        {"x" + forty_digits, "x" + forty_digits, eq},
        // White space is dropped outside runs and ends a run inside one.
        {"a1", "a 1", eq},
        {"ab", "a b", eq},
        {"1 2", "12", lt},
        {"1", "1 2", lt},
        {"\t a\u00a0b\u3000", "ab", eq},
        {"1\u20002", "12", lt},
        // Runs that start with 0 compare from the left.
        {"a01", "a1", lt},
        {"a001", "a01", lt},
        {"a01", "a010", lt},
        {"0", "00", lt},
        {"010", "9", lt},
        {"09", "1", lt},
        {"010", "10", lt},
        {"a00x", "a00y", lt},
        // Ends and blanks.
        {"", "   ", eq},
        {"", "a", lt},
        {"a", "a0", lt},
        {"a  ", "a", eq},
        // Code points: case, punctuation, non-ASCII digits.
        {"B", "a", lt},
        {"a-1", "a1", lt},
        {"a9", "a:", lt},
        {"\u0661\u0660", "\u0662", lt},
        {"z", "\u00e9", lt},
        // A stray byte sorts after every character and only equals itself.
        {"\U0010FFFF", "\xff", lt},
        {"\xfe", "\xff", lt},
        {"\xff", "\xff", eq},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.left + "' vs '" + c.right + "'");
        EXPECT_STREQ(name_of(compare_natural(c.left, c.right)), name_of(c.expected));
        // The reversed comparison must give the mirrored result: 0 <=> expected turns less into
        // greater and leaves equal as equal.
        EXPECT_STREQ(name_of(compare_natural(c.right, c.left)), name_of(0 <=> c.expected));
    }
}

// The same order told by tokens (over ASCII): white space dropped, a longest
// digit run is one token, any other character a token of its own.
std::vector<std::string> tokens(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Only space and tab count as blanks here, so the random test's alphabet uses no other
        // white space.
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c >= '0' && c <= '9') {
            // Moves end past the whole digit run, so for "a123b" the token is "123" and i resumes
            // at 'b'.
            std::size_t end = i;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            out.push_back(text.substr(i, end - i));
            i = end;
        } else {
            out.emplace_back(1, c);
            ++i;
        }
    }
    return out;
}

// Tokens from tokens() are never empty, so a[0] always exists. If either token is not a digit run,
// the first characters decide, which puts '-' before any digit.
std::strong_ordering compare_tokens(const std::string& a, const std::string& b) {
    const bool a_run = a[0] >= '0' && a[0] <= '9';
    const bool b_run = b[0] >= '0' && b[0] <= '9';
    if (!a_run || !b_run) return a[0] <=> b[0];
    const bool a_zero = a[0] == '0';
    const bool b_zero = b[0] == '0';
    // A zero-led run sorts before one without a leading zero, so "010" < "9" and "09" < "1".
    if (a_zero != b_zero) return a_zero ? std::strong_ordering::less : std::strong_ordering::greater;
    // Runs without a leading zero compare by length first, so "9" < "10". Equal lengths fall to
    // text order, which for digits is numeric order: "123" < "124". Two zero-led runs reach text
    // order directly, so "a01" < "a1" is decided by the next token.
    if (!a_zero && a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
}

std::strong_ordering reference(const std::string& left, const std::string& right) {
    const auto l = tokens(left);
    const auto r = tokens(right);
    for (std::size_t i = 0; i < l.size() && i < r.size(); ++i) {
        const auto o = compare_tokens(l[i], r[i]);
        if (o != 0) return o;
    }
    // When one token list is a prefix of the other, the shorter comes first: "1" (one token) < "1
    // 2" (two tokens).
    return l.size() <=> r.size();
}

TEST(CompareNatural, AgreesWithTheTokenOrderOnRandomTexts) {
    // A fixed seed makes every run draw the same pairs, so a failure repeats.
    std::mt19937 random(20240501);
    // The doubled '0' makes zero-led runs more frequent. Blank and tab exercise white space, and
    // '-' and the letters give non-digit tokens.
    const std::string alphabet = "0019 \t-ab";
    // Length 0 can be drawn, so empty texts are compared too.
    std::uniform_int_distribution<std::size_t> length(0, 8);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    auto text = [&] {
        std::string s(length(random), ' ');
        for (auto& c : s) c = alphabet[pick(random)];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const auto left = text();
        const auto right = text();
        ASSERT_STREQ(name_of(compare_natural(left, right)), name_of(reference(left, right)))
            << "'" << left << "' vs '" << right << "'";
    }
}

}  // namespace
