// JSON strings and compact JSON text as the client writes them.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "models/json_writer.hpp"

namespace quorvan::models {
namespace {

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
        {"/\x7f", "\"/\x7f\""},
        {"\u00e9\u65e5\U0001f600", "\"\u00e9\u65e5\U0001f600\""},
        {"\xff\xfe", "\"\xff\xfe\""},  // bytes pass through unchanged
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(json_string(input), expected);
    }
}

TEST(JsonText, CompactWithKeysInByteOrder) {
    JsonObject inner;
    inner.emplace("z", JsonValue::signed_integer(-7));
    // Emplace order here is z, a, é, B. The expected text puts them in byte order instead: "B"
    // (0x42), "a", "z", then "\xc3\xa9".
    inner.emplace("a", JsonValue(JsonArray{JsonValue(true), JsonValue(nullptr), JsonValue::floating(1e16)}));
    inner.emplace("\xc3\xa9", JsonValue("t\"x"));
    inner.emplace("B", JsonValue::unsigned_integer(std::numeric_limits<std::uint64_t>::max()));
    JsonObject outer;
    outer.emplace("k", JsonValue(std::move(inner)));
    outer.emplace("f", JsonValue::floating(2.0));
    outer.emplace("n", JsonValue::floating(std::numeric_limits<double>::infinity()));
    // Whole floats keep ".0", 1e16 is written in exponent form, the largest uint64 is written in
    // full, and infinity becomes null.
    EXPECT_EQ(write_json_text(JsonValue(std::move(outer))),
              "{\"f\":2.0,\"k\":{\"B\":18446744073709551615,\"a\":[true,null,1e16],\"z\":-7,\"\xc3\xa9\":\"t\\\"x\"},"
              "\"n\":null}");
    // A bare string at the top level is escaped with the same rules as a string inside an object.
    EXPECT_EQ(write_json_text(JsonValue("cursor\"1")), R"("cursor\"1")");
    EXPECT_EQ(write_json_text(JsonValue(JsonArray{})), "[]");
    EXPECT_EQ(write_json_text(JsonValue(JsonObject{})), "{}");
}

}  // namespace
}  // namespace quorvan::models
