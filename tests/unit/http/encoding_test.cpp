#include <gtest/gtest.h>

#include <map>

#include "http/content_type.hpp"
#include "http/form_encoding.hpp"
#include "http/proxy_settings.hpp"
#include "http/url.hpp"

namespace quorvan::http {
namespace {

TEST(FormEncoding, EncodesBytesAsTheFormSerialisationDoes) {
    const std::pair<std::string, std::string> cases[] = {
        {"bid_ABC-09.x*", "bid_ABC-09.x*"},
        {"a b", "a+b"},
        {"a/b", "a%2Fb"},
        {"x&y=z", "x%26y%3Dz"},
        {"~!'()", "%7E%21%27%28%29"},
        {"\"c\\\"", "%22c%5C%22"},
        {"\xC3\xA9", "%C3%A9"},
        {"+%", "%2B%25"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(encode_path_parameter(in), out) << in;
}

TEST(FormEncoding, QueryHasNoQuestionMarkWithoutPairs) {
    QueryBuilder empty;
    EXPECT_EQ(empty.text(), "");
    QueryBuilder q;
    q.add("project", "");
    q.add("name", "a b&c");
    q.add("bid_fid_in", "b1");
    q.add("bid_fid_in", "b2");
    EXPECT_EQ(q.text(), "?project=&name=a+b%26c&bid_fid_in=b1&bid_fid_in=b2");
}

TEST(ContentType, ClassifiesByCaseSensitivePrefixes) {
    using K = ResponseBodyKind::Kind;
    const std::pair<std::string, ResponseBodyKind> cases[] = {
        {"application/json", {K::Json, ""}},
        {"application/json; charset=utf-8", {K::Json, ""}},
        {"application/problem+json", {K::Json, ""}},
        {"applicationjson", {K::Json, ""}},
        {"application/octet-stream", {K::Unsupported, "application/octet-stream"}},
        {"Application/JSON", {K::Unsupported, "Application/JSON"}},
        {"text/plain; charset=utf-8", {K::Text, ""}},
        {"text/plain", {K::Text, ""}},
        {"text/html", {K::Unsupported, "text/html"}},
        {"", {K::Unsupported, ""}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(classify_content_type(in), out) << in;
}

TEST(ContentType, TextFallsBackForMissingOrNonVisibleValues) {
    EXPECT_EQ(content_type_text(std::nullopt), "application/octet-stream");
    EXPECT_EQ(content_type_text(std::string("")), "");
    EXPECT_EQ(content_type_text(std::string("text/plain;\tq=1")), "text/plain;\tq=1");
    EXPECT_EQ(content_type_text(std::string("application/json\x7F")), "application/octet-stream");
    EXPECT_EQ(content_type_text(std::string("application/j\xC3\xA9son")), "application/octet-stream");
    EXPECT_EQ(content_type_text(std::string("a\x01")), "application/octet-stream");
}

TEST(Url, AcceptsOnlyAbsoluteHttpUrls) {
    EXPECT_TRUE(is_absolute_http_url("http://127.0.0.1:8080/v2/projects"));
    EXPECT_TRUE(is_absolute_http_url("https://api.example//v2/projects"));
    for (const char* bad : {"", "/v2/projects", "api.example/v2/projects", "ftp://h/v2", "file:///etc/passwd",
                            "http://", "http://exa mple/"}) {
        EXPECT_FALSE(is_absolute_http_url(bad)) << bad;
    }
}

TEST(Url, RedactionDropsUserInformation) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://user:secret@api.example/v2?x=a@b", "https://api.example/v2?x=a@b"},
        {"http://h:1/p", "http://h:1/p"},
        {"https://h/a@b/v2", "https://h/a@b/v2"},
        // Text that does not parse keeps nothing before its last "@".
        {"user:secret@127.0.0.1:1/v2/projects", "127.0.0.1:1/v2/projects"},
        {"https://user:se/cret@api.example/v2", "https://api.example/v2"},
        {"https://us er:secret@api.example/v2", "https://api.example/v2"},
        {"no scheme", "no scheme"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(redact_url(in), out) << in;
}

TEST(ProxySettings, UpperCaseWinsAndEmptyCountsAsUnset) {
    std::map<std::string, std::string> env = {
        {"HTTP_PROXY", "http://upper:1"},
        {"http_proxy", "http://lower:1"},
        {"HTTPS_PROXY", ""},
        {"https_proxy", "http://lower-s:1"},
        {"all_proxy", "http://all:1"},
        {"NO_PROXY", "localhost"},
        {"no_proxy", "other"},
    };
    auto s = read_proxy_settings([&](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(proxy_for_scheme(s, "http"), "http://upper:1");
    EXPECT_EQ(proxy_for_scheme(s, "https"), "http://lower-s:1");
    EXPECT_EQ(s.no_proxy, "localhost");
    s.https.reset();
    EXPECT_EQ(proxy_for_scheme(s, "https"), "http://all:1");
    EXPECT_EQ(proxy_for_scheme(ProxySettings{}, "http"), "");
}

}  // namespace
}  // namespace quorvan::http
