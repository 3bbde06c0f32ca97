// The value conversions on their own: results the command line cannot show
// through a record comparison (signed zeros, underflow) and exact reasons.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "command_line/suggestion.hpp"
#include "command_line/value_parsers.hpp"

namespace zelk::command_line {
namespace {

// A price may carry one leading "$" and a "+" sign, and uses float syntax where either the integer
// or the fraction part may be missing. An exponent is allowed. A value too small to represent,
// such as "1e-400", becomes 0.
TEST(ParsePrice, AcceptedValues) {
    const std::vector<std::pair<std::string, double>> cases = {
        {"8", 8.0},     {"$8", 8.0},  {"8.0", 8.0},      {"$8.0", 8.0},   {"8.", 8.0},      {".5", 0.5},
        {"+8", 8.0},    {"0", 0.0},   {"1e2", 100.0},    {"1E+2", 100.0}, {"25e-1", 2.5},   {"1e-400", 0.0},
        {"8.25", 8.25}, {"1e6", 1e6}, {"$1000000", 1e6}, {"-0", 0.0},     {"-1e-400", 0.0}, {"$+0.0", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse_price(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error().reason;
        EXPECT_EQ(*parsed, expected) << text;
        // "-0" and tiny negatives such as "-1e-400" must come out as positive zero, or the sign
        // would show in a printed price.
        EXPECT_FALSE(std::signbit(*parsed)) << text << " would show as -0.00";
    }
}

// Numbers in the float syntax that no bid can carry name the range.
TEST(ParsePrice, OutOfRange) {
    // These all get the range reason, not a syntax one: negative values, values above 1000000
    // ("1000000.01", "1e308"), overflow to infinity, and the spellings of infinity and NaN tested
    // here, with or without "$".
    for (const char* text : {"-1", "-0.001", "1000000.01", "1e308", "1e400", "-1e400", "inf", "INF", "$Infinity",
                             "-inf", "nan", "NaN", "-nan", "$NAN"}) {
        auto parsed = parse_price(text);
        ASSERT_FALSE(parsed.has_value()) << text << " gave " << *parsed;
        EXPECT_EQ(parsed.error().reason, "not a price from 0 to 1000000 (USD per hour)") << text;
        // value keeps the text as typed, "$" included.
        EXPECT_EQ(parsed.error().value, text) << "the value is shown as typed";
    }
}

TEST(ParsePrice, RefusedValues) {
    // The reason given when nothing is left to parse, both for "" and for a lone "$".
    const std::string empty = "cannot parse float from empty string";
    const std::string invalid = "invalid float literal";
    // Only one "$" is removed, and only at the front. Spaces are not trimmed, and commas, hex,
    // units and a full-width digit are refused.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", empty},       {"$", empty},    {"8.0.0", invalid}, {" 8", invalid},     {"8 ", invalid},
        {"$$8", invalid},  {"8$", invalid}, {"1,000", invalid}, {"0x10", invalid},   {"1e", invalid},
        {"1e+", invalid},  {".", invalid},  {"-", invalid},     {"nan(1)", invalid}, {"infin", invalid},
        {"8/hr", invalid}, {"e5", invalid}, {"++8", invalid},   {"$ 8", invalid},    {"８", invalid},
    };
    for (const auto& [text, reason] : cases) {
        auto parsed = parse_price(text);
        ASSERT_FALSE(parsed.has_value()) << text << " gave " << *parsed;
        EXPECT_EQ(parsed.error().reason, reason) << text;
        EXPECT_EQ(parsed.error().value, text) << "the value is shown as typed";
    }
    // A byte that is not valid UTF-8 gets its own error kind instead of a float reason.
    auto bad_utf8 = parse_price("8\xff");
    ASSERT_FALSE(bad_utf8.has_value());
    EXPECT_EQ(bad_utf8.error().kind, ValueError::Kind::InvalidUtf8);
}

TEST(ParseInt32, StrictDecimal) {
    // Leading zeros and a "+" sign are accepted, and "-0" gives 0. The smallest int32 is written
    // as -2147483647 - 1 because 2147483648 does not fit in an int.
    const std::vector<std::pair<std::string, std::int32_t>> accepted = {
        {"0", 0},
        {"010", 10},
        {"+7", 7},
        {"-0", 0},
        {"-3", -3},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0000000000001", 1},
    };
    for (const auto& [text, expected] : accepted) {
        auto parsed = parse_int32(text);
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error().reason;
        EXPECT_EQ(*parsed, expected) << text;
    }
    // A lone sign gets the invalid-digit reason, not the empty one. Overflow is reported by
    // direction, but a non-digit anywhere wins over overflow, as "99999999999x" shows.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", "cannot parse integer from empty string"},
        {"+", "invalid digit found in string"},
        {"-", "invalid digit found in string"},
        {"0x10", "invalid digit found in string"},
        {"1.5", "invalid digit found in string"},
        {" 7", "invalid digit found in string"},
        {"7 ", "invalid digit found in string"},
        {"1e3", "invalid digit found in string"},
        {"--1", "invalid digit found in string"},
        {"2147483648", "number too large to fit in target type"},
        {"99999999999999999999999999", "number too large to fit in target type"},
        {"-2147483649", "number too small to fit in target type"},
        {"99999999999x", "invalid digit found in string"},
    };
    for (const auto& [text, reason] : refused) {
        auto parsed = parse_int32(text);
        ASSERT_FALSE(parsed.has_value()) << text << " gave " << *parsed;
        EXPECT_EQ(parsed.error().reason, reason) << text;
    }
}

// The reason prints the parsed number, so "-0" is reported as 0 while value still holds "-0". The
// top of the range is int32's largest value.
TEST(ParseInt32AtLeast, RefusesBelowTheMinimumOnly) {
    EXPECT_EQ(parse_int32_at_least("1", 1), 1);
    EXPECT_EQ(parse_int32_at_least("+2147483647", 1), 2147483647);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"0", "0 is not in 1..=2147483647"},
        {"-0", "0 is not in 1..=2147483647"},
        {"-3", "-3 is not in 1..=2147483647"},
        {"-2147483648", "-2147483648 is not in 1..=2147483647"},
        // The integer parser's own reasons come first.
        {"x", "invalid digit found in string"},
        {"2147483648", "number too large to fit in target type"},
    };
    for (const auto& [text, reason] : refused) {
        auto parsed = parse_int32_at_least(text, 1);
        ASSERT_FALSE(parsed.has_value()) << text << " gave " << *parsed;
        EXPECT_EQ(parsed.error().reason, reason) << text;
        EXPECT_EQ(parsed.error().value, text);
    }
}

TEST(ParseChoice, ExactTextsOnly) {
    const std::vector<std::string> choices = {"allocated", "pending",    "open",      "starting", "running",
                                              "paused",    "preempting", "completed", "failed",   "cancelled"};
    for (std::size_t i = 0; i < choices.size(); ++i) {
        auto parsed = parse_choice(choices[i], choices);
        ASSERT_TRUE(parsed.has_value()) << choices[i];
        // parse_choice returns the index of the matching text.
        EXPECT_EQ(*parsed, i);
    }
    // Different case, a trailing or leading space, a prefix, the empty text and a newline all fail
    // to match.
    for (const char* text : {"Running", "RUNNING", "run", "running ", " running", "", "cancelled\n"}) {
        EXPECT_FALSE(parse_choice(text, choices).has_value()) << text;
    }
    // With ignore_case set, "RUNNING" matches index 4, "running".
    EXPECT_EQ(parse_choice("RUNNING", choices, /*ignore_case=*/true), 4U);
    // The first of two equal texts is the one matched.
    EXPECT_EQ(parse_choice("b", {"a", "b", "b"}), 1U);
    // The error value is a converted copy of the text, so the invalid byte does not reach it
    // unchanged.
    auto lossy = parse_choice("ru\xffn", choices);
    ASSERT_FALSE(lossy.has_value());
    EXPECT_EQ(lossy.error().value, "ru\xEF\xBF\xBDn");
}

// Near misses by case or a small spelling change get a suggestion. Unrelated text and the empty
// text get none.
TEST(ClosestMatch, NearMissesOnly) {
    const std::vector<std::string> states = {"allocated", "pending",    "open",      "starting", "running",
                                             "paused",    "preempting", "completed", "failed",   "cancelled"};
    const std::vector<std::tuple<std::string, std::optional<std::string>>> cases = {
        {"runing", "running"}, {"Running", "running"}, {"canceled", "cancelled"},
        {"xyz", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(closest_match(typed, states), expected) << typed;
    }
    // "lst" is closest to "list", not to "list-types".
    EXPECT_EQ(closest_match("lst", {"list", "create", "delete", "info", "list-types", "ssh", "help"}), "list");
}

}  // namespace
}  // namespace zelk::command_line
