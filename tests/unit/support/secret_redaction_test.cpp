// Credentials are found in every form an echo or a debug text gives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/secret_redaction.hpp"

namespace quorvan::support {
namespace {

TEST(SecretRedaction, EveryEscapedFormOfASecretGoes) {
    // The empty secret among these must redact nothing: the expected texts hold [REDACTED] only
    // where a non-empty secret stood.
    const std::vector<std::string> secrets = {"sk-AB/CD", "p\xC3\xA9\xF0\x9F\x98\x80w", "a\"b\\c", R"(x\u0041y-12345)",
                                              ""};
    struct Case {
        const char* name;
        std::string text;
        std::string redacted;
    };
    const Case cases[] = {
        {"plain, twice and adjacent", "x sk-AB/CDsk-AB/CD y", "x [REDACTED][REDACTED] y"},
        {"escaped slash", R"({"echo":"sk-AB\/CD"})", R"({"echo":"[REDACTED]"})"},
        {"every character escaped", R"(\u0073\u006B\u002d\u0041\u0042\u002F\u0043\u0044)", "[REDACTED]"},
        {"mixed escapes", R"(s\u006b-AB\/C\u{44}!)", "[REDACTED]!"},
        {"debug escapes of quote and backslash", R"(a\"b\\c)", "[REDACTED]"},
        {"JSON escapes of quote and backslash", R"(a\u0022b\u005cc)", "[REDACTED]"},
        {"non-ASCII plain", "=p\xC3\xA9\xF0\x9F\x98\x80w=", "=[REDACTED]="},
        {"non-ASCII as a surrogate pair", R"(p\u00e9\ud83d\ude00w)", "[REDACTED]"},
        {"non-ASCII in the debug form", R"(p\u{e9}\u{1f600}w)", "[REDACTED]"},
        {"a part of a secret stays", "sk-AB/C and sk-AB\\/C", "sk-AB/C and sk-AB\\/C"},
        {"broken escapes stay", R"(\u00zz \u{110000} \ud83d sk-AB\CD)", R"(\u00zz \u{110000} \ud83d sk-AB\CD)"},
        {"a secret that looks escaped, as written", R"(=x\u0041y-12345=)", "=[REDACTED]="},
        {"nothing to hide", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        redact_secrets(text, secrets);
        EXPECT_EQ(text, c.redacted);
    }
}

TEST(SecretRedaction, AShortSecretGoesOnlyAsAWordOfItsOwn) {
    // A short secret is replaced only where no word character touches it: "kind" keeps its k, and
    // "pw12" and "xpw1" stay, while ':' and '@' count as boundaries.
    const std::vector<std::string> secrets = {"k", "pw1"};
    struct Case {
        std::string text;
        std::string redacted;
    };
    const Case cases[] = {
        {"kind: k", "kind: [REDACTED]"},
        {R"("Bearer k")", R"("Bearer [REDACTED]")"},
        {R"(Bearer \u006b)", "Bearer [REDACTED]"},
        {"user:pw1@host pw12 xpw1", "user:[REDACTED]@host pw12 xpw1"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        redact_secrets(text, secrets);
        EXPECT_EQ(text, c.redacted);
    }
}

TEST(SecretRedaction, ALongerSecretGoesWholeBeforeOneItHolds) {
    // The longer secret must go first; otherwise replacing "proxyuser" inside it would leave
    // ":password" visible.
    std::string text = "proxyuser:password and proxyuser";
    redact_secrets(text, std::vector<std::string>{"proxyuser", "proxyuser:password"});
    EXPECT_EQ(text, "[REDACTED] and [REDACTED]");
}

// An error body may echo the key throughout; its cleared copy is made at
// its final size, not grown by doubling beside the text it replaces.
TEST(SecretRedaction, TheClearedTextIsMadeAtItsFinalSize) {
    const std::vector<std::string> secrets = {"key-1234"};
    std::string echoes;
    // A thousand echoes, a third of them plain and the rest with one character escaped; every copy
    // must go.
    for (int i = 0; i < 1000; ++i) echoes += i % 3 == 0 ? "key-1234 " : "k\\u0065y-1234 ";
    std::string text = echoes;
    redact_secrets(text, secrets);
    EXPECT_EQ(text.find("1234"), std::string::npos);
    // A capacity equal to the size shows that the text was allocated once, at its final length.
    EXPECT_EQ(text.capacity(), text.size());
}

}  // namespace
}  // namespace quorvan::support
