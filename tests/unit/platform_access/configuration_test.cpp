/*
 * Checks build_api_configuration against an environment built here. It covers which variables it
 * needs and how it fails, the HTTP limits every client gets, that the key and base URL are used
 * exactly as given, and how proxy variables are followed. Several tests then send a real project
 * listing to a StandInPlatform to see what goes on the wire.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>

#include "build_config.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/configuration.hpp"
#include "test_support/stand_in_platform.hpp"

namespace zelk::platform_access {
namespace {

using Env = std::map<std::string, std::string>;

// Writes the map as NAME=value entries, the form Environment takes; a std::map yields them in name
// order.
Result<ApiConfiguration> build(const Env& env) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    return build_api_configuration(context::Environment(std::move(entries)));
}

TEST(Configuration, FailuresOfTheEnvironment) {
    struct Case {
        Env env;
        std::string message;
        std::vector<std::string> chain;
    };
    // A missing key and a key that is not valid UTF-8 both report the key as not set, and only the
    // chain tells them apart. A bad URL is not reported while the key is missing. With a key
    // present, a bad URL's message drops its user info and shows the bad byte as the replacement
    // character, with an empty chain.
    const Case cases[] = {
        {{}, "QUORVAN_API_KEY environment variable not set", {"environment variable not found"}},
        {{{"QUORVAN_API_URL", "\xFF"}},
         "QUORVAN_API_KEY environment variable not set",
         {"environment variable not found"}},
        {{{"QUORVAN_API_KEY", "sec\xFFret"}},
         "QUORVAN_API_KEY environment variable not set",
         {"environment variable was not valid unicode"}},
        {{{"QUORVAN_API_KEY", "k"}, {"QUORVAN_API_URL", "https://u:pw@h\xFF"}},
         "environment variable was not valid unicode: \"https://h\xEF\xBF\xBD\"",
         {}},
    };
    for (const auto& c : cases) {
        auto r = build(c.env);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(r.error().chain(), c.chain);
    }
}

// The limits every run's requests are held to, as the README gives them:
// each stall test sets its own, so only this one sees the run's.
TEST(Configuration, ARunsClientHasTheDocumentedLimits) {
    // Only the key is given, so the limits are the defaults: 30 s to connect, 120 s without
    // progress, and 256 << 20 bytes (256 MiB) of body.
    auto config = build({{"QUORVAN_API_KEY", "k"}});
    ASSERT_TRUE(config);
    const auto& limits = config->http_client->limits();
    EXPECT_EQ(limits.connect_timeout, std::chrono::seconds(30));
    EXPECT_EQ(limits.stall_timeout, std::chrono::seconds(120));
    EXPECT_EQ(limits.max_body_bytes, std::size_t{256} << 20);
}

TEST(Configuration, TakesTheValuesAsTheyAre) {
    // An empty key is accepted, and the base path falls back to the build's default URL.
    auto defaults = build({{"QUORVAN_API_KEY", ""}});
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->base_path, ZELK_DEFAULT_API_URL);
    EXPECT_EQ(defaults->bearer_token, "");
    EXPECT_EQ(defaults->user_agent, "zelk/0.1.0");
    EXPECT_TRUE(defaults->http_client);

    // Blanks and a newline around the key, and the URL's trailing slash, are all kept as read.
    auto custom = build({{"QUORVAN_API_KEY", " k \n"}, {"QUORVAN_API_URL", "http://h/base/"}});
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->base_path, "http://h/base/");
    EXPECT_EQ(custom->bearer_token, " k \n");
}

// The key goes out exactly as read; one that is no valid header value
// fails every request before anything is sent, without showing the key.
TEST(Configuration, RequestsCarryTheKeyAndTheBaseUrl) {
    // The default response answers any request with an empty JSON array.
    zelk_test::StandInPlatform platform(nlohmann::json{{"default", zelk_test::json_response(nlohmann::json::array())}});
    auto empty_key = build({{"QUORVAN_API_KEY", ""}, {"QUORVAN_API_URL", platform.url() + "/"}});
    ASSERT_TRUE(block_on(*empty_key, list_projects(*empty_key)));
    auto records = platform.requests();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["target"], "/v2/projects");  // the base URL's trailing slash dropped
    // The recorded request's third header is authorization; an empty key still gives "Bearer "
    // with its trailing space.
    EXPECT_EQ(records[0]["headers"][2], nlohmann::json::array({"authorization", "Bearer "}));

    // A newline makes the key an invalid header value. The request fails with a Transport error
    // that does not contain the key, and the platform still holds only the first request.
    auto line_feed = build({{"QUORVAN_API_KEY", "top-secret\n"}, {"QUORVAN_API_URL", platform.url()}});
    auto failed = block_on(*line_feed, list_projects(*line_feed));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("Transport(")) << failed.error().message();
    EXPECT_EQ(failed.error().message().find("top-secret"), std::string::npos);
    EXPECT_EQ(platform.requests().size(), 1u);

    // A URL without a scheme also fails, and no request reaches the platform.
    auto no_scheme = build({{"QUORVAN_API_KEY", "k"}, {"QUORVAN_API_URL", "127.0.0.1"}});
    EXPECT_FALSE(block_on(*no_scheme, list_projects(*no_scheme)));
    EXPECT_EQ(platform.requests().size(), 1u);
}

TEST(Configuration, ProxiesComeFromTheEnvironmentUpperCaseFirst) {
    using nlohmann::json;
    // Three platforms, the target and two used as proxies, so each one's request count shows which
    // way every request went.
    zelk_test::StandInPlatform target(json{{"default", zelk_test::json_response(json::array())}});
    zelk_test::StandInPlatform upper(json{{"default", zelk_test::json_response(json::array())}});
    zelk_test::StandInPlatform lower(json{{"default", zelk_test::json_response(json::array())}});
    const std::string url = target.url();
    struct Case {
        Env proxies;
        std::size_t via_target, via_upper, via_lower;
    };
    // Upper-case variables win over lower-case ones, and an empty upper-case one counts as unset.
    // ALL_PROXY works like HTTP_PROXY, while HTTPS_PROXY is not used for the target's URL. A
    // NO_PROXY matching the host sends the request direct, and upper-case NO_PROXY shadows the
    // lower-case one.
    const Case cases[] = {
        {{{"HTTP_PROXY", upper.url()}, {"http_proxy", lower.url()}}, 0, 1, 0},
        {{{"http_proxy", lower.url()}}, 0, 0, 1},
        {{{"HTTP_PROXY", ""}, {"http_proxy", lower.url()}}, 0, 0, 1},
        {{{"ALL_PROXY", upper.url()}, {"all_proxy", lower.url()}}, 0, 1, 0},
        {{{"HTTPS_PROXY", upper.url()}}, 1, 0, 0},
        {{{"HTTP_PROXY", upper.url()}, {"NO_PROXY", "127.0.0.1"}}, 1, 0, 0},
        {{{"HTTP_PROXY", upper.url()}, {"NO_PROXY", "other"}, {"no_proxy", "127.0.0.1"}}, 0, 1, 0},
    };
    // Running totals, because the platforms keep their request records from case to case.
    std::size_t seen_target = 0, seen_upper = 0, seen_lower = 0;
    for (const auto& c : cases) {
        Env env = c.proxies;
        env["QUORVAN_API_KEY"] = "k";
        env["QUORVAN_API_URL"] = url;
        auto config = build(env);
        ASSERT_TRUE(config);
        ASSERT_TRUE(block_on(*config, list_projects(*config)));
        seen_target += c.via_target, seen_upper += c.via_upper, seen_lower += c.via_lower;
        EXPECT_EQ(target.requests().size(), seen_target);
        EXPECT_EQ(upper.requests().size(), seen_upper);
        EXPECT_EQ(lower.requests().size(), seen_lower);
    }
    // A request sent through a proxy names the whole URL as its target, as HTTP proxying requires,
    // so the proxy was asked for the target's address.
    EXPECT_EQ(upper.requests().back()["target"], url + "/v2/projects");
}

}  // namespace
}  // namespace zelk::platform_access
