/*
 * Tests the platform_access listings against a StandInPlatform that serves scripted responses.
 * Paged listings follow next_cursor until a page returns none. They stop with a named error at a
 * repeated cursor or at their page, body-byte or decoded-byte limit, and fail as a whole when any
 * page fails. Each test builds a scenario of routes and runs an operation to its end with
 * block_on, or with block_on_together or block_on_all for several at once. It then compares the
 * results with the request targets the platform recorded. exact_body and expect_listing_limits
 * serve the limit tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apis/instances_api.hpp"
#include "apis/spot_api.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/paging.hpp"
#include "platform_access/project_lists.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/test_configuration.hpp"
#include "util/log.hpp"

namespace zelk::platform_access {
namespace {

using nlohmann::json;
using zelk_test::bid_json;
using zelk_test::page_json;
using zelk_test::route;
using zelk_test::StandInPlatform;

// Wraps a JSON body in a 200 response.
json ok(json body) { return zelk_test::json_response(std::move(body)); }

// A route whose pages are keyed by the next_cursor value as JSON text, with "" for the first
// request, which carries no cursor.
json paged(std::string path, json pages) {
    return {{"method", "GET"}, {"path", std::move(path)}, {"pages", std::move(pages)}};
}

std::vector<std::string> fids(const std::vector<quorvan::models::BidModel>& bids) {
    std::vector<std::string> out;
    for (const auto& b : bids) out.push_back(b.fid);
    return out;
}

TEST(ListBids, FollowsCursorsUntilAPageHasNone) {
    // The first cursor contains a space, and an empty cursor is still a cursor. The listing ends
    // only on the third page, whose cursor is null.
    StandInPlatform platform(
        json{{"routes",
              {paged("/v2/spot/bids", {{"", ok(page_json({bid_json("b1"), bid_json("b2")}, "c 2"))},
                                       {"\"c 2\"", ok(page_json(json::array(), ""))},
                                       {"\"\"", ok(page_json(json::array({bid_json("b3")}), nullptr))}})}}});
    auto config = zelk_test::configuration(platform.url());
    std::vector<std::string> records;
    // Captures log messages at debug level to count one timing record per request.
    util::log::set_sink([&](const util::log::Record& r) { records.emplace_back(r.message); });
    util::log::set_max_level(util::log::Level::Debug);
    auto bids = block_on(config, list_bids(config, std::nullopt, std::string("Open"), std::nullopt));
    // Logging is reset before any assertion can end the test, so later tests see no sink.
    util::log::set_max_level(util::log::Level::Off);
    util::log::set_sink({});
    ASSERT_TRUE(bids) << bids.error().message();
    EXPECT_EQ(fids(*bids), (std::vector<std::string>{"b1", "b2", "b3"}));
    // Query values are sent as URL-encoded JSON text: quotes become %22 and the space in c 2
    // becomes +. next_cursor comes before status on the later pages.
    EXPECT_EQ(platform.targets(), (std::vector<std::string>{
                                      "/v2/spot/bids?status=%22Open%22",
                                      "/v2/spot/bids?next_cursor=%22c+2%22&status=%22Open%22",
                                      "/v2/spot/bids?next_cursor=%22%22&status=%22Open%22",
                                  }));
    ASSERT_EQ(records.size(), 3u);
    // Every log line names the listing by its label, with the filter unquoted and no cursor, so
    // all three pages log the same prefix.
    for (const auto& r : records) EXPECT_TRUE(r.starts_with("GET /v2/spot/bids?status=Open took ")) << r;
    // All three pages were fetched over one connection.
    EXPECT_EQ(platform.connections(), 1u);
}

TEST(ListBids, ALimitMakesExactlyOneRequest) {
    StandInPlatform platform(
        json{{"routes", {paged("/v2/spot/bids", {{"", ok(page_json(json::array({bid_json("b1")}), "more"))}})}}});
    auto config = zelk_test::configuration(platform.url());
    // A limit, even 0 or a negative one, is passed through as it is, and the cursor its page
    // returns is not followed.
    for (std::int32_t limit : {10, 0, -5}) {
        auto bids = block_on(config, list_bids(config, std::string("p1"), std::nullopt, limit));
        ASSERT_TRUE(bids);
        EXPECT_EQ(bids->size(), 1u);
    }
    EXPECT_EQ(platform.targets(),
              (std::vector<std::string>{"/v2/spot/bids?project=p1&limit=10", "/v2/spot/bids?project=p1&limit=0",
                                        "/v2/spot/bids?project=p1&limit=-5"}));
}

TEST(ListBids, LabelsShowTheFiltersAsGiven) {
    // Labels use the raw values: the space stays unencoded, an empty project still appears, and
    // absent filters are left out.
    EXPECT_EQ(list_bids_label(std::string("p 1"), std::string("Open")), "GET /v2/spot/bids?project=p 1&status=Open");
    EXPECT_EQ(list_bids_label(std::string(""), std::nullopt), "GET /v2/spot/bids?project=");
    EXPECT_EQ(list_bids_label(std::nullopt, std::string("Open")), "GET /v2/spot/bids?status=Open");
    EXPECT_EQ(list_bids_label(std::nullopt, std::nullopt), "GET /v2/spot/bids");
}

TEST(Paging, AFailingLaterPageFailsTheListing) {
    StandInPlatform platform(
        json{{"routes",
              {paged("/v2/spot/bids", {{"", ok(page_json(json::array({bid_json("b1")}), "c2"))},
                                       {"\"c2\"", ok(page_json(json::array({bid_json("b2")}), "c3"))},
                                       {"\"c3\"", {{"status", 500}, {"body", "down"}}}})}}});
    auto config = zelk_test::configuration(platform.url());
    // The name filter goes through the same paging; the third page answers with status 500.
    auto bids = block_on(config, find_bids_by_name(config, "my bid"));
    ASSERT_FALSE(bids);
    // The failed page's error becomes the listing's, carrying its status and body and no chain,
    // and the bids from earlier pages are dropped.
    EXPECT_EQ(bids.error().message(),
              R"(ResponseError(ResponseContent { status: 500, content: "down", entity: None }))");
    EXPECT_TRUE(bids.error().chain().empty());
    // All three pages were requested before the failure, the first with the name's space sent as
    // +.
    EXPECT_EQ(platform.targets().size(), 3u);
    EXPECT_EQ(platform.targets()[0], "/v2/spot/bids?name=my+bid");
}

TEST(Paging, ACursorSentAgainEndsTheListingWithAnError) {
    StandInPlatform platform(
        json{{"routes",
              {paged("/v2/instances", {{"", ok(page_json(json::array({zelk_test::instance_json("i1")}), "a"))},
                                       {"\"a\"", ok(page_json(json::array(), "b"))},
                                       {"\"b\"", ok(page_json(json::array(), "a"))}})}}});
    auto config = zelk_test::configuration(platform.url());
    // The third page returns cursor a, which the first page already gave, so the listing stops
    // before a fourth request.
    auto instances = block_on(config, list_instances(config, "p1"));
    ASSERT_FALSE(instances);
    EXPECT_EQ(instances.error().message(),
              "Paged listing GET /v2/instances?project=p1 stopped: the platform sent the page cursor \"a\" a second "
              "time");
    EXPECT_EQ(platform.targets().size(), 3u);
}

// A platform that hands out a fresh cursor with every page is followed up
// to the page limit and no further; a listing of exactly that many pages
// ends as usual. (A limit of 3 stands in for the real one.) The stand-in
// gives up one page past the limit, so a listing that does not stop fails
// here at once instead of running until its other limits end it.
TEST(Paging, AListingThatNeverEndsStopsAtThePageLimit) {
    // The instances route has exactly three pages, the last with a null cursor; the bids route
    // returns the same bid with a new cursor every time.
    StandInPlatform platform(
        json{{"routes",
              {json{{"method", "GET"},
                    {"path", "/v2/spot/bids"},
                    {"endless_pages", json::array({bid_json("b1")})},
                    {"give_up_after", 4}},
               paged("/v2/instances",
                     {{"", ok(page_json(json::array(), "c2"))},
                      {"\"c2\"", ok(page_json(json::array(), "c3"))},
                      {"\"c3\"", ok(page_json(json::array({zelk_test::instance_json("i1")}), nullptr))}})}}});
    auto config = zelk_test::configuration(platform.url());
    // collect_pages takes the page call as a function of the query, so these lambdas bind the
    // configuration for it.
    auto bid_page = [&config](const quorvan::apis::GetBidsQuery& query) {
        return quorvan::apis::get_bids_v2_spot_bids_get(config, query);
    };
    auto instance_page = [&config](const quorvan::apis::GetInstancesQuery& query) {
        return quorvan::apis::get_instances_v2_instances_get(config, query);
    };
    quorvan::apis::GetInstancesQuery instances_query;
    instances_query.project = "p1";

    // The label callback builds the text that names the listing in its error; only the page limit
    // is set, to 3.
    auto endless = block_on(config, collect_pages<quorvan::models::BidModel>(
                                        config, quorvan::apis::GetBidsQuery{}, bid_page,
                                        [] { return std::string("GET /v2/spot/bids"); }, false, {.pages = 3}));
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error().message(),
              "Paged listing GET /v2/spot/bids stopped after 3 pages: the platform kept sending a cursor for a "
              "further page");
    // The endless route's cursors page-1 and page-2 were followed, and no fourth request was made.
    EXPECT_EQ(platform.targets(), (std::vector<std::string>{"/v2/spot/bids", "/v2/spot/bids?next_cursor=%22page-1%22",
                                                            "/v2/spot/bids?next_cursor=%22page-2%22"}));

    auto three = block_on(config, collect_pages<quorvan::models::InstanceModel>(
                                      config, instances_query, instance_page,
                                      [] { return std::string("GET /v2/instances"); }, false, {.pages = 3}));
    // Three pages, the last without a cursor, fit a limit of three; the limit is reached only when
    // a cursor asks for a fourth page.
    ASSERT_TRUE(three) << three.error().message();
    ASSERT_EQ(three->size(), 1u);
    EXPECT_EQ((*three)[0].fid, "i1");
}

// A body served byte for byte: each byte of `bytes` stands as one character
// of the scenario's text.
json exact_body(const std::string& bytes) {
    // Each byte at or above 0x80 is written as the two-byte UTF-8 form of the code point with that
    // value, so reading the text as Latin-1 gives the byte back. For example, 0xFF gives 0xC0 | 3
    // = 0xC3, then 0x80 | 0x3F = 0xBF.
    std::string latin1;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
        } else {
            latin1 += static_cast<char>(0xC0 | (c >> 6));
            latin1 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return {{"status", 200}, {"headers", {{"content-type", "application/json"}}}, {"body_latin1", latin1}};
}

// One collection of a listing whose limits a case sets, with what it sent.
struct LimitCase {
    // Limit on the sum of the received page bodies, in bytes.
    std::size_t body_limit;
    // Limit on the bytes the decoded models take.
    std::size_t decoded_limit;
    // How many requests the case's collection must add to the platform's targets.
    std::size_t requests;
    // When the error is empty, the listing must succeed with both bids.
    std::string error;  // empty: the listing ends as usual
};

// Serves `first` and `second`, byte for byte, as the two pages of the bid
// listing and collects it once for each case, with that case's limits. A
// listing that ends as usual gives both bids, the second named
// `second_name` when one is given.
void expect_listing_limits(const std::string& first, const std::string& second, const std::vector<LimitCase>& cases,
                           const std::optional<std::string>& second_name = std::nullopt) {
    // Two pages: the first returns cursor c2, and the second page answers that cursor.
    StandInPlatform platform(
        json{{"routes", {paged("/v2/spot/bids", {{"", exact_body(first)}, {"\"c2\"", exact_body(second)}})}}});
    auto config = zelk_test::configuration(platform.url());
    auto page = [&config](const quorvan::apis::GetBidsQuery& query) {
        return quorvan::apis::get_bids_v2_spot_bids_get(config, query);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body_limit);
        SCOPED_TRACE(c.decoded_limit);
        // Targets pile up across cases, so each case counts only the requests added since it
        // began.
        const auto before = platform.targets().size();
        auto bids = block_on(
            config, collect_pages<quorvan::models::BidModel>(
                        config, quorvan::apis::GetBidsQuery{}, page, [] { return std::string("GET /v2/spot/bids"); },
                        false, {.body_bytes = c.body_limit, .decoded_bytes = c.decoded_limit}));
        EXPECT_EQ(platform.targets().size() - before, c.requests);
        if (c.error.empty()) {
            ASSERT_TRUE(bids) << bids.error().message();
            EXPECT_EQ(fids(*bids), (std::vector<std::string>{"b1", "b2"}));
            if (second_name) {
                EXPECT_EQ((*bids)[1].name, *second_name);
            }
        } else {
            ASSERT_FALSE(bids);
            EXPECT_EQ(bids.error().message(), c.error);
        }
    }
}

// The pages' bodies are counted as received, the last page included; the
// second page's name holds a byte that becomes a three-byte replacement
// character when read, so counting the decoded text would stop a listing
// that fits. (Small limits stand in for the real one.)
TEST(Paging, AListingStopsOnceItsBodiesComeToMoreThanTheLimit) {
    const std::string first = page_json({bid_json("b1")}, "c2").dump();
    json widened = bid_json("b2");
    widened["name"] = "n@";
    std::string second = page_json({widened}, nullptr).dump();
    // \xFF replaces @, so the body keeps its length while the decoded name holds the replacement
    // character.
    second.replace(second.find("n@"), 2, "n\xFF");
    // both is the exact total of the two bodies. A limit of both passes, one less stops after the
    // second page, and a limit below the first body stops after one page.
    const auto both = first.size() + second.size();
    // The decoded limit stays at the bid listing's own value, so only the body limit can stop
    // these cases.
    const std::size_t decoded = listing_decoded_limit;
    expect_listing_limits(
        first, second,
        {
            {both, decoded, 2, ""},
            {both - 1, decoded, 2,
             "Paged listing GET /v2/spot/bids stopped after 2 pages: their bodies came to more than " +
                 std::to_string(both - 1) + " bytes together"},
            {first.size() - 1, decoded, 1,
             "Paged listing GET /v2/spot/bids stopped after 1 pages: their bodies came to more than " +
                 std::to_string(first.size() - 1) + " bytes together"},
        },
        "n\xEF\xBF\xBD");
}

// What the pages decoded to is counted too, the last page included: pages
// of a few hundred bytes whose empty strings take many times that stop a
// listing that its bodies' limit lets through. (Small limits stand in for
// the real one.)
TEST(Paging, AListingStopsOnceItsDecodedModelsComeToMoreThanTheLimit) {
    // A hundred empty instance names add little to a body but much to what it decodes to, as the
    // ASSERT_LT below requires.
    json first_bid = bid_json("b1");
    json second_bid = bid_json("b2");
    for (int i = 0; i < 100; ++i) {
        first_bid["instances"].push_back("");
        second_bid["instances"].push_back("");
    }
    const std::string first = page_json({first_bid}, "c2").dump();
    const std::string second = page_json({second_bid}, nullptr).dump();
    // Each page is decoded with a new DecodeBudget, whose used field then gives the count the
    // listing compares against its limit.
    std::size_t decoded[2] = {};
    for (int i = 0; i < 2; ++i) {
        quorvan::json::DecodeBudget budget;
        ASSERT_TRUE(quorvan::models::decode_get_bids_response(i == 0 ? first : second, &budget));
        decoded[i] = budget.used;
    }
    const auto both = decoded[0] + decoded[1];
    const std::size_t bodies = first.size() + second.size();
    // Even the first page decodes to more than both bodies together, so the body limit cannot stop
    // the first three cases.
    ASSERT_LT(bodies, decoded[0]);
    expect_listing_limits(
        first, second,
        {
            {bodies, both, 2, ""},
            {bodies, both - 1, 2,
             "Paged listing GET /v2/spot/bids stopped after 2 pages: their decoded models came to more than " +
                 std::to_string(both - 1) + " bytes together"},
            {bodies, decoded[0] - 1, 1,
             "Paged listing GET /v2/spot/bids stopped after 1 pages: their decoded models came to more than " +
                 std::to_string(decoded[0] - 1) + " bytes together"},
            // A page past both limits is stopped by its bodies, which are
            // counted first.
            {bodies - 1, both - 1, 2,
             "Paged listing GET /v2/spot/bids stopped after 2 pages: their bodies came to more than " +
                 std::to_string(bodies - 1) + " bytes together"},
        });
}

// The bid listing has a limit of its own for what its pages decoded to,
// reached long before its bodies' one: pages of some 3 KiB, each one bid
// with 1,025 empty instance names, whose list's buffer then holds room for
// 2,048 (some 64 KiB), stop it at the page that takes it past the limit,
// though no page comes near it. Without that limit the listing ends one
// page later. (Limits of 256 KiB stand in for the real ones, 1,024 times
// as large, as the pages do for pages of 3 MiB.)
TEST(ListBids, StopsWhereItsPagesDecodedToMoreThanItsLimit) {
    // Both limits are 256 << 10 = 262144 bytes.
    constexpr ListingLimits limits{.body_bytes = std::size_t{256} << 10, .decoded_bytes = std::size_t{256} << 10};
    auto page = [](const json& cursor) {
        json bid = bid_json("b1");
        bid["instances"] = json::array();
        // i runs from 0 through 1024, giving 1025 empty names.
        for (int i = 0; i <= 1024; ++i) bid["instances"].push_back("");
        return page_json({bid}, cursor).dump();
    };
    quorvan::json::DecodeBudget one_page;
    ASSERT_TRUE(quorvan::models::decode_get_bids_response(page("c1"), &one_page));
    // One page must decode to under a third of the limit, so at least three pages are needed to
    // pass it.
    ASSERT_LT(one_page.used, limits.decoded_bytes / 3);
    // The first page whose decoded total passes the limit. If one page used 70000 bytes, 262144 /
    // 70000 is 3, and the fourth page, at 280000 bytes, is the first over.
    const std::size_t stopping_page = limits.decoded_bytes / one_page.used + 1;
    json pages = json::object();
    // Builds stopping_page + 1 pages. Page n hands out cursor cn, and every page after the first
    // is keyed by the previous page's cursor. The last page's cursor is null, so without the limit
    // the listing would end there.
    for (std::size_t n = 1; n <= stopping_page + 1; ++n) {
        const json cursor = n <= stopping_page ? json("c" + std::to_string(n)) : json(nullptr);
        pages[n == 1 ? "" : "\"c" + std::to_string(n - 1) + "\""] = exact_body(page(cursor));
    }
    // All the bodies together stay under an eighth of the body limit, so only the decoded limit
    // can stop the listing.
    ASSERT_LT((stopping_page + 1) * page("c1").size(), limits.body_bytes / 8);
    StandInPlatform platform(json{{"routes", {paged("/v2/spot/bids", std::move(pages))}}});
    auto config = zelk_test::configuration(platform.url());
    auto bids = block_on(config, list_bids(config, std::nullopt, std::nullopt, std::nullopt, limits));
    ASSERT_FALSE(bids);
    // The message gives the limit in KiB, and the request count shows that no page past
    // stopping_page was fetched.
    EXPECT_EQ(bids.error().message(), "Paged listing GET /v2/spot/bids stopped after " + std::to_string(stopping_page) +
                                          " pages: their decoded models came to more than 256 KiB together");
    EXPECT_EQ(platform.targets().size(), stopping_page);
}

// One listing that pages, run to its end with the limits given: the
// number of items it gave, or its error.
using Listing = std::function<std::string(ListingLimits)>;

// Reduces a listing result to its item count or its error message, so listings of different item
// types compare as strings.
template <class Items>
std::string outcome(const Result<Items>& items) {
    return items ? std::to_string(items->size()) + " items" : items.error().message();
}

// Every listing that pages stops at the limits its caller gives it, the
// number of pages, their bodies and their decoded models each, and names
// the limit it reached in its error.
TEST(Listings, EachStopsAtTheLimitsItIsGiven) {
    // Two pages each for the bid and instance routes, the first page returning cursor c2.
    const std::string bids[2] = {page_json({bid_json("b1")}, "c2").dump(), page_json({bid_json("b2")}, nullptr).dump()};
    const std::string instances[2] = {page_json({zelk_test::instance_json("i1")}, "c2").dump(),
                                      page_json({zelk_test::instance_json("i2")}, nullptr).dump()};
    // Decoded totals of both pages, measured as the listings count them, so limits one byte lower
    // stop on the second page.
    std::size_t bids_decoded = 0;
    std::size_t instances_decoded = 0;
    for (int i = 0; i < 2; ++i) {
        quorvan::json::DecodeBudget bid_budget;
        ASSERT_TRUE(quorvan::models::decode_get_bids_response(bids[i], &bid_budget));
        bids_decoded += bid_budget.used;
        quorvan::json::DecodeBudget instance_budget;
        ASSERT_TRUE(quorvan::models::decode_get_instances_response(instances[i], &instance_budget));
        instances_decoded += instance_budget.used;
    }
    StandInPlatform platform(
        json{{"routes",
              {paged("/v2/spot/bids", {{"", exact_body(bids[0])}, {"\"c2\"", exact_body(bids[1])}}),
               paged("/v2/instances", {{"", exact_body(instances[0])}, {"\"c2\"", exact_body(instances[1])}})}}});
    auto config = zelk_test::configuration(platform.url());

    struct Case {
        std::string label;
        Listing listing;
        std::size_t bodies;
        std::size_t decoded;
    };
    // Two listings read the bid route and two the instance route; each label is the text its
    // listing names itself with in its messages.
    const Case listings[] = {
        {"GET /v2/spot/bids",
         [&config](ListingLimits limits) {
             return outcome(block_on(config, list_bids(config, std::nullopt, std::nullopt, std::nullopt, limits)));
         },
         bids[0].size() + bids[1].size(), bids_decoded},
        {"GET /v2/spot/bids?name=n",
         [&config](ListingLimits limits) { return outcome(block_on(config, find_bids_by_name(config, "n", limits))); },
         bids[0].size() + bids[1].size(), bids_decoded},
        {"GET /v2/instances?project=p1",
         [&config](ListingLimits limits) { return outcome(block_on(config, list_instances(config, "p1", limits))); },
         instances[0].size() + instances[1].size(), instances_decoded},
        {"GET /v2/instances?project=p1&bid_fid_in=b1",
         [&config](ListingLimits limits) {
             return outcome(block_on(config, list_bid_instances(config, "p1", "b1", limits)));
         },
         instances[0].size() + instances[1].size(), instances_decoded},
    };
    for (const auto& c : listings) {
        SCOPED_TRACE(c.label);
        const std::string stopped = "Paged listing " + c.label + " stopped after ";
        // Default limits let both pages through.
        EXPECT_EQ(c.listing({}), "2 items");
        // A page limit of 1 stops the listing because the first page still returns a cursor.
        EXPECT_EQ(c.listing({.pages = 1}), stopped + "1 pages: the platform kept sending a cursor for a further page");
        // One byte under the total of the bodies stops after the second page, since the last
        // page's body is counted too.
        EXPECT_EQ(c.listing({.body_bytes = c.bodies - 1}), stopped + "2 pages: their bodies came to more than " +
                                                               std::to_string(c.bodies - 1) + " bytes together");
        EXPECT_EQ(c.listing({.decoded_bytes = c.decoded - 1}), stopped +
                                                                   "2 pages: their decoded models came to more than " +
                                                                   std::to_string(c.decoded - 1) + " bytes together");
    }
}

// What the program passes when it gives no limits: the real ones, named
// in its messages in their own units.
TEST(Listings, TheProgramsLimitsAreTheRealOnes) {
    const ListingLimits limits;
    EXPECT_EQ(limits.pages, 10'000u);
    EXPECT_EQ(limits.body_bytes, std::size_t{256} << 20);
    EXPECT_EQ(limits.decoded_bytes, std::size_t{256} << 20);
    // The message helpers give whole MiB limits in MiB, as whole KiB limits appear in KiB above,
    // while other limits appear in bytes.
    EXPECT_EQ(page_limit_message("GET /v2/spot/bids", limits.pages),
              "Paged listing GET /v2/spot/bids stopped after 10000 pages: the platform kept sending a cursor for a "
              "further page");
    EXPECT_EQ(listing_size_message("GET /v2/spot/bids", 64, limits.body_bytes),
              "Paged listing GET /v2/spot/bids stopped after 64 pages: their bodies came to more than 256 MiB "
              "together");
    EXPECT_EQ(listing_decoded_size_message("GET /v2/spot/bids", 5, limits.decoded_bytes),
              "Paged listing GET /v2/spot/bids stopped after 5 pages: their decoded models came to more than 256 "
              "MiB together");
}

TEST(ListInstances, PairsEveryInstanceWithTheProjectText) {
    StandInPlatform platform(
        json{{"routes",
              {paged("/v2/instances",
                     {{"", ok(page_json(json::array({zelk_test::instance_json("i1", "other")}), "c2"))},
                      {"\"c2\"",
                       ok(page_json({zelk_test::instance_json("i2"), zelk_test::instance_json("i3")}, nullptr))}})}}});
    auto config = zelk_test::configuration(platform.url());
    // The & in the project is sent as %26 in the query.
    auto instances = block_on(config, list_instances(config, "p&1"));
    ASSERT_TRUE(instances) << instances.error().message();
    ASSERT_EQ(instances->size(), 3u);
    EXPECT_EQ((*instances)[0].instance.fid, "i1");
    EXPECT_EQ((*instances)[2].instance.fid, "i3");
    // The first instance is built with "other" as its second argument, yet every pair's project is
    // p&1, the text the listing was asked for.
    for (const auto& pi : *instances) EXPECT_EQ(pi.project, "p&1");
    EXPECT_EQ(platform.targets(), (std::vector<std::string>{"/v2/instances?project=p%261",
                                                            "/v2/instances?next_cursor=%22c2%22&project=p%261"}));

    // The bid fid's space is sent as +, and bid_fid_in comes after project.
    auto of_bid = block_on(config, list_bid_instances(config, "p1", "b 1"));
    ASSERT_TRUE(of_bid);
    EXPECT_EQ(of_bid->size(), 3u);
    EXPECT_EQ(platform.targets()[2], "/v2/instances?project=p1&bid_fid_in=b+1");
    EXPECT_EQ(platform.targets()[3], "/v2/instances?next_cursor=%22c2%22&project=p1&bid_fid_in=b+1");
}

TEST(SingleRequests, ClustersKeysAndCancellation) {
    StandInPlatform platform(
        json{{"routes",
              {route("GET", "/v2/kubernetes/clusters",
                     {ok(json::array({zelk_test::cluster_json("c2"), zelk_test::cluster_json("c1")}))}),
               route("GET", "/v2/kubernetes/clusters/clust_a+b%2Fc", {ok(zelk_test::cluster_json("clust_a b/c"))}),
               route("GET", "/v2/ssh-keys", {ok(json::array({zelk_test::ssh_key_json("k1")}))}),
               route("DELETE", "/v2/spot/bids/b1",
                     {{{"status", 200}, {"body", "<html>"}}, {{"status", 404}, {"body", "x"}}})}}});
    platform.expect_every_route_reached();
    auto config = zelk_test::configuration(platform.url());
    auto clusters = block_on(config, list_kubernetes_clusters(config, "p 1"));
    ASSERT_TRUE(clusters);
    ASSERT_EQ(clusters->size(), 2u);
    // Clusters keep the platform's order, c2 before c1.
    EXPECT_EQ((*clusters)[0].fid, "c2");
    // The fid's space goes out as + and its slash as %2F, keeping it one path segment.
    auto cluster = block_on(config, get_kubernetes_cluster(config, "clust_a b/c"));
    ASSERT_TRUE(cluster) << cluster.error().message();
    auto keys = block_on(config, list_ssh_keys(config, "p1"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 1u);
    // A 200 with a non-JSON body counts as a successful cancel; the second request gets a 404,
    // which is an error.
    EXPECT_TRUE(block_on(config, cancel_bid(config, "b1")));
    auto second = block_on(config, cancel_bid(config, "b1"));
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().message().starts_with("ResponseError(ResponseContent { status: 404, "));
    // The space in the project is sent as + in the query.
    EXPECT_EQ(platform.targets()[0], "/v2/kubernetes/clusters?project=p+1");
}

TEST(InstanceTypeMap, LaterRecordsWinAndKeysAreCaseSensitive) {
    auto type = [](std::string fid, std::string name) {
        quorvan::models::InstanceTypeModel t;
        t.fid = std::move(fid);
        t.name = std::move(name);
        return t;
    };
    auto a = type("it1", "first"), b = type("IT1", "upper"), c = type("it1", "second");
    // Records are keyed by fid: the later "it1" replaces the earlier one, and "IT1" stays
    // separate, giving two entries.
    auto map = map_instance_types({a, b, c});
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("it1").name, "second");
    EXPECT_EQ(map.at("IT1").name, "upper");
    EXPECT_TRUE(map_instance_types({}).empty());
}

// The instance list's fetches together: bids (slow pages), instance types,
// teammates.
TEST(BlockOnTogether, AFailingMemberEndsThemAllWhileOthersAreInFlight) {
    // The second bid page never answers, and teammates answers 503 with after_requests set to 4.
    // The failure therefore comes while that bid page is still outstanding.
    StandInPlatform platform(
        json{{"routes",
              {paged("/v2/spot/bids",
                     {{"", ok(page_json(json::array({bid_json("b1")}), "c2"))}, {"\"c2\"", {{"never", true}}}}),
               route("GET", "/v2/instance-types", {ok(json::array({zelk_test::instance_type_json("it1", "one")}))}),
               route("GET", "/v2/me/teammates", {{{"status", 503}, {"after_requests", 4}, {"body", "busy"}}})}}});
    auto config = zelk_test::configuration(platform.url());
    const auto start = std::chrono::steady_clock::now();
    auto together = block_on_together(config, list_bids(config, std::nullopt, std::nullopt, std::nullopt),
                                      list_instance_types(config), list_teammates(config));
    ASSERT_FALSE(together);
    EXPECT_EQ(together.error().message(),
              R"(ResponseError(ResponseContent { status: 503, content: "busy", entity: None }))");
    // Finishing within a minute shows that the unanswered page was not waited on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    // No transfer is left open on the client once the block has failed.
    EXPECT_EQ(config.http_client->transfers_in_flight(), 0u);
    EXPECT_EQ(platform.targets().size(), 4u);  // the second bid page was on its way

    // The same client serves the next block; results come in member order.
    auto pair = fetch_types_and_availability(config);
    ASSERT_FALSE(pair);  // availability has no route: 404
    EXPECT_TRUE(pair.error().message().starts_with("ResponseError(ResponseContent { status: 404"));
}

TEST(BlockOnTogether, PerProjectListingsTogether) {
    // p1's only response has after_requests set to 2, so it comes only after p2's request has
    // arrived; both listings must be in flight at once.
    StandInPlatform platform(json{
        {"routes",
         {{{"method", "GET"},
           {"path", "/v2/instances"},
           {"query", "project=p1"},
           {"responses",
            {{{"status", 200},
              {"after_requests", 2},
              {"json", page_json(json::array({zelk_test::instance_json("a")}))}}}}},
          {{"method", "GET"},
           {"path", "/v2/instances"},
           {"query", "project=p2"},
           {"responses", {{{"status", 200}, {"json", page_json(json::array({zelk_test::instance_json("b")}))}}}}}}}});
    platform.expect_every_route_reached();
    auto config = zelk_test::configuration(platform.url());
    std::vector<Operation<std::vector<ProjectInstance>>> listings;
    listings.push_back(list_instances(config, "p1"));
    listings.push_back(list_instances(config, "p2"));
    // Results come back in the order the operations were given, whatever order the platform
    // answered in.
    auto all = block_on_all(config, std::move(listings));
    ASSERT_TRUE(all) << all.error().message();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0][0].instance.fid, "a");
    EXPECT_EQ((*all)[1][0].project, "p2");
    // Two connections, one for each listing running side by side.
    EXPECT_EQ(platform.connections(), 2u);
}

}  // namespace
}  // namespace zelk::platform_access
