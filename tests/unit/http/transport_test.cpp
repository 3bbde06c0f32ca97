/*
 * Tests for HttpClient against a local StandInPlatform server that records each request's method,
 * target, headers and body, plus its connection count. Each test builds a Request with get(),
 * wraps client.send in the fetch coroutine and runs it to the end with block_on on the same
 * client. Assertions then read either the response or the TransportError's kind, cause and url.
 * The tests cover which headers go out, requests refused before sending, passwords kept out of
 * errors, body and head size limits, time-outs, redirects, connection reuse, concurrent tasks and
 * proxies.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "http/drive.hpp"
#include "http/http_client.hpp"
#include "test_support/stand_in_platform.hpp"

namespace quorvan::http {
namespace {

using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;
using zelk_test::StandInPlatform;

// Turns the awaitable from send into a Task that block_on and the together helpers can drive. The
// Request is taken by value, so a caller passing an lvalue keeps its own copy.
Task<SendResult> fetch(HttpClient& client, Request request) {
    auto send = client.send(std::move(request));
    co_return co_await send;
}

// Uses empty ProxySettings and default options, so no proxy is configured and no limit is lowered;
// value() assumes creation succeeded.
std::shared_ptr<HttpClient> direct_client() { return HttpClient::create(ProxySettings{}).value(); }

// No method is set, so the request is a GET (the first test checks this). The two headers, in this
// order, are the exact list the first test expects to see forwarded.
Request get(std::string url) {
    Request r;
    r.url = std::move(url);
    r.headers = {{"user-agent", "zelk/0.1.0"}, {"authorization", "Bearer k"}};
    return r;
}

// Each recorded header is a [name, value] pair. Names are kept in arrival order, so comparing two
// lists checks order as well as membership.
std::vector<std::string> header_names(const json& record) {
    std::vector<std::string> names;
    for (const auto& h : record["headers"]) names.push_back(h[0].get<std::string>());
    return names;
}

// The client may add only Host and accept to a GET, and only Content-Length as well to a POST. A
// missing Expect header in the POST list shows the 2000-byte body was sent without a 100-continue
// wait.
TEST(Transport, SendsOnlyOurHeadersAndTheBodyOfAPost) {
    StandInPlatform platform(json{{"routes", json::array()}, {"default", json_response(json::array())}});
    auto client = direct_client();
    auto r = block_on(*client, fetch(*client, get(platform.url() + "/v2/projects")));
    ASSERT_TRUE(r) << r.error().cause;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->content_type, "application/json");
    EXPECT_EQ(r->body, "[]");

    Request post = get(platform.url() + "/v2/spot/bids");
    post.method = Method::Post;
    post.headers.emplace_back("content-type", "application/json");
    post.body = std::string(2000, 'x');  // big enough that curl would ask for 100-continue
    ASSERT_TRUE(block_on(*client, fetch(*client, post)));
    Request del = get(platform.url() + "/v2/spot/bids/b1");
    del.method = Method::Delete;
    ASSERT_TRUE(block_on(*client, fetch(*client, del)));

    // Records come back in the order the three requests were sent.
    auto records = platform.requests();
    ASSERT_EQ(records.size(), 3u);
    const auto host = "127.0.0.1:" + std::to_string(platform.port());
    EXPECT_EQ(records[0]["method"], "GET");
    // The whole array is compared, so the caller's headers must keep their given order between
    // Host and accept.
    EXPECT_EQ(
        records[0]["headers"],
        json::array({{"Host", host}, {"user-agent", "zelk/0.1.0"}, {"authorization", "Bearer k"}, {"accept", "*/*"}}));
    EXPECT_EQ(records[1]["method"], "POST");
    // Content-Length comes last, and neither Expect nor Transfer-Encoding appears.
    EXPECT_EQ(header_names(records[1]), (std::vector<std::string>{"Host", "user-agent", "authorization", "content-type",
                                                                  "accept", "Content-Length"}));
    EXPECT_EQ(records[1]["body"], std::string(2000, 'x'));
    EXPECT_EQ(records[2]["method"], "DELETE");
    EXPECT_EQ(records[2]["target"], "/v2/spot/bids/b1");
    // The DELETE has no body, so it gets the same header names as the GET.
    EXPECT_EQ(header_names(records[2]), header_names(records[0]));
}

TEST(Transport, RefusesToBuildBadRequestsAndSendsNothing) {
    // The scenario has no routes. Any request that got through would still show up in requests(),
    // which the test checks at the end.
    StandInPlatform platform(json::object());
    auto client = direct_client();
    const std::pair<Request, const char*> cases[] = {
        {get("/v2/projects"), "empty base URL"},
        {get("127.0.0.1/v2/projects"), "no scheme"},
        {get("ftp://127.0.0.1/v2/projects"), "other scheme"},
        {[&] {
             auto r = get(platform.url() + "/v2/projects");
             // headers[1] is authorization. A bare line feed must be refused, and because the
             // value contains "key", the loop can check that it is not echoed into the cause.
             r.headers[1].second = "Bearer key\n";
             return r;
         }(),
         "line feed in a header value"},
        {[&] {
             auto r = get(platform.url() + "/v2/projects");
             // headers[0] is user-agent. If sent, the CR LF would start an extra "x: y" header
             // line.
             r.headers[0].second = "zelk\r\nx: y";
             return r;
         }(),
         "header injection"},
    };
    for (const auto& [request, what] : cases) {
        auto r = block_on(*client, fetch(*client, request));
        ASSERT_FALSE(r) << what;
        EXPECT_EQ(r.error().kind, TransportErrorKind::Builder) << what;
        // None of the error causes may contain "key", so a refused header value never ends up in a
        // message.
        EXPECT_EQ(r.error().cause.find("key"), std::string::npos) << what;
    }
    EXPECT_TRUE(platform.requests().empty());
}

TEST(Transport, FailuresNameTheUrlWithoutItsPassword) {
    auto client = direct_client();
    // The URL carries user:pw credentials and points at port 1 on loopback, where the test expects
    // the connection to fail.
    auto r = block_on(*client, fetch(*client, get("http://user:pw@127.0.0.1:1/v2/projects")));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, TransportErrorKind::Connect);
    // The reported url has the user:pw part removed but keeps the rest of the URL unchanged.
    EXPECT_EQ(r.error().url, "http://127.0.0.1:1/v2/projects");
    EXPECT_NE(r.error().cause.find("127.0.0.1"), std::string::npos) << r.error().cause;
    EXPECT_EQ(r.error().cause.find("pw"), std::string::npos);
}

// A lowered limit shows the real one at work: a body past it ends the
// request with a transport error, whether its length is announced, it is an
// endless chunked stream, or it is an error status's body.
TEST(Transport, BodiesPastTheLimitEndTheRequest) {
    const std::size_t limit = std::size_t{1} << 20;
    const std::string at_limit(limit - 2, 'x');
    // With its quotes, /announced is limit + 1 bytes. /unannounced sends a raw head with no
    // Content-Length and limit - 2 + 3 = limit + 1 body bytes. The two endless routes never stop,
    // one under a 502 status.
    StandInPlatform platform(json{
        {"routes",
         {route("GET", "/at-limit", json{{"status", 200}, {"json", at_limit}}),
          route("GET", "/announced", json{{"status", 200}, {"json", at_limit + "x"}}),
          route("GET", "/unannounced", json{{"status", 200}, {"raw", "HTTP/1.1 200 OK\r\n\r\n" + at_limit + "xyz"}}),
          route("GET", "/endless", json{{"status", 200}, {"endless", true}}),
          route("GET", "/endless-error", json{{"status", 502}, {"endless", true}})}}});
    auto client = HttpClient::create(ProxySettings{}, {.max_body_bytes = limit}).value();
    auto ok = block_on(*client, fetch(*client, get(platform.url() + "/at-limit")));
    ASSERT_TRUE(ok) << ok.error().cause;
    EXPECT_EQ(ok->body.size(), limit);
    for (const char* path : {"/announced", "/unannounced", "/endless", "/endless-error"}) {
        SCOPED_TRACE(path);
        auto r = block_on(*client, fetch(*client, get(platform.url() + path)));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, TransportErrorKind::Body);
        // The cause names the configured limit, so lowering it to 1 MiB shows as "1 MiB" in the
        // text.
        EXPECT_EQ(r.error().cause, "response body larger than 1 MiB");
        EXPECT_EQ(r.error().url, platform.url() + path);
    }
}

// A head of exactly `bytes` bytes, as sent: the status line and header lines
// given, a padding header that makes up the rest, and the blank line.
std::string head_of(const std::string& lines, std::size_t bytes) {
    // The four trailing bytes end the padding line and add the blank line. For example, 36 bytes
    // of lines and bytes = 100 give 100 - 36 - 7 - 4 = 53 'p's and a 100-byte total. bytes must be
    // at least lines.size() + 11.
    const std::string pad = "x-pad: ";
    return lines + pad + std::string(bytes - lines.size() - pad.size() - 4, 'p') + "\r\n\r\n";
}

// The heads of one request's answers share one limit, counted as received:
// one head or several (a redirect, a 1xx), one long line (which curl itself
// refuses) or many short ones.
TEST(Transport, HeadsPastTheLimitEndTheRequest) {
    const std::size_t limit = kMaxResponseHeaderBytes;
    // This is 17 + 19 = 36 bytes. Content-Length 2 matches the "[]" body each case appends.
    const std::string ok_lines = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    auto raw = [](std::string bytes) { return json{{"raw", std::move(bytes)}}; };
    // The 302 head counts toward the same limit as the head of the answer it leads to. limit / 2
    // plus /half's limit / 2 stays within, while /half-and-one adds one byte too many.
    auto redirect_to = [&](const std::string& path, std::size_t bytes) {
        return raw(head_of("HTTP/1.1 302 Found\r\nLocation: " + path + "\r\nContent-Length: 0\r\n", bytes));
    };
    std::string many = ok_lines;
    // That makes 120 short lines of a little over 1000 bytes each. Together they pass 100 KiB
    // although no single line is long.
    for (int i = 0; i < 120; ++i) many += "x-h" + std::to_string(i) + ": " + std::string(1000, 'h') + "\r\n";
    struct Case {
        const char* path;
        json response;
        // When within is true, the answer must be read as 200 with body "[]". Otherwise it must
        // fail as a Body error.
        bool within;
    };
    const Case cases[] = {
        {"/at-limit", raw(head_of(ok_lines, limit) + "[]"), true},
        {"/one-past", raw(head_of(ok_lines, limit + 1) + "[]"), false},
        {"/long-line", raw(ok_lines + "x-long: " + std::string(limit, 'l') + "\r\n\r\n[]"), false},
        {"/many-lines", raw(many + "\r\n[]"), false},
        {"/redirect-at-limit", redirect_to("/half", limit / 2), true},
        {"/redirect-past", redirect_to("/half-and-one", limit / 2), false},
        {"/informational-past",
         raw(head_of("HTTP/1.1 100 Continue\r\n", limit / 2) + head_of(ok_lines, limit / 2 + 1) + "[]"), false},
    };
    // /half and /half-and-one are only reached through redirects, so they are added here rather
    // than listed among the cases.
    json routes = {route("GET", "/half", raw(head_of(ok_lines, limit / 2) + "[]")),
                   route("GET", "/half-and-one", raw(head_of(ok_lines, limit / 2 + 1) + "[]"))};
    for (const auto& c : cases) routes.push_back(route("GET", c.path, c.response));
    StandInPlatform platform(json{{"routes", routes}});
    auto client = direct_client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = block_on(*client, fetch(*client, get(platform.url() + c.path)));
        if (c.within) {
            // ADD_FAILURE plus continue, instead of ASSERT, lets the remaining cases still run
            // after one fails.
            if (!r) {
                ADD_FAILURE() << r.error().cause;
                continue;
            }
            EXPECT_EQ(r->status, 200);
            EXPECT_EQ(r->body, "[]");
            continue;
        }
        if (r) {
            ADD_FAILURE() << "read whole, status " << r->status;
            continue;
        }
        EXPECT_EQ(r.error().kind, TransportErrorKind::Body);
        EXPECT_EQ(r.error().cause, "response headers larger than 100 KiB");
        EXPECT_EQ(r.error().url, platform.url() + c.path);
    }
}

// A peer that takes the connection and then says nothing: over http the
// request goes out and no answer comes (the stall time-out ends it); over
// https the TLS handshake never completes, which is still the connection
// being made (the connect time-out ends it). Each names the host.
TEST(Transport, APeerThatNeverAnswersEndsTheRequestWithATimeOut) {
    zelk_test::SilentListener silent;
    // The expected cause texts below repeat these two values: "1500 ms" for connect and "1 s" for
    // the stall.
    auto client = HttpClient::create(ProxySettings{}, {.connect_timeout = std::chrono::milliseconds(1500),
                                                       .stall_timeout = std::chrono::seconds(1)})
                      .value();
    struct Case {
        std::string url;
        TransportErrorKind kind;
        std::string cause;
    };
    const Case cases[] = {
        {"http://" + silent.authority() + "/v2/projects", TransportErrorKind::Request,
         "response time-out: " + silent.authority() + " sent less than a byte a second for 1 s"},
        {"https://" + silent.authority() + "/v2/projects", TransportErrorKind::Connect,
         "connect time-out: no connection to " + silent.authority() + " within 1500 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = block_on(*client, fetch(*client, get(c.url)));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().cause, c.cause);
        EXPECT_EQ(r.error().url, c.url);
    }
}

// The stall time-out is about silence, not about the length of an
// exchange: an answer that takes twice that time-out but keeps coming is
// read to its end. The time-out is wide against the pauses, so a busy
// machine does not turn a pause into silence.
TEST(Transport, AnAnswerThatKeepsComingOutlastsTheStallTimeOut) {
    StandInPlatform platform(json{
        {"routes",
         {route(
             "GET", "/dripping",
             json{{"status", 200}, {"body", std::string(8000, 'x')}, {"drip", {{"parts", 8}, {"interval", 0.5}}}})}}});
    // 8000 bytes arrive in 8 parts 0.5 s apart, roughly twice the 2 s stall time-out overall. No
    // gap is ever longer than 0.5 s, so the read has to finish.
    auto client = HttpClient::create(ProxySettings{}, {.stall_timeout = std::chrono::seconds(2)}).value();
    auto r = block_on(*client, fetch(*client, get(platform.url() + "/dripping")));
    ASSERT_TRUE(r) << r.error().cause;
    EXPECT_EQ(r->body, std::string(8000, 'x'));
}

TEST(Transport, RedirectsAndResponseHeads) {
    json scenario{{"routes",
                   {route("GET", "/moved",
                          {{{"status", 302}, {"headers", {{"location", "/final"}, {"content-type", "text/html"}}}}}),
                    route("GET", "/final",
                          {{{"status", 200},
                            {"headers", json::array({json::array({"Content-Type", " application/json "}),
                                                     json::array({"content-type", "text/plain"})})},
                            {"body", "{}"}}}),
                    route("GET", "/nolocation", {{{"status", 302}, {"body", "x"}}}),
                    route("GET", "/loop", {{{"status", 302}, {"headers", {{"location", "/loop"}}}}}),
                    route("GET", "/to-file", {{{"status", 302}, {"headers", {{"location", "file:///etc/passwd"}}}}}),
                    route("GET", "/truncated", {{{"status", 200}, {"body", "abc"}, {"truncate", 10}}}),
                    route("GET", "/latin", {{{"status", 200}, {"headers", {{"content-type", "a\xC3\xA9"}}}}})}}};
    StandInPlatform platform(scenario);
    auto client = direct_client();
    auto go = [&](const char* path) { return block_on(*client, fetch(*client, get(platform.url() + path))); };

    auto moved = go("/moved");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 200);
    // The spaces around the value are trimmed.
    EXPECT_EQ(moved->content_type, "application/json");  // the first header of the final answer
    auto no_location = go("/nolocation");
    ASSERT_TRUE(no_location);
    EXPECT_EQ(no_location->status, 302);
    // This route sets no headers, so content_type is empty, and the 302 with no Location is
    // returned as it is.
    EXPECT_EQ(no_location->content_type, std::nullopt);
    EXPECT_EQ(no_location->body, "x");

    auto loop = go("/loop");
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().kind, TransportErrorKind::Redirect);
    // For /loop, one first request plus ten followed redirects are recorded before the Redirect
    // error.
    EXPECT_EQ(platform.targets().size(), 2u + 1u + 11u);  // moved+final, nolocation, loop + 10 redirects

    auto to_file = go("/to-file");  // only http and https, redirects included
    ASSERT_FALSE(to_file);
    EXPECT_EQ(to_file.error().kind, TransportErrorKind::Redirect) << to_file.error().cause;

    auto truncated = go("/truncated");
    ASSERT_FALSE(truncated);
    // The connection ends before the body is complete, and this is reported as a Body error, not
    // as a short body.
    EXPECT_EQ(truncated.error().kind, TransportErrorKind::Body);
}

TEST(Transport, SequentialRequestsReuseOneConnection) {
    StandInPlatform platform(json{{"default", json_response(json::array())}});
    auto client = direct_client();
    // ASSERT inside the loop stops at the first failing request.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(block_on(*client, fetch(*client, get(platform.url() + "/v2/projects"))));
    EXPECT_EQ(platform.requests().size(), 5u);
    // Five requests over one connection shows the connection is kept open and reused between
    // sequential sends.
    EXPECT_EQ(platform.connections(), 1u);
}

TEST(Transport, TasksTogetherEndAtTheFirstFailureAndDropTheOthers) {
    json scenario{{"routes",
                   {route("GET", "/slow", {{{"never", true}}}),
                    route("GET", "/fast", {{{"status", 200}, {"delay", 0.05}, {"body", "f"}}}),
                    route("GET", "/ok", {json_response(json::array())})}}};
    StandInPlatform platform(scenario);
    auto client = direct_client();
    // A member fails when the body says "f".
    auto member = [&](std::string path) -> Task<tl::expected<std::string, std::string>> {
        auto send = client->send(get(platform.url() + path));
        auto r = co_await send;
        if (!r) co_return tl::unexpected(r.error().cause);
        if (r->body == "f") co_return tl::unexpected(std::string("fast failed"));
        co_return r->body;
    };
    const auto start = std::chrono::steady_clock::now();
    // block_on_together must return the first failure without waiting for /slow. The 60 s bound
    // only shows it did not hang.
    auto together = block_on_together(*client, member("/slow"), member("/fast"));
    ASSERT_FALSE(together);
    EXPECT_EQ(together.error(), "fast failed");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // No transfers left in flight means the /slow transfer was dropped along with its task.
    EXPECT_EQ(client->transfers_in_flight(), 0u);

    // The client goes on serving; results come in member order.
    auto both = block_on_together(*client, member("/ok"), member("/ok"));
    ASSERT_TRUE(both);
    EXPECT_EQ(std::get<0>(*both), "[]");
    std::vector<Task<tl::expected<std::string, std::string>>> many;
    for (int i = 0; i < 3; ++i) many.push_back(member("/ok"));
    // block_on_all takes a vector of tasks and yields all their results only if every task
    // succeeds.
    auto all = block_on_all(*client, std::move(many));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
}

TEST(Transport, ProxyFromTheSettingsServesAbsoluteFormRequests) {
    StandInPlatform target(json{{"default", json_response("direct")}});
    StandInPlatform proxy(json{{"default", json_response("proxied")}});
    ProxySettings via_proxy;
    // Only the http proxy is set, and the target URL is http.
    via_proxy.http = proxy.url();
    auto client = HttpClient::create(via_proxy).value();
    auto r = block_on(*client, fetch(*client, get(target.url() + "/v2/projects")));
    ASSERT_TRUE(r);
    // json_response encodes the string as JSON, so the body keeps its quotes.
    EXPECT_EQ(r->body, "\"proxied\"");
    // The proxy receives the full URL as its target (absolute form), and the target server
    // receives nothing.
    ASSERT_EQ(proxy.targets(), std::vector<std::string>{target.url() + "/v2/projects"});
    EXPECT_TRUE(target.requests().empty());

    // The second client is created after no_proxy is set. Its value matches the target's host, so
    // that client connects directly.
    via_proxy.no_proxy = "127.0.0.1";
    auto bypass = HttpClient::create(via_proxy).value();
    auto direct = block_on(*bypass, fetch(*bypass, get(target.url() + "/v2/projects")));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->body, "\"direct\"");
}

}  // namespace
}  // namespace quorvan::http
