// The reader's own pieces: strings, numbers, skipping, nesting and the float
// form used in messages, checked with a small model of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "json/model_reader.hpp"
#include "json/reader.hpp"

namespace quorvan::json {
namespace {

TEST(Reader, StringsResolveEscapesAndKeepUtf8) {
    struct Case {
        std::string text;
        std::string value;
    };
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20ac")", "A\xc3\xa9\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {"\"\xf0\x9f\x98\x80 raw\"", "\xf0\x9f\x98\x80 raw"},
        {R"("\u0000")", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        std::string out;
        ASSERT_TRUE(reader.read_string(out)) << reader.take_error().message;
        EXPECT_EQ(out, c.value);
        EXPECT_EQ(reader.offset(), c.text.size());
    }
    // Invalid UTF-8 never reaches a model: overlong, surrogate and truncated forms.
    for (std::string bad : {"\"\xc0\xaf\"", "\"\xed\xa0\x80\"", "\"\xe2\x82\"", "\"\x80\""}) {
        Reader reader(bad);
        std::string out;
        EXPECT_FALSE(reader.read_string(out));
        EXPECT_EQ(reader.take_error().message, "invalid unicode code point");
    }
}

TEST(Reader, NumbersKeepTheirClass) {
    struct Case {
        std::string text;
        Number::Kind kind;
        double as_double;
    };
    const Case cases[] = {
        {"0", Number::Kind::Unsigned, 0},
        {"18446744073709551615", Number::Kind::Unsigned, 18446744073709551615.0},
        {"-1", Number::Kind::Signed, -1},
        {"-9223372036854775808", Number::Kind::Signed, -9223372036854775808.0},
        {"-9223372036854775809", Number::Kind::Float, -9223372036854775809.0},
        {"18446744073709551616", Number::Kind::Float, 18446744073709551616.0},
        {"-0", Number::Kind::Unsigned, 0},
        {"-0.0", Number::Kind::Float, -0.0},
        {"1.5", Number::Kind::Float, 1.5},
        {"1E2", Number::Kind::Float, 100},
        {"2e-400", Number::Kind::Float, 0},
        {"123456789012345678901234567890", Number::Kind::Float, 123456789012345678901234567890.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        Number n;
        ASSERT_TRUE(reader.read_number(n)) << reader.take_error().message;
        EXPECT_EQ(n.kind, c.kind);
        switch (n.kind) {
            case Number::Kind::Unsigned:
                EXPECT_EQ(static_cast<double>(n.unsigned_value), c.as_double);
                break;
            case Number::Kind::Signed:
                EXPECT_EQ(static_cast<double>(n.signed_value), c.as_double);
                break;
            case Number::Kind::Float:
                EXPECT_EQ(n.float_value, c.as_double);
                EXPECT_EQ(std::signbit(n.float_value), std::signbit(c.as_double));
                break;
        }
    }
}

// The one float text: decode errors, debug texts and the JSON writer all
// write floats this way.
TEST(Reader, FloatsAreWrittenInTheirShortestForm) {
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
    for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text) << text;
}

TEST(Reader, SkipsAnyDepthWithoutRecursion) {
    // Far deeper than any call stack would allow for a recursive skip.
    const std::size_t depth = 100000;
    std::string deep;
    for (std::size_t i = 0; i < depth; ++i) deep += (i % 2 == 0) ? "[" : "{\"k\":";
    deep += "null";
    for (std::size_t i = depth; i > 0; --i) deep += ((i - 1) % 2 == 0) ? "]" : "}";
    Reader reader(deep);
    ASSERT_TRUE(reader.skip_value()) << reader.take_error().message;
    EXPECT_EQ(reader.offset(), deep.size());

    // Unclosed, it fails cleanly at the end.
    const std::string open_only(depth, '[');
    Reader unclosed(open_only);
    EXPECT_FALSE(unclosed.skip_value());
    EXPECT_EQ(unclosed.take_error(), (DecodeError{"EOF while parsing a list", 1, depth}));

    // Skipping checks the grammar as strictly as reading.
    const std::pair<std::string, std::string> bad[] = {
        {"[1,]", "expected value"},
        {R"({"a":1,})", "key must be a string"},
        {R"({"a" 1})", "expected `:`"},
        {"[1 2]", "expected `,` or `]`"},
        {R"({"a":1]})", "expected `,` or `}`"},
        {"[tru]", "expected ident"},
        {"[-]", "invalid number"},
        {"[1.e5]", "invalid number"},
        {R"(["\x"])", "invalid escape"},
        {"{", "EOF while parsing an object"},
    };
    for (const auto& [text, message] : bad) {
        Reader r(text);
        EXPECT_FALSE(r.skip_value()) << text;
        EXPECT_EQ(r.take_error().message, message) << text;
    }
}

// A model that holds a list of itself, so nesting depth is the model's own.
struct Node {
    std::vector<Node> kids;
};
extern const ModelDescriptor node_descriptor;
constexpr FieldDescriptor node_fields[] = {field<&Node::kids>("kids", &node_descriptor)};
const ModelDescriptor node_descriptor = describe_model<Node>("struct Node", node_fields);

// What a decoding builds, as the budget counts it: the value itself, each
// list's buffer at its capacity, and a string's own buffer once it no longer
// fits inside the string.
struct Holder {
    std::vector<std::string> texts;
    std::optional<std::string> note;
    std::vector<Node> nodes;
};
constexpr FieldDescriptor holder_fields[] = {field<&Holder::texts>("texts"), field<&Holder::note>("note"),
                                             field<&Holder::nodes>("nodes", &node_descriptor)};
const ModelDescriptor holder_descriptor = describe_model<Holder>("struct Holder", holder_fields);

TEST(Reader, WhatADecodingBuildsIsCountedAgainstItsBudget) {
    const std::string long_note(100, 'n');
    struct Case {
        std::string text;
        std::size_t built;
    };
    const Case cases[] = {
        {R"({"texts":[],"nodes":[]})", sizeof(Holder)},
        {R"({"texts":["","",""],"nodes":[]})", sizeof(Holder) + 4 * sizeof(std::string)},
        {R"({"texts":["short"],"note":"short","nodes":[]})", sizeof(Holder) + sizeof(std::string)},
        {R"({"texts":[],"note":")" + long_note + R"(","nodes":[]})", sizeof(Holder) + long_note.size() + 1},
        {R"({"texts":[],"nodes":[{"kids":[]},{"kids":[{"kids":[]}]}]})", sizeof(Holder) + 3 * sizeof(Node)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DecodeBudget enough{c.built};
        EXPECT_TRUE(decode_model<Holder>(c.text, holder_descriptor, &enough));
        EXPECT_EQ(enough.used, c.built);
        EXPECT_FALSE(enough.exceeded());
        DecodeBudget short_of_it{c.built - 1};
        const auto stopped = decode_model<Holder>(c.text, holder_descriptor, &short_of_it);
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error().message, "decoded value larger than " + std::to_string(c.built - 1) + " bytes");
        EXPECT_TRUE(short_of_it.exceeded());
        // Without a budget nothing stops it.
        EXPECT_TRUE(decode_model<Holder>(c.text, holder_descriptor));
    }
}

TEST(Reader, ModelNestingStopsAt127Levels) {
    auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // Odd levels are lists, even levels nodes: 127 levels end in an empty list.
    EXPECT_TRUE((decode_model_list<Node>(nested(127), node_descriptor)));
    const auto too_deep = decode_model_list<Node>(nested(128), node_descriptor);
    ASSERT_FALSE(too_deep);
    EXPECT_EQ(too_deep.error(), (DecodeError{"recursion limit exceeded", 1, 128}));
    // Very deep input fails at the limit instead of exhausting the stack.
    const auto very_deep = decode_model_list<Node>(std::string(100000, '['), node_descriptor);
    ASSERT_FALSE(very_deep);
    EXPECT_EQ(very_deep.error().message, "recursion limit exceeded");
    // Values skipped under unknown keys do not count.
    std::string skipped = R"([{"kids":[],"x":)" + nested(5000) + "}]";
    EXPECT_TRUE((decode_model_list<Node>(skipped, node_descriptor)));
}

TEST(Reader, DescribesTheErrorWithLineAndColumn) {
    EXPECT_EQ(describe(DecodeError{"missing field `name`", 1, 12}), "missing field `name` at line 1 column 12");
}

}  // namespace
}  // namespace quorvan::json
