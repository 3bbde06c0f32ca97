// The `instance` command bodies run in process through a test context:
// output captured in memory, prompts answered from a script, the stand-in
// platform behind the environment. What a run prints, asks and sends,
// without a terminal.

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "commands/instance/delete.hpp"
#include "commands/instance/info.hpp"
#include "commands/instance/list.hpp"
#include "commands/instance/list_types.hpp"
#include "dispatch.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/outcome.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"

namespace zelk::commands::instance {
namespace {

using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;
using zelk_test::StandInPlatform;

// Starts from the shared bid fixture and changes only the status. Fid and name tell the bids
// apart, and status decides whether a listing offers them.
json bid(const std::string& fid, const std::string& name, const std::string& status = "Open") {
    json b = zelk_test::bid_json(fid, name);
    b["status"] = status;
    return b;
}

// One page holding exactly the given bids, sent as the response body.
json bids_page(json bids) { return json_response(zelk_test::page_json(std::move(bids))); }

// Targets of the DELETE requests in the order the platform received them. Comparing with an empty
// list proves nothing was cancelled.
std::vector<std::string> deletes(const StandInPlatform& platform) {
    std::vector<std::string> out;
    for (const auto& r : platform.requests()) {
        if (r["method"] == "DELETE") out.push_back(r["target"].get<std::string>());
    }
    return out;
}

// What the delete run prints before asking for confirmation, once beta has been picked: the fetch
// line and the picked bid's fields.
const std::string kBidBlock =
    "Fetching active bids...\n"
    "\nBid to delete:\n"
    "  Name:   beta\n"
    "  FID:    b2\n"
    "  Type:   it1\n"
    "  Status: Open\n"
    "  Instances: 0/1\n"
    "\n";

// A scripted answer list that runs out makes that prompt fail, as it would with no terminal. So
// each case stops at the picker, at the question or after the reply.
TEST(InstanceDeleteBody, PickedBidIsCancelledOnlyWhenConfirmed) {
    struct Case {
        const char* name;
        std::vector<zelk_test::ScriptedPrompter::Answer> answers;
        std::string out;
        std::vector<std::string> deleted;
        std::optional<std::string> error;
    };
    // Index 1 picks beta, because the terminated bid is dropped and alpha is asserted to come
    // first.
    const Case cases[] = {
        {"confirmed",
         {std::size_t{1}, true},
         kBidBlock + "Cancelling bid 'beta'...\nBid 'beta' cancelled successfully.\n",
         {"/v2/spot/bids/b2"},
         {}},
        {"declined", {std::size_t{1}, false}, kBidBlock + "Cancelled.\n", {}, {}},
        {"no terminal for the picker", {}, "Fetching active bids...\n", {}, "Failed to get user selection"},
        {"no terminal for the question", {std::size_t{1}}, kBidBlock, {}, "Failed to get confirmation"},
    };
    // A fresh platform and run per case keep recorded requests and prompts apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Terminated bids are not offered; the newest comes first.
        json gone = bid("b0", "gone", "Terminated");
        json alpha = bid("b1", "alpha");
        json beta = bid("b2", "beta");
        // This fixed time sorts beta after alpha in the newest-first picker, as the assertion on
        // item 0 requires.
        beta["created_at"] = "2023-01-02T03:04:05Z";
        StandInPlatform platform(json{{"routes",
                                       {route("GET", "/v2/spot/bids", bids_page({gone, alpha, beta})),
                                        route("DELETE", "/v2/spot/bids/b2", json{{"status", 204}, {"body", ""}})}}});
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        run.prompter.answers.assign(c.answers.begin(), c.answers.end());

        auto result = run_instance_delete(run.ctx, Delete{});
        zelk_test::expect_outcome(result, c.error);
        EXPECT_EQ(run.sink.text, c.out);
        EXPECT_EQ(deletes(platform), c.deleted);
        // Even the case with no answers records the picker question, so the first prompt always
        // exists.
        ASSERT_FALSE(run.prompter.asked.empty());
        EXPECT_EQ(run.prompter.asked[0].prompt, "Select bid to delete");
        ASSERT_EQ(run.prompter.asked[0].items.size(), 2u);
        EXPECT_NE(run.prompter.asked[0].items[0].find("alpha"), std::string::npos);
        // A second question exists only when the picker returned an index.
        if (run.prompter.asked.size() > 1) {
            EXPECT_EQ(run.prompter.asked[1].prompt, "Cancel bid 'beta'?");
        }
    }
}

// With all and yes set, there is no picker and no question, and every open bid is cancelled in
// listing order. The first cancellation fails with a 500 and the second succeeds. The run must
// keep going, count only successes in its summary and then fail with the tally.
TEST(InstanceDeleteBody, AFailedCancellationIsReportedOnStandardErrorAndTheOthersGoOn) {
    const json failed = {{"status", 500}, {"json", {{"detail", "cannot cancel"}}}};
    const json done = {{"status", 204}, {"body", ""}};
    StandInPlatform platform(
        json{{"routes",
              {route("GET", "/v2/spot/bids", bids_page({bid("b1", "alpha"), bid("b2", "beta")})),
               route("DELETE", "/v2/spot/bids/b1", failed), route("DELETE", "/v2/spot/bids/b2", done)}}});
    // Fails the test unless both DELETE routes are used, proving the failure of b1 did not stop
    // b2.
    platform.expect_every_route_reached();
    zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});

    Delete args;
    args.all = true;
    args.yes = true;
    auto result = run_instance_delete(run.ctx, args);
    ASSERT_FALSE(result);
    // The tally counts failures out of all bids tried: 1 failed of 2.
    EXPECT_EQ(result.error().message(), "Failed to cancel 1 of 2 bid(s)");
    // "Cancelling 'alpha'" is printed before its failure, but no "Cancelled" line follows it, and
    // the summary counts only beta.
    EXPECT_EQ(run.sink.text,
              "Fetching active bids...\n\nActive bids to cancel:\n"
              "  - alpha (it1, Open, 0/1)\n  - beta (it1, Open, 0/1)\n\n"
              "Cancelling 'alpha'...\nCancelling 'beta'...\n  Cancelled 'beta'\n\nDone. Cancelled 1 bid(s).\n");
    // The failure detail goes to standard error, not into the standard output checked above.
    EXPECT_EQ(run.err_sink.text,
              "  Failed to cancel 'alpha': ResponseError(ResponseContent { status: 500, content: "
              "\"{\\\"detail\\\":\\\"cannot cancel\\\"}\", entity: Some(UnknownValue(Object {\"detail\": "
              "String(\"cannot cancel\")})) })\n");
    EXPECT_EQ(deletes(platform), (std::vector<std::string>{"/v2/spot/bids/b1", "/v2/spot/bids/b2"}));
}

// The sink takes 100 bytes and then behaves like a reader that has gone away. The run must end
// with code 141 and no error, and the listing must not finish normally.
TEST(InstanceListBody, AReaderThatLeavesEndsTheListingQuietly) {
    json bids = json::array();
    // 200 bids make the listing's output far longer than the 100 bytes allowed.
    for (int i = 0; i < 200; ++i) bids.push_back(bid("b" + std::to_string(i), "run-" + std::to_string(i)));
    StandInPlatform platform(json{{"routes",
                                   {route("GET", "/v2/spot/bids", bids_page(bids)),
                                    route("GET", "/v2/instance-types", json_response(json::array())),
                                    route("GET", "/v2/me/teammates", json_response(json::array()))}}});
    zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
    run.sink.close_after = 100;

    auto ended = end_run(run.out, [&]() -> Result<std::int32_t> {
        auto listed = run_instance_list(run.ctx, List{});
        // Passes a failed listing through to end_run, which decides how a run that lost its reader
        // ends.
        if (!listed) return tl::unexpected(std::move(listed.error()));
        // Reached only if the listing succeeded after the sink had closed.
        ADD_FAILURE() << "the listing went on after its reader left";
        return 0;
    });
    ASSERT_TRUE(ended) << ended.error().message();
    EXPECT_EQ(*ended, 141);
    // Exactly the bytes accepted before the close are kept.
    EXPECT_EQ(run.sink.text.size(), 100u);
    EXPECT_TRUE(run.sink.text.starts_with("Fetching bids...\n")) << run.sink.text;
}

// Availability is filtered to the asked region, joined to instance types by fid and sorted by type
// name. For r2, a1 and a3 remain, a4 is dropped because type "gone" is not listed, and a2 is in
// r1. gpu.1x therefore comes before gpu.8x, though it8 is listed first.
TEST(InstanceListTypesBody, TypesOfTheRegionPairedWithTheirNamesInOrder) {
    // Listed out of name order, with a type of another region and one the
    // platform does not list (its availability is left out).
    json availability = json::array();
    // Each tuple is an availability fid, its instance type fid, its region and its last price.
    for (const auto& [fid, type, region, price] : {std::tuple{"a1", "it8", "r2", "$9.50"},
                                                   {"a2", "it1", "r1", "$1.25"},
                                                   {"a3", "it1", "r2", "$1.00"},
                                                   {"a4", "gone", "r2", "$0.10"}}) {
        json entry = zelk_test::auction_json(fid);
        entry["instance_type"] = type;
        entry["region"] = region;
        entry["last_instance_price"] = price;
        availability.push_back(std::move(entry));
    }
    // Only it8 and it1 are known types, which is what drops the entry for "gone".
    const json types = {zelk_test::instance_type_json("it8", "gpu.8x"), zelk_test::instance_type_json("it1", "gpu.1x")};
    const json scenario = {{"routes",
                            {route("GET", "/v2/instance-types", json_response(types)),
                             route("GET", "/v2/spot/availability", json_response(availability))}}};
    struct Case {
        const char* name;
        std::optional<std::string> region;
        std::string out;
    };
    // The spot price gains "/hr" ($1.00 becomes $1.00/hr). A region with no types prints a notice
    // and still succeeds.
    const Case cases[] = {
        {"one region", "r2",
         "Fetching instance types...\n"
         "╭────────┬─────┬───────┬────────┬──────────┬────────────┬───────────╮\n"
         "│ Name   │ FID │ GPUs  │ Region │ Capacity │ Spot Price │ Win Price │\n"
         "├────────┼─────┼───────┼────────┼──────────┼────────────┼───────────┤\n"
         "│ gpu.1x │ it1 │ 1x G1 │ r2     │ 3        │ $1.00/hr   │ -         │\n"
         "│ gpu.8x │ it8 │ 1x G1 │ r2     │ 3        │ $9.50/hr   │ -         │\n"
         "╰────────┴─────┴───────┴────────┴──────────┴────────────┴───────────╯\n"
         "\nTotal: 2 entries\n"},
        {"a region without types", "zz", "Fetching instance types...\nNo instance types available in region 'zz'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPlatform platform(scenario);
        // Both routes are fetched even for a region with no match.
        platform.expect_every_route_reached();
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        auto result = run_instance_list_types(run.ctx, ListTypes{c.region, false, false});
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(run.sink.text, c.out);
    }
}

// With no name given, the picker offers every bid, and answer 0 picks gpu-run. The details show
// only the bid's own instances: i9 is returned by the platform but dropped. The rest keep the
// response's order, i2 before i1. An age of 53 h 30 min prints as "2d 5h ago", with minutes left
// out.
TEST(InstanceInfoBody, PickedBidWithItsOwnInstances) {
    json old = bid("b1", "old-run", "Terminated");
    json current = bid("b2", "gpu-run", "Allocated");
    // Set relative to the present, so the printed age does not depend on when the test runs.
    current["created_at"] = zelk_test::created_ago(std::chrono::hours(53) + std::chrono::minutes(30));
    current["instances"] = {"i1", "i2"};
    current["instance_quantity"] = 2;
    current["limit_price"] = "$3.50";
    json first = zelk_test::instance_json("i1");
    first["ssh_destination"] = "10.0.0.1";
    json second = zelk_test::instance_json("i2");
    second["status"] = "STATUS_STARTING";
    const json other = zelk_test::instance_json("i9");  // of the project, not of the bid
    // A bid lookup with query name=nope gets an empty page, so the named case finds nothing.
    json unnamed = route("GET", "/v2/spot/bids", bids_page(json::array()));
    unnamed["query"] = "name=nope";
    const json scenario = {
        {"routes",
         {unnamed, route("GET", "/v2/spot/bids", bids_page({old, current})),
          route("GET", "/v2/instances", json_response(zelk_test::page_json({other, second, first})))}}};
    struct Case {
        const char* name;
        std::optional<std::string> bid_name;
        std::string out;
        std::optional<std::string> error;
    };
    // The picked case shows the status in green, "/hr" on the limit price, and an SSH column that
    // joins the user "ubuntu" with the destination. An instance without a destination gets "-".
    const Case cases[] = {
        {"picked",
         std::nullopt,
         "Fetching bids...\n"
         "\nBid: gpu-run\n"
         "========================================\n"
         "FID:            b2\n"
         "Project:        p1\n"
         "Status:         \x1b[32mAllocated\x1b[0m\n"
         "Instance Type:  it1\n"
         "Region:         r1\n"
         "Max Price:      $3.50/hr\n"
         "Instances:      2/2\n"
         "Created:        " +
             current["created_at"].get<std::string>() +
             " (2d 5h ago)\n"
             "Created By:     u1\n"
             "\nInstances:\n"
             "╭───┬─────────┬────────────────┬─────────────────┬────────────╮\n"
             "│ # │ Name    │ Status         │ SSH             │ Private IP │\n"
             "├───┼─────────┼────────────────┼─────────────────┼────────────┤\n"
             "│ 0 │ inst-i2 │ StatusStarting │ -               │ -          │\n"
             "│ 1 │ inst-i1 │ StatusRunning  │ ubuntu@10.0.0.1 │ -          │\n"
             "╰───┴─────────┴────────────────┴─────────────────┴────────────╯\n"
             "\n",
         {}},
        {"a text that is neither a bid's name nor its FID", "nope", "Looking for bid 'nope'...\n",
         "Bid 'nope' not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPlatform platform(scenario);
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        // Used only by the picker case; the named case never asks.
        run.prompter.answers.push_back(std::size_t{0});
        auto result = run_instance_info(run.ctx, Info{c.bid_name, false});
        // Checks success, or failure with the case's message.
        zelk_test::expect_outcome(result, c.error);
        EXPECT_EQ(run.sink.text, c.out);
        if (!c.bid_name) {
            // Terminated bids are offered too, the newest first.
            ASSERT_EQ(run.prompter.asked.size(), 1u);
            EXPECT_EQ(run.prompter.asked[0].prompt, "Select bid to view");
            ASSERT_EQ(run.prompter.asked[0].items.size(), 2u);
            // The terminated bid is offered second, so it is older than gpu-run in the
            // newest-first order.
            EXPECT_NE(run.prompter.asked[0].items[1].find("old-run"), std::string::npos);
        }
    }
}

// A platform that takes the connections and never answers: the listing
// ends with the time-out's transport error instead of waiting for ever.
TEST(InstanceListBody, APlatformThatNeverAnswersEndsTheRunWithATimeOut) {
    zelk_test::SilentListener silent;
    // The API address is the silent listener. A one-second stall limit keeps the test short and is
    // the "1 s" the message must mention.
    zelk_test::TestRun run({.env = {"QUORVAN_API_KEY=test-key", "QUORVAN_API_URL=http://" + silent.authority()},
                            .http_limits = quorvan::http::HttpClientLimits{.stall_timeout = std::chrono::seconds(1)}});
    auto listed = run_instance_list(run.ctx, List{});
    ASSERT_FALSE(listed);
    // The requests in flight together all stall alike; whichever ends first is reported.
    const std::string& message = listed.error().message();
    // The URL is checked only up to "/v2/", since any of the stalled requests may be the one
    // reported.
    EXPECT_TRUE(message.starts_with("Transport(TransportError { kind: Request, url: Some(\"http://" +
                                    silent.authority() + "/v2/"))
        << message;
    EXPECT_TRUE(message.ends_with("cause: \"response time-out: " + silent.authority() +
                                  " sent less than a byte a second for 1 s\" })"))
        << message;
    // Nothing but the fetch line is printed before the failure.
    EXPECT_EQ(run.sink.text, "Fetching bids...\n");
}

}  // namespace
}  // namespace zelk::commands::instance
