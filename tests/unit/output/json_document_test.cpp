#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "output/json_document.hpp"
#include "term/outside_text.hpp"
#include "test_support/recording_writer.hpp"

namespace {

using zelk::output::JsonStream;
using zelk::output::write_json_document;
using zelk::output::write_json_list_document;
using zelk::output::write_json_stream;

using zelk_test::RecordingWriter;

std::string repeated(const std::string& unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(JsonDocumentWriting, LongStringsAreWrittenInBlocksAsTheWholeTextWouldRead) {
    // Strings longer than a block, of characters of one to four bytes, each
    // escaped or kept, behind keys of 0 to 3 bytes: the blocks end inside
    // characters at every offset, and each character is still made visible
    // whole. Each text is some 70 KB, past the first block, and the mixed
    // one past the second too, where a block ends inside its é.
    const struct {
        std::string unit;
        std::size_t count;
    } units[] = {
        {"\x7f", 70'000}, {"\u00e9", 35'000}, {"\u200b", 23'334}, {"\U000e0001", 17'500}, {"a\u00e9\u200b", 17'500},
    };
    for (const auto& [unit, count] : units) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            nlohmann::json document = nlohmann::json::object();
            document[std::string(shift, 'k')] = repeated(unit, count);
            document["z"] = nlohmann::json::array({repeated(unit, count * 3 / 7), 7});
            RecordingWriter out;
            ASSERT_TRUE(write_json_document(out, document).has_value());
            const std::string written = out.text();
            EXPECT_EQ(written, zelk::term::visible_json(document.dump(2)) + "\n") << unit << " " << shift;
            EXPECT_GE(out.writes.size(), 2u);
            for (const auto& piece : out.writes) EXPECT_LE(piece.size(), 6u * 64 * 1024);
            // How a text reads back does not depend on the key before it.
            if (shift == 0) {
                EXPECT_EQ(nlohmann::json::parse(written), document) << unit;
            }
        }
    }
}

TEST(JsonDocumentWriting, ARefusedDocumentWritesNothing) {
    // The text that is not UTF-8, a string or a key, comes after a long
    // valid one, which a writer that only failed on reaching it would have
    // sent on already.
    const std::string long_text(200'000, 'x');
    const struct {
        nlohmann::json document;
        const char* error;
    } cases[] = {
        {{{"a", long_text}, {"z", "bad\xff"}}, "[json.exception.type_error.316] invalid UTF-8 byte at index 3: 0xFF"},
        {{{"a", long_text}, {"z\xff", 1}}, "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xFF"},
    };
    for (const auto& c : cases) {
        RecordingWriter out;
        const auto written = write_json_document(out, c.document);
        ASSERT_FALSE(written.has_value()) << c.error;
        EXPECT_EQ(written.error().message(), c.error);
        EXPECT_TRUE(out.writes.empty()) << c.error;
    }
}

// The elements of a list document: a long text that every element copies
// (a creator's name), an escape, a nested list, an empty object.
nlohmann::json element(std::size_t i) {
    return {{"name", std::string(70'000, 'n') + "\u202e"},
            {"index", i},
            {"nested", {i, "x"}},
            {"empty", nlohmann::json::object()}};
}

TEST(JsonListDocument, ReadsAsTheWholeDocumentWouldAndHoldsOneElementAtATime) {
    struct Case {
        const char* name;
        std::optional<std::string_view> key;
        std::size_t count;
    };
    const Case cases[] = {
        {"under a key", "bids", 3},     {"one under a key", "clusters", 1},   {"empty under a key", "bids", 0},
        {"bare list", std::nullopt, 2}, {"empty bare list", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < c.count; ++i) list.push_back(element(i));
        const nlohmann::json whole = c.key ? nlohmann::json{{std::string(*c.key), list}} : list;
        RecordingWriter expected;
        ASSERT_TRUE(write_json_document(expected, whole).has_value()) << c.name;

        std::size_t made = 0;
        RecordingWriter out;
        const auto written = write_json_list_document(out, c.key, c.count, [&](std::size_t i) {
            ++made;
            return element(i);
        });
        ASSERT_TRUE(written.has_value()) << c.name;
        EXPECT_EQ(out.text(), expected.text()) << c.name;
        EXPECT_EQ(made, 2 * c.count) << c.name;
    }
}

TEST(JsonListDocument, AnElementThatIsNotUtf8WritesNothing) {
    RecordingWriter out;
    const auto written = write_json_list_document(out, "bids", 3, [](std::size_t i) {
        return i == 2 ? nlohmann::json{{"name", "bad\xff"}} : element(i);
    });
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message(), "[json.exception.type_error.316] invalid UTF-8 byte at index 3: 0xFF");
    EXPECT_TRUE(out.writes.empty());
}

TEST(JsonStream, AListAmongAnObjectsMembersDeepDownReadsAsTheWholeDocument) {
    // The list before, among and after the other members, empty or not, two
    // objects down and followed by more of the document.
    const nlohmann::json members = {{"b", 1}, {"d", {{"x", nlohmann::json::array()}, {"y", {1, 2}}}}, {"f", "\u202e"}};
    const nlohmann::json tail = {nullptr, {{"k", "v"}}, nlohmann::json::object()};
    for (const std::string list_key : {"a", "c", "g"}) {
        for (const std::size_t count : {0, 2}) {
            nlohmann::json inner = members;
            inner[list_key] = nlohmann::json::array();
            for (std::size_t i = 0; i < count; ++i) inner[list_key].push_back(element(i));
            RecordingWriter expected;
            ASSERT_TRUE(write_json_document(expected, {{"outer", {{"inner", inner}}}, {"tail", tail}}).has_value());

            RecordingWriter out;
            const auto written = write_json_stream(out, [&](JsonStream& document) {
                document.open_object();
                document.key("outer");
                document.open_object();
                document.key("inner");
                document.object_with_list(members, list_key, count, element);
                document.close();
                document.key("tail");
                document.value(tail);
                document.close();
            });
            ASSERT_TRUE(written.has_value()) << list_key << count;
            EXPECT_EQ(out.text(), expected.text()) << list_key << count;
        }
    }
}

TEST(JsonStream, APieceOutOfItsPlaceWritesNothing) {
    const struct {
        const char* name;
        std::function<void(JsonStream&)> give;
    } cases[] = {
        {"nothing", [](JsonStream&) {}},
        {"a key outside an object", [](JsonStream& d) { d.key("a"); }},
        {"keys out of order",
         [](JsonStream& d) {
             d.open_object();
             d.key("b");
             d.value(1);
             d.key("a");
             d.value(2);
             d.close();
         }},
        {"a list under a key the members hold",
         [](JsonStream& d) {
             d.object_with_list({{"bids", 1}}, "bids", 1, element);
         }},
        {"a value where a key is due",
         [](JsonStream& d) {
             d.open_object();
             d.value(1);
             d.close();
         }},
        {"a key without its value",
         [](JsonStream& d) {
             d.open_object();
             d.key("a");
             d.close();
         }},
        {"a second document",
         [](JsonStream& d) {
             d.value(1);
             d.value(2);
         }},
        {"a close with nothing open", [](JsonStream& d) { d.close(); }},
        {"a list left open", [](JsonStream& d) { d.open_list(); }},
    };
    for (const auto& c : cases) {
        RecordingWriter out;
        EXPECT_THROW(static_cast<void>(write_json_stream(out, c.give)), std::logic_error) << c.name;
        EXPECT_TRUE(out.writes.empty()) << c.name;
    }
}

}  // namespace
