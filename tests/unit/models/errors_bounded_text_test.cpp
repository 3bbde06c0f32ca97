// Long texts from the platform in error messages: cut between characters,
// never inside an escape or any form of a credential, the rest counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/bounded_text.hpp"
#include "models/client_error.hpp"

namespace quorvan::models {
namespace {

// A key, one that overlaps itself, and one holding a backslash.
const std::vector<std::string> kSecrets = {"sk-LIVE-1234", "abababab", R"(pw\nLIVE-99)"};

std::string bounded_quote(std::string_view text, std::size_t limit) {
    std::string out;
    append_bounded_quoted(out, text, kSecrets, limit);
    return out;
}

TEST(BoundedText, CutsBetweenUnitsAndBeforeAnySplitSecret) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"fits whole", "abc\n", 5, R"("abc\n")"},
        {"plain text", "abcdefghijklmnop", 10, R"("abcdefghij"... (6 more bytes))"},
        {"an escape is never split", "abcdefghi\nz", 10, R"("abcdefghi"... (2 more bytes))"},
        {"a character is never split", "abcdefghi\xC3\xA9z", 10, R"("abcdefghi"... (3 more bytes))"},
        {"control bytes count once each", std::string(5, '\x01'), 12, R"("\u{1}\u{1}"... (3 more bytes))"},
        {"nothing fits", "\x01\x01", 4, R"(""... (2 more bytes))"},
        {"a secret across the cut", "xxxxsk-LIVE-1234yyyy", 10, R"("xxxx"... (16 more bytes))"},
        {"a secret in JSON escapes across the cut", R"(xx\u0073k-LIVE-1234)", 10, R"("xx"... (17 more bytes))"},
        {"a secret that only its escaped form shows", "xxpw\nLIVE-99zz", 6, R"("xx"... (12 more bytes))"},
        {"the cut goes between adjacent secrets", "ab sk-LIVE-1234sk-LIVE-1234", 20,
         R"("ab sk-LIVE-1234"... (12 more bytes))"},
        {"overlapping occurrences move the cut again", "xxababababab", 9, R"("xx"... (10 more bytes))"},
        {"a secret that ends at the cut is left to the redaction", "sk-LIVE-1234xyz", 12,
         R"("sk-LIVE-1234"... (3 more bytes))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bounded_quote(c.text, c.limit), c.expected);
    }
}

TEST(BoundedText, AFinishedDebugTextIsCutTheSameWay) {
    std::string out;
    append_bounded_debug_text(out, R"(String("abc\u{1}def"))", kSecrets, 13);
    EXPECT_EQ(out, R"(String("abc... (10 more bytes))");
    out.clear();
    append_bounded_debug_text(out, R"(String("ab sk-LIVE-1234"))", kSecrets, 20);
    EXPECT_EQ(out, R"(String("ab ... (14 more bytes))");
}

// Stand-in entity whose debug text is given.
struct TextEntity {
    std::string text;
};
void append_debug_endpoint_error(std::string& out, const TextEntity& entity) { out += entity.text; }

// A body of megabytes gives a message of the limit's size: the content and
// the entity each cut, a credential that the cut would split hidden whole
// even when nothing cleared the body before.
TEST(BoundedText, AHugeResponseErrorGivesABoundedMessage) {
    const std::string secret = "sk-LIVE-1234";
    // The secret starts 3 bytes before the limit: 13106 control bytes take
    // 65530 bytes escaped, "abc" 3 more.
    std::string body(13'106, '\x01');
    body += "abc" + secret + std::string(4 << 20, '\x01');
    ClientError<TextEntity> error{ResponseContent<TextEntity>{502, body, TextEntity{std::string(1 << 20, 'E')}},
                                  {secret}};
    const std::string message = debug_format_client_error(error);
    EXPECT_LT(message.size(), 2 * shown_text_limit + 200);
    EXPECT_EQ(message.find("sk-"), std::string::npos);
    const std::string content_end = "abc\"... (" + std::to_string(body.size() - 13'109) + " more bytes), entity: Some(";
    EXPECT_NE(message.find(content_end), std::string::npos);
    EXPECT_TRUE(message.ends_with(std::string(100, 'E') + "... (" + std::to_string((1 << 20) - shown_text_limit) +
                                  " more bytes)) })"));
}

}  // namespace
}  // namespace quorvan::models
