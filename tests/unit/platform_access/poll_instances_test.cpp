/*
 * Drives poll_instances_until_running against a StandInPlatform with a FakeTime clock. Each cycle
 * fetches bid b1, then the instances of project p1 under that bid, and redraws one progress line
 * as elapsed time, status and ready/expected counts. Polling ends Running once the bid is
 * Allocated and enough instances have a non-empty ssh_destination, and BidTerminated on
 * Terminated. It fails at once when a request fails, and after ten minutes otherwise. FakeTime
 * moves the clock only when the loop sleeps, by the amount it was built with, so the printed times
 * are fixed.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_access/poll_instances.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/test_configuration.hpp"

namespace zelk::platform_access {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using std::chrono::steady_clock;
using zelk_test::FakeTime;
using zelk_test::StandInPlatform;

const std::string instances_path = "/v2/instances";
// The route for instances is given this query, so each poll must filter by project p1 and bid b1.
const std::string instances_query = "project=p1&bid_fid_in=b1";

json ok(json body) { return zelk_test::json_response(std::move(body)); }

// The default quantity of 2 is the expected count when the caller passes none.
json bid(const std::string& status, int quantity = 2) {
    json b = zelk_test::bid_json("b1", "train");
    b["status"] = status;
    b["instance_quantity"] = quantity;
    return b;
}

// The destination is JSON so cases can try a host, "" and null; both "" and null count as
// provisioning, not ready.
json instance(const std::string& fid, json destination) {
    json i = zelk_test::instance_json(fid);
    i["ssh_destination"] = std::move(destination);
    return i;
}

json page(json instances) { return ok(zelk_test::page_json(std::move(instances))); }

// Each route gives its responses in turn, the bid route at /v2/spot/bids/b1.
json scenario(json bids, json pages) {
    return {
        {"routes",
         {{{"method", "GET"}, {"path", "/v2/spot/bids/b1"}, {"responses", std::move(bids)}},
          {{"method", "GET"}, {"path", instances_path}, {"query", instances_query}, {"responses", std::move(pages)}}}}};
}

struct Outcome {
    Result<InstancePollOutcome> result;
    std::string out;
};

// The poll runs with an empty environment and the fake clock; the bid is b1 and the name "train"
// appears in the closing hint.
Outcome run_poll(const StandInPlatform& platform, FakeTime& time, std::optional<std::int32_t> expected) {
    auto config = zelk_test::configuration(platform.url());
    zelk_test::TestRun run({.env = {}, .clock = time.clock()});
    auto result = poll_instances_until_running(run.ctx, config, "b1", "train", expected);
    return {std::move(result), run.sink.text};
}

const std::string opening = "Waiting for instance(s) to start... (press Ctrl+C to cancel)\n";

TEST(PollInstancesUntilRunning, PollsUntilAllocatedWithEnoughDestinations) {
    StandInPlatform platform(
        scenario({ok(bid("Open")), ok(bid("Allocated")), ok(bid("Allocated")), ok(bid("Allocated"))},
                 {page(json::array()), page({instance("i1", "h1"), instance("i2", "")}),
                  page({instance("i1", "h1"), instance("i2", "h2"), instance("i3", nullptr)})}));
    platform.expect_every_route_reached();
    // Each sleep moves the clock 65 s, so the frames read 00:00, 01:05 and 02:10 while each
    // requested sleep is 2 s.
    FakeTime time(seconds(65));
    auto [result, out] = run_poll(platform, time, std::nullopt);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, InstancePollOutcome::Running);
    // The bid's own quantity (2) is expected; more ready than expected ends it too.
    EXPECT_EQ(out, opening +
                       "\r\x1b[K⠋ [00:00] Open | Instances: 0/2"
                       "\r\x1b[K⠙ [01:05] Allocated | Instances: 1/2 (1 provisioning)"
                       "\r\x1b[K⠹ [02:10] Allocated | Instances: 2/2 (1 provisioning)"
                       "\n\nAll 2 instance(s) are now running!\nUse 'zelk ssh train' to connect.\n");
    // Two sleeps for three cycles: the last cycle ends the loop without sleeping.
    EXPECT_EQ(time.sleeps, (std::vector<steady_clock::duration>{seconds(2), seconds(2)}));
    const std::vector<std::string> expected_targets = {"/v2/spot/bids/b1", instances_path + "?" + instances_query,
                                                       "/v2/spot/bids/b1", instances_path + "?" + instances_query,
                                                       "/v2/spot/bids/b1", instances_path + "?" + instances_query};
    // Every cycle fetches the bid first and then the instances.
    EXPECT_EQ(platform.targets(), expected_targets);
}

TEST(PollInstancesUntilRunning, ExpectedCountAndStatusDecideTheEnd) {
    struct Case {
        const char* id;
        json bid;
        json instances;
        std::optional<std::int32_t> expected;
        std::string out;                             // after the opening line
        std::optional<InstancePollOutcome> outcome;  // none: still polling after the first poll
    };
    // "nothing expected": 0 overrides the bid's 5 and 0 ready meets it. "the caller's count wins":
    // the bid says 1 but 3 are expected, so 1/3 goes on. "ready but still open": 2/2 is not enough
    // while the status is Open.
    const std::vector<Case> cases = {
        {"nothing expected", bid("Allocated", 5), json::array(), 0,
         "\r\x1b[K⠋ [00:00] Allocated | Instances: 0/0\n\nAll 0 instance(s) are now running!\n"
         "Use 'zelk ssh train' to connect.\n",
         InstancePollOutcome::Running},
        {"the caller's count wins", bid("Allocated", 1), json::array({instance("i1", "h1")}), 3,
         "\r\x1b[K⠋ [00:00] Allocated | Instances: 1/3", std::nullopt},
        {"ready but still open", bid("Open"), json::array({instance("i1", "h1"), instance("i2", "h2")}), std::nullopt,
         "\r\x1b[K⠋ [00:00] Open | Instances: 2/2", std::nullopt},
        // A negative count is below any number of ready instances.
        {"negative count", bid("Allocated", 5), json::array({instance("i1", "")}), -1,
         "\r\x1b[K⠋ [00:00] Allocated | Instances: 0/-1 (1 provisioning)\n\nAll 0 instance(s) are now running!\n"
         "Use 'zelk ssh train' to connect.\n",
         InstancePollOutcome::Running},
        {"terminated", bid("Terminated"), json::array({instance("i1", "")}), std::nullopt,
         "\r\x1b[K⠋ [00:00] Terminated | Instances: 0/2 (1 provisioning)\n", InstancePollOutcome::BidTerminated},
    };
    for (const auto& c : cases) {
        // A second poll that fails shows where a case would have gone on.
        StandInPlatform platform(scenario({ok(c.bid), {{"status", 503}, {"body", "busy"}}}, {page(c.instances)}));
        // One sleep of fake time, so a case that goes on reaches the failing second poll.
        FakeTime time(seconds(2));
        auto [result, out] = run_poll(platform, time, c.expected);
        // Checked for every case first, so the first frame is compared even when the result is not
        // what the case expects.
        EXPECT_TRUE(out.starts_with(opening + c.out)) << c.id << ": " << out;
        if (c.outcome) {
            ASSERT_TRUE(result) << c.id;
            EXPECT_EQ(*result, *c.outcome) << c.id;
            EXPECT_EQ(out, opening + c.out) << c.id;
        } else {
            ASSERT_FALSE(result) << c.id;
            // The error text is the client's rendering of the failed response, with its status and
            // body.
            EXPECT_EQ(result.error().message(),
                      "ResponseError(ResponseContent { status: 503, content: \"busy\", entity: None })")
                << c.id;
            // A failed poll ends the polling at once, without a line break.
            EXPECT_EQ(out, opening + c.out) << c.id;
        }
    }
}

TEST(PollInstancesUntilRunning, GivesUpAfterTenMinutes) {
    // Every poll sees an Open bid with no instances, and the single answers serve all seven polls.
    StandInPlatform platform(scenario({ok(bid("Open"))}, {page(json::array())}));
    // Time moves only inside the injected sleep, 100 s at a time, so the
    // polls, frames and elapsed texts are the same on every run however
    // long the requests take.
    FakeTime time(seconds(100));
    auto [result, out] = run_poll(platform, time, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Timeout waiting for instances to start (10 minutes)");
    // Polls at 0, 100, ... 600 seconds (600 is not past the limit), one
    // frame each; the one due at 700 is not made.
    EXPECT_EQ(out, opening +
                       "\r\x1b[K⠋ [00:00] Open | Instances: 0/2"
                       "\r\x1b[K⠙ [01:40] Open | Instances: 0/2"
                       "\r\x1b[K⠹ [03:20] Open | Instances: 0/2"
                       "\r\x1b[K⠸ [05:00] Open | Instances: 0/2"
                       "\r\x1b[K⠼ [06:40] Open | Instances: 0/2"
                       "\r\x1b[K⠴ [08:20] Open | Instances: 0/2"
                       "\r\x1b[K⠦ [10:00] Open | Instances: 0/2"
                       "\n");
    // Seven sleeps, one after each poll including the one at 600 s; the check at 700 s then stops
    // the loop.
    EXPECT_EQ(time.sleeps, std::vector<steady_clock::duration>(7, seconds(2)));
    // Seven cycles of two requests each.
    EXPECT_EQ(platform.targets().size(), 14u);
}

}  // namespace
}  // namespace zelk::platform_access
