/*
 * Drives API calls through the HTTP client against a local platform that answers from a script,
 * and checks what comes back. It covers how content type and status decide whether a body is
 * decoded, what an error carries, and how the decoded-size limit ends a request. It also checks
 * that the key never shows in an error text and how each endpoint frames its request. Each
 * platform takes routes whose answers are given in turn, or one default answer, and records every
 * request it received.
 */
#include <gtest/gtest.h>

#include "apis/instance_types_api.hpp"
#include "apis/instances_api.hpp"
#include "apis/kubernetes_clusters_api.hpp"
#include "apis/profile_api.hpp"
#include "apis/projects_api.hpp"
#include "apis/spot_api.hpp"
#include "apis/ssh_keys_api.hpp"
#include "http/drive.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/test_configuration.hpp"

namespace quorvan::apis {
namespace {

using nlohmann::json;
using zelk_test::StandInPlatform;

// The key whose echoes the redaction checks look for.
constexpr const char* key = "secret-key";

// Blocks on the configuration's HTTP client until the task finishes and returns its result, so
// each call reads as synchronous.
template <class T>
T run(const ApiConfiguration& c, Task<T> task) {
    return http::block_on(*c.http_client, std::move(task));
}

// One scripted answer as the platform takes it: a status, headers as a list of name/value pairs,
// and the body text.
json answer(int status, json headers, std::string body) {
    return {{"status", status}, {"headers", std::move(headers)}, {"body", std::move(body)}};
}

// A header list holding a single pair; json::array() in its place sends no headers at all.
json header(const std::string& name, const std::string& value) { return json::array({json::array({name, value})}); }

// A list of one project named "one", the body every success case decodes.
const std::string project_list = "[" + zelk_test::project_json("p1", "one").dump() + "]";

// Success statuses with each kind of content type, on GET /v2/projects.
TEST(RequestCycle, ContentTypeDecidesHowASuccessBodyIsRead) {
    // The model type as the decode message names it, with its angle brackets HTML-escaped.
    const std::string type = "Vec&lt;models::ProjectModel&gt;";
    struct Case {
        json answer;
        std::string decode_message;  // empty: success
    };
    // Only a media type of exactly application/json decodes, parameters allowed, and statuses 302
    // and 600 still count as success. No header is named application/octet-stream, an empty one as
    // empty, a differently cased one as sent, and a value with non-ASCII bytes is treated like no
    // header.
    const Case cases[] = {
        {answer(200, header("content-type", "application/json; charset=utf-8"), project_list), ""},
        {answer(302, header("content-type", "application/json"), project_list), ""},
        {answer(600, header("content-type", "application/json"), project_list), ""},
        {answer(200, json::array(), project_list),
         "Received `application/octet-stream` content type response that cannot be converted to `" + type + "`"},
        {answer(200, header("content-type", "text/plain; charset=utf-8"), project_list),
         "Received `text/plain` content type response that cannot be converted to `" + type + "`"},
        {answer(200, header("content-type", "Application/JSON"), project_list),
         "Received `Application/JSON` content type response that cannot be converted to `" + type + "`"},
        {answer(200, header("content-type", ""), project_list),
         "Received `` content type response that cannot be converted to `" + type + "`"},
        {json{{"status", 200}, {"headers", header("content-type", "application/js\xC3\xB6n")}, {"body", "[]"}},
         "Received `application/octet-stream` content type response that cannot be converted to `" + type + "`"},
    };
    for (const auto& c : cases) {
        // A fresh platform per case answers every request with that case's answer.
        StandInPlatform platform(json{{"default", c.answer}});
        auto config = zelk_test::configuration(platform.url(), key);
        auto r = run(config, get_projects_v2_projects_get(config));
        if (c.decode_message.empty()) {
            ASSERT_TRUE(r) << c.answer.dump() << models::debug_format_client_error(r.error());
            ASSERT_EQ(r->size(), 1u);
            EXPECT_EQ((*r)[0].name, "one");
        } else {
            ASSERT_FALSE(r) << c.answer.dump();
            ASSERT_NE(r.error().decode(), nullptr);
            EXPECT_EQ(r.error().decode()->message, c.decode_message);
            // A content-type refusal comes before any JSON is read, so it points at no position.
            EXPECT_FALSE(r.error().decode()->position.has_value());
        }
    }
}

TEST(RequestCycle, JsonBodiesThatDoNotReadAsTheModel) {
    // Each body is read as JSON despite status 204, and all four fail with a position: an empty
    // body, an object for a list, text after the list, and a number in the fid field.
    for (const char* body : {"", "{}", "[] x", "[{\"fid\":1}]"}) {
        StandInPlatform platform(json{{"default", answer(204, header("content-type", "application/json"), body)}});
        auto config = zelk_test::configuration(platform.url(), key);
        auto r = run(config, get_projects_v2_projects_get(config));
        ASSERT_FALSE(r) << body;
        ASSERT_NE(r.error().decode(), nullptr) << body;
        EXPECT_TRUE(r.error().decode()->position.has_value()) << body;
    }
}

TEST(RequestCycle, ErrorStatusesCarryTheBodyAndTheEntity) {
    const std::string validation = R"({"detail":[{"loc":["query","limit"],"msg":"bad","type":"int"}]})";
    // The projects route gives its three answers to the next three calls in turn; the bids route
    // has one.
    StandInPlatform platform(
        json{{"routes",
              {zelk_test::route("GET", "/v2/projects",
                                {answer(404, header("content-type", "text/html"), "<h1>no</h1>"),
                                 json{{"status", 500}, {"body_latin1", "bad \u00ff byte"}},
                                 answer(401, json::array(), R"({"message":"Unauthorized"})")}),
               zelk_test::route("GET", "/v2/spot/bids",
                                {answer(422, header("content-type", "application/json"), validation)})}}});
    auto config = zelk_test::configuration(platform.url(), key);
    auto html = run(config, get_projects_v2_projects_get(config));
    ASSERT_FALSE(html);
    // An HTML error body is kept as text and yields no entity.
    EXPECT_EQ(models::debug_format_client_error(html.error()),
              R"(ResponseError(ResponseContent { status: 404, content: "<h1>no</h1>", entity: None }))");
    auto bad_utf8 = run(config, get_projects_v2_projects_get(config));
    ASSERT_FALSE(bad_utf8);
    // The byte of the Latin-1 body that is not UTF-8 shows as one U+FFFD.
    EXPECT_EQ(bad_utf8.error().response()->content, "bad \xEF\xBF\xBD byte");
    auto unknown = run(config, get_projects_v2_projects_get(config));
    ASSERT_FALSE(unknown);
    // A JSON error body is read into an entity even with no content type: status 401 gives an
    // UnknownValue, while 422 below gives a typed Status422 entity.
    EXPECT_EQ(models::debug_format_client_error(unknown.error()),
              R"(ResponseError(ResponseContent { status: 401, content: "{\"message\":\"Unauthorized\"}", )"
              R"(entity: Some(UnknownValue(Object {"message": String("Unauthorized")})) }))");
    auto invalid = run(config, get_bids_v2_spot_bids_get(config, {}));
    ASSERT_FALSE(invalid);
    ASSERT_NE(invalid.error().response(), nullptr);
    EXPECT_EQ(invalid.error().response()->status, 422);
    EXPECT_NE(models::debug_format_client_error(invalid.error()).find("Some(Status422(HttpValidationError"),
              std::string::npos);
}

// Configured like the others, but its client stops once a response body would decode to more than
// max_decoded_bytes.
ApiConfiguration configuration_decoding_at_most(const std::string& url, std::size_t max_decoded_bytes) {
    auto config = zelk_test::configuration(url, key);
    config.http_client = http::HttpClient::create({}, {.max_decoded_bytes = max_decoded_bytes}).value();
    return config;
}

// A page of a few hundred bytes that decodes to many times that (each empty
// string is 3 bytes of JSON and a std::string in the list): the client's
// decoded limit ends the request with a transport error that names it. The
// byte limit is far away. (A small limit stands in for the real one.)
TEST(RequestCycle, ASuccessThatDecodesToMoreThanTheLimitEndsTheRequest) {
    json bid = zelk_test::bid_json("b1");
    bid["instances"] = json::array();
    for (int i = 0; i < 100; ++i) bid["instances"].push_back("");
    const std::string page = zelk_test::page_json({bid}, nullptr).dump();
    quorvan::json::DecodeBudget counted;
    ASSERT_TRUE(models::decode_get_bids_response(page, &counted));
    // What decoding the page builds, measured with a budget: exactly this limit must suffice and
    // one byte less must fail.
    const std::size_t built = counted.used;
    // Holds the premise that the decoded size, not the body size, is what the limit meets.
    ASSERT_GT(built, 4 * page.size());
    StandInPlatform platform(json{{"default", answer(200, header("content-type", "application/json"), page)}});

    // The limit is inclusive: decoding exactly `built` bytes fits, and the result reports both the
    // body size and the decoded size.
    auto enough = configuration_decoding_at_most(platform.url(), built);
    auto fits = run(enough, get_bids_v2_spot_bids_get(enough, {}));
    ASSERT_TRUE(fits) << models::debug_format_client_error(fits.error());
    EXPECT_EQ(fits->value.data.at(0).instances.size(), 100u);
    EXPECT_EQ(fits->body_bytes, page.size());
    EXPECT_EQ(fits->decoded_bytes, built);

    // One byte less and the request ends as a Body transport error naming the limit, not as a
    // decode error.
    auto short_of_it = configuration_decoding_at_most(platform.url(), built - 1);
    auto stopped = run(short_of_it, get_bids_v2_spot_bids_get(short_of_it, {}));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(models::debug_format_client_error(stopped.error()),
              "Transport(TransportError { kind: Body, url: Some(\"" + platform.url() +
                  "/v2/spot/bids\"), cause: \"decoded response body larger than " + std::to_string(built - 1) +
                  " bytes\" })");
}

// A failure that quotes what it found (a status that names no variant, a
// string where a number belongs) builds its message from the text, and the
// message may be as long as the body: it counts against the decoded limit
// too, so a long quote ends as the limit does while a short one is still
// reported as it stands.
TEST(RequestCycle, AFailureQuotingALongTextCountsAgainstTheDecodedLimit) {
    const std::string plain_page = zelk_test::page_json({zelk_test::bid_json("b1")}, nullptr).dump();
    quorvan::json::DecodeBudget counted;
    ASSERT_TRUE(models::decode_get_bids_response(plain_page, &counted));
    // Room for the page and for a long string read whole, not for two
    // copies of it quoted.
    const std::string long_text(4000, 'x');
    // The 4000 x's read once fit in the 6000 extra bytes, but read and then quoted again in a
    // message they take 8000 and pass the limit.
    const std::size_t limit = counted.used + 6000;
    struct Case {
        std::string field;
        std::string value;
        std::string shown_start;  // empty: past the limit
    };
    // Each value is a string where status wants a known name and instance_quantity a number. The
    // long values fail at the limit, the short ones as a decode error quoting them.
    const Case cases[] = {
        {"status", long_text, ""},
        {"instance_quantity", long_text, ""},
        {"status", "Nope", R"(Decode(DecodeError { message: "unknown variant `Nope`, expected one of)"},
        {"instance_quantity", "many", R"(Decode(DecodeError { message: "invalid type: string \"many\", expected i32")"},
    };
    for (const auto& c : cases) {
        // Only the first 8 bytes of the value label the trace, keeping 4000 x's out of failure
        // output.
        SCOPED_TRACE(c.field + " " + c.value.substr(0, 8));
        json bid = zelk_test::bid_json("b1");
        // Replaces that one field with a string it cannot take.
        bid[c.field] = c.value;
        StandInPlatform platform(json{{"default", answer(200, header("content-type", "application/json"),
                                                         zelk_test::page_json({bid}, nullptr).dump())}});
        auto config = configuration_decoding_at_most(platform.url(), limit);
        auto failed = run(config, get_bids_v2_spot_bids_get(config, {}));
        ASSERT_FALSE(failed);
        const std::string shown = models::debug_format_client_error(failed.error());
        if (c.shown_start.empty()) {
            EXPECT_EQ(shown, "Transport(TransportError { kind: Body, url: Some(\"" + platform.url() +
                                 "/v2/spot/bids\"), cause: \"decoded response body larger than " +
                                 std::to_string(limit) + " bytes\" })");
        } else {
            EXPECT_TRUE(shown.starts_with(c.shown_start)) << shown;
        }
    }
}

// An error body's entity counts against the same limit: past it the answer
// is still the error with its status and text, only without an entity.
TEST(RequestCycle, AnErrorEntityPastTheDecodedLimitIsLeftOut) {
    // kept_at leaves room for the entity and left_out_at does not.
    struct Case {
        std::string object;  // 101 of them in a list
        std::size_t kept_at;
        std::size_t left_out_at;
    };
    // 101 empty objects take 101 generic values in a list's buffer of 128
    // (some 7 KiB); with one member each, every object also holds a map
    // entry of about 120 bytes for its 8 bytes of text, some 19 KiB in all.
    const Case cases[] = {
        {"{}", std::size_t{1} << 20, std::size_t{1} << 10},
        {R"({"a":0})", std::size_t{1} << 20, std::size_t{16} << 10},
    };
    // 1 KiB is already less than the empty objects' list; 16 KiB holds that list but not the map
    // entries the one-member objects add.
    for (const auto& c : cases) {
        std::string objects = "[" + c.object;
        // 101 objects: the first, then 100 more after commas.
        for (int i = 0; i < 100; ++i) objects += "," + c.object;
        objects += "]";
        StandInPlatform platform(json{{"default", answer(500, header("content-type", "application/json"), objects)}});
        // The default answer repeats, so one platform serves both limits.
        for (const auto& [limit, entity] : {std::pair{c.kept_at, true}, std::pair{c.left_out_at, false}}) {
            SCOPED_TRACE(c.object + " " + std::to_string(limit));
            auto config = configuration_decoding_at_most(platform.url(), limit);
            auto failed = run(config, get_projects_v2_projects_get(config));
            ASSERT_FALSE(failed);
            ASSERT_NE(failed.error().response(), nullptr);
            EXPECT_EQ(failed.error().response()->status, 500);
            // The error text is kept whole at either limit; only the entity depends on it.
            EXPECT_EQ(failed.error().response()->content, objects);
            EXPECT_EQ(failed.error().response()->entity.has_value(), entity);
        }
    }
}

TEST(RequestCycle, DeleteSucceedsWithoutReadingAndFailsOnErrorStatuses) {
    // Five answers taken by the five calls below in order. The fid "b 1/x" reaches the route with
    // its space as '+' and its slash as %2F.
    StandInPlatform platform(
        json{{"routes",
              {zelk_test::route(
                  "DELETE", "/v2/spot/bids/b+1%2Fx",
                  {answer(200, header("content-type", "text/html"), "<not json>"), answer(204, json::array(), ""),
                   json{{"status", 200}, {"body", "cut"}, {"truncate", 10}},
                   json{{"status", 404}, {"body", "cut"}, {"truncate", 10}}, answer(404, json::array(), "gone")})}}});
    auto config = zelk_test::configuration(platform.url(), key);
    // A 200 with an HTML body succeeds: a delete does not read its success body.
    EXPECT_TRUE(run(config, cancel_bid_v2_spot_bids_bid_fid_delete(config, "b 1/x")));
    // A 204 with no headers and no body.
    EXPECT_TRUE(run(config, cancel_bid_v2_spot_bids_bid_fid_delete(config, "b 1/x")));
    // A success body lost on the way is never needed; an error body is.
    EXPECT_TRUE(run(config, cancel_bid_v2_spot_bids_bid_fid_delete(config, "b 1/x")));
    // The same cut-short answer with status 404 fails as a Body transport error, since the error
    // body has to be read.
    auto cut = run(config, cancel_bid_v2_spot_bids_bid_fid_delete(config, "b 1/x"));
    ASSERT_FALSE(cut);
    ASSERT_NE(cut.error().transport(), nullptr);
    EXPECT_EQ(cut.error().transport()->kind, models::TransportErrorKind::Body);
    // A complete 404 gives a response error with its text and no entity.
    auto gone = run(config, cancel_bid_v2_spot_bids_bid_fid_delete(config, "b 1/x"));
    ASSERT_FALSE(gone);
    EXPECT_EQ(models::debug_format_client_error(gone.error()),
              R"(ResponseError(ResponseContent { status: 404, content: "gone", entity: None }))");
}

TEST(RequestCycle, TransportFailuresNeverShowTheKey) {
    // An empty base path fails as a transport error.
    auto config = zelk_test::configuration("", key);
    auto no_base = run(config, get_projects_v2_projects_get(config));
    ASSERT_FALSE(no_base);
    ASSERT_NE(no_base.error().transport(), nullptr);

    // A proxy or platform that echoes the request back in an error body.
    StandInPlatform echo(json{
        {"routes",
         {zelk_test::route("GET", "/v2/projects",
                           {answer(401, json::array(), R"({"echo":"Bearer secret-key","again":"secret-key"})")})}}});
    config = zelk_test::configuration(echo.url(), key);
    auto echoed = run(config, get_projects_v2_projects_get(config));
    ASSERT_FALSE(echoed);
    // Both echoes are replaced, the one after "Bearer " and the bare one, and the rest of the body
    // stays as sent.
    EXPECT_EQ(echoed.error().response()->content, R"({"echo":"Bearer [REDACTED]","again":"[REDACTED]"})");
    // No part of the key shows in the full debug text either.
    EXPECT_EQ(models::debug_format_client_error(echoed.error()).find("secret"), std::string::npos);

    StandInPlatform platform(json::object());
    config = zelk_test::configuration(platform.url(), key);
    // A trailing newline makes the token unusable as a header value: the call fails without
    // reaching the platform, and its error still hides the token.
    config.bearer_token = "secret-key\n";
    auto bad_key = run(config, get_projects_v2_projects_get(config));
    ASSERT_FALSE(bad_key);
    EXPECT_EQ(models::debug_format_client_error(bad_key.error()).find("secret"), std::string::npos);
    EXPECT_TRUE(platform.requests().empty());
}

// The key echoed plainly, with "\/" escaped, and with every character a
// \u escape: in an error body (its content, and the entity read from it,
// whether an unknown value or a validation error) and in a success body that
// fails to decode, whose message quotes what it found.
TEST(RequestCycle, KeyEchoesInAnyFormNeverShowTheKey) {
    const std::string forms[] = {"sk-AB/CD", R"(sk-AB\/CD)", R"(\u0073\u006b\u002d\u0041\u0042\u002f\u0043\u0044)"};
    for (const auto& form : forms) {
        SCOPED_TRACE(form);
        const std::string quoted = "\"" + form + "\"";
        const std::string validation =
            R"({"detail":[{"loc":["header","authorization"],"msg":)" + quoted + R"(,"type":"value_error"}]})";
        // Projects answers a 401 whose detail is the echo, then a 200 whose body is the echo as a
        // JSON string where a list belongs; bids answers a 422 quoting it in msg.
        StandInPlatform platform(json{
            {"routes",
             {zelk_test::route("GET", "/v2/projects",
                               {answer(401, header("content-type", "application/json"), R"({"detail":)" + quoted + "}"),
                                answer(200, header("content-type", "application/json"), quoted)}),
              zelk_test::route("GET", "/v2/spot/bids",
                               {answer(422, header("content-type", "application/json"), validation)})}}});
        auto config = zelk_test::configuration(platform.url(), key);
        // This token, not `key`, is what the echoes carry.
        config.bearer_token = "sk-AB/CD";
        std::vector<std::string> texts;
        for (int i = 0; i < 2; ++i) {
            auto r = run(config, get_projects_v2_projects_get(config));
            ASSERT_FALSE(r);
            texts.push_back(models::debug_format_client_error(r.error()));
        }
        auto invalid = run(config, get_bids_v2_spot_bids_get(config, {}));
        ASSERT_FALSE(invalid);
        texts.push_back(models::debug_format_client_error(invalid.error()));
        // Confirms each failure took its path: an unknown-value entity, a decode error quoting the
        // string, and a Status422 entity.
        EXPECT_NE(texts[0].find("Some(UnknownValue("), std::string::npos) << texts[0];
        EXPECT_NE(texts[1].find("Decode(DecodeError { message: \"invalid type: string"), std::string::npos) << texts[1];
        EXPECT_NE(texts[2].find("Some(Status422("), std::string::npos) << texts[2];
        for (const auto& text : texts) {
            EXPECT_NE(text.find("[REDACTED]"), std::string::npos) << text;
            for (const char* trace : {"AB/CD", "AB\\/CD", "u0041", "u0073"}) {
                EXPECT_EQ(text.find(trace), std::string::npos) << text;
            }
        }
    }
}

// Each endpoint once: method, target, headers and body as sent.
TEST(Endpoints, RequestFraming) {
    using zelk_test::route;
    // The plain GET lists that no route names fall to this default of an empty JSON list.
    const json ok_list = {{"status", 200}, {"json", json::array()}};
    StandInPlatform platform(json{
        {"routes",
         {route("GET", "/v2/instances", {{{"status", 200}, {"json", zelk_test::page_json(json::array())}}}),
          route("GET", "/v2/spot/bids", {{{"status", 200}, {"json", zelk_test::page_json(json::array())}}}),
          route("POST", "/v2/spot/bids", {{{"status", 201}, {"json", zelk_test::bid_json("b1")}}}),
          route("GET", "/v2/spot/bids/b+1", {{{"status", 200}, {"json", zelk_test::bid_json("b 1")}}}),
          route("GET", "/v2/kubernetes/clusters/c%2F1", {{{"status", 200}, {"json", zelk_test::cluster_json("c/1")}}}),
          route("DELETE", "/v2/spot/bids/b+1", {{{"status", 204}}})}},
        {"default", ok_list}});
    auto config = zelk_test::configuration(platform.url(), key);
    ASSERT_TRUE(run(config, get_projects_v2_projects_get(config)));
    ASSERT_TRUE(run(config, get_my_teammates_v2_me_teammates_get(config)));
    ASSERT_TRUE(run(config, get_instance_types_v2_instance_types_get(config)));
    ASSERT_TRUE(run(config, get_auctions_v2_spot_availability_get(config)));
    // The project goes into the query with '&' percent-encoded as %26.
    ASSERT_TRUE(run(config, get_ssh_keys_v2_ssh_keys_get(config, "p&1")));
    GetInstancesQuery instances;
    instances.project = "p1";
    ASSERT_TRUE(run(config, get_instances_v2_instances_get(config, instances)));
    GetBidsQuery bids;
    bids.status = "Allocated";
    ASSERT_TRUE(run(config, get_bids_v2_spot_bids_get(config, bids)));
    models::CreateBidRequest create;
    create.project = "p1";
    create.name = "n";
    auto created = run(config, create_bid_v2_spot_bids_post(config, create));
    ASSERT_TRUE(created) << models::debug_format_client_error(created.error());
    ASSERT_TRUE(run(config, get_bid_v2_spot_bids_bid_fid_get(config, "b 1")));
    // A space in the query becomes '+', as in the path.
    ASSERT_TRUE(run(config, get_kubernetes_clusters_v2_kubernetes_clusters_get(config, "p 1")));
    // A slash inside a path segment is sent as %2F, so the path keeps its segments.
    ASSERT_TRUE(run(config, get_kubernetes_cluster_v2_kubernetes_clusters_cluster_fid_get(config, "c/1")));
    ASSERT_TRUE(run(config, cancel_bid_v2_spot_bids_bid_fid_delete(config, "b 1")));

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"GET", "/v2/projects"},
        {"GET", "/v2/me/teammates"},
        {"GET", "/v2/instance-types"},
        {"GET", "/v2/spot/availability"},
        {"GET", "/v2/ssh-keys?project=p%261"},
        {"GET", "/v2/instances?project=p1"},
        {"GET", "/v2/spot/bids?status=%22Allocated%22"},
        {"POST", "/v2/spot/bids"},
        {"GET", "/v2/spot/bids/b+1"},
        {"GET", "/v2/kubernetes/clusters?project=p+1"},
        {"GET", "/v2/kubernetes/clusters/c%2F1"},
        {"DELETE", "/v2/spot/bids/b+1"},
    };
    // One record per call, in call order.
    auto records = platform.requests();
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(records[i]["method"], expected[i].first) << i;
        EXPECT_EQ(records[i]["target"], expected[i].second) << i;
        json headers = json::object();
        // Header pairs folded into an object by name; a repeated name keeps its last value.
        for (const auto& h : records[i]["headers"]) headers[h[0].get<std::string>()] = h[1];
        EXPECT_EQ(headers["user-agent"], "zelk/0.1.0");
        EXPECT_EQ(headers["authorization"], "Bearer secret-key");
        EXPECT_EQ(headers["accept"], "*/*");
        // Only the POST sends a content-type.
        EXPECT_EQ(headers.contains("content-type"), expected[i].first == "POST") << i;
        // The one POST, found by its method: a call added to the list moves it.
        if (expected[i].first == "POST") {
            EXPECT_EQ(records[i]["body"], models::serialize_create_bid_request(create));
        }
    }
    // All twelve requests went over a single connection, so the client keeps it open between
    // calls.
    EXPECT_EQ(platform.connections(), 1u);
}

}  // namespace
}  // namespace quorvan::apis
