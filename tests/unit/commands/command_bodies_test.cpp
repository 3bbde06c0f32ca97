// Command bodies run in process through a test context: output captured in
// memory, prompts answered from a script, the stand-in platform behind the
// environment. What a run prints, asks and sends, without a terminal.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apis/model_fixtures.hpp"
#include "commands/instance/delete.hpp"
#include "commands/instance/list.hpp"
#include "dispatch.hpp"
#include "http/stand_in_platform.hpp"
#include "support/run_context.hpp"

namespace zelk::commands::instance {
namespace {

using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;
using zelk_test::StandInPlatform;

// Copies the shared bid fixture and overwrites only its status, so one listing can mix open and
// terminated bids that differ just in fid and name.
json bid(const std::string& fid, const std::string& name, const std::string& status = "Open") {
    json b = zelk_test::bid_json(fid, name);
    b["status"] = status;
    return b;
}

// Wraps the bids in one page and then in a response, so a route answers a bid listing with exactly
// these bids.
json bids_page(json bids) { return json_response(zelk_test::page_json(std::move(bids))); }

// Gathers the target of each DELETE the platform recorded, in the order sent; an empty result
// shows that nothing was cancelled.
std::vector<std::string> deletes(const StandInPlatform& platform) {
    std::vector<std::string> out;
    for (const auto& r : platform.requests()) {
        if (r["method"] == "DELETE") out.push_back(r["target"].get<std::string>());
    }
    return out;
}

// Output up to the confirmation question once the picker has chosen beta: the fetch line, then the
// chosen bid's details. Type and instance counts are not set in this file.
const std::string kBidBlock =
    "Fetching active bids...\n"
    "\nBid to delete:\n"
    "  Name:   beta\n"
    "  FID:    b2\n"
    "  Type:   it1\n"
    "  Status: Open\n"
    "  Instances: 0/1\n"
    "\n";

// Answers are used in order: a picker index, then a yes/no reply. A script that runs out acts as a
// run with no terminal, so that prompt fails with the case's error and nothing further is printed.
TEST(InstanceDeleteBody, PickedBidIsCancelledOnlyWhenConfirmed) {
    // The expected error is empty for a run that must succeed; otherwise it is the exact message
    // the run must fail with.
    struct Case {
        const char* name;
        std::vector<zelk_test::ScriptedPrompter::Answer> answers;
        std::string out;
        std::vector<std::string> deleted;
        std::optional<std::string> error;
    };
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
    // Each case builds its own platform and run, so recorded requests and prompts never carry over
    // from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Terminated bids are not offered; the newest comes first.
        json gone = bid("b0", "gone", "Terminated");
        json alpha = bid("b1", "alpha");
        json beta = bid("b2", "beta");
        // The test asserts alpha is listed first, so beta's fixed time sorts after alpha's, and
        // picker index 1 selects beta.
        beta["created_at"] = "2023-01-02T03:04:05Z";
        // Only b2 can be cancelled; a 204 with an empty body stands for a successful cancellation.
        StandInPlatform platform(json{{"routes",
                                       {route("GET", "/v2/spot/bids", bids_page({gone, alpha, beta})),
                                        route("DELETE", "/v2/spot/bids/b2", json{{"status", 204}, {"body", ""}})}}});
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        run.prompter.answers.assign(c.answers.begin(), c.answers.end());

        auto result = run_instance_delete(run.ctx, cli::instance::Delete{});
        if (c.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), *c.error);
        } else {
            ASSERT_TRUE(result) << result.error().message();
        }
        EXPECT_EQ(run.sink.text, c.out);
        EXPECT_EQ(deletes(platform), c.deleted);
        // Every case gets as far as the picker, even with no answers scripted, so its question is
        // always recorded.
        ASSERT_FALSE(run.prompter.asked.empty());
        EXPECT_EQ(run.prompter.asked[0].prompt, "Select bid to delete");
        // Two items rather than three, because the terminated bid is dropped.
        ASSERT_EQ(run.prompter.asked[0].items.size(), 2u);
        EXPECT_NE(run.prompter.asked[0].items[0].find("alpha"), std::string::npos);
        // The confirmation is only asked once the picker has returned.
        if (run.prompter.asked.size() > 1) {
            EXPECT_EQ(run.prompter.asked[1].prompt, "Cancel bid 'beta'?");
        }
    }
}

// The sink keeps 100 bytes and then acts like a reader that has gone away. end_run must turn that
// into exit code 141 without the listing running to its end.
TEST(InstanceListBody, AReaderThatLeavesEndsTheListingQuietly) {
    json bids = json::array();
    // 200 bids make the listing far longer than the 100 bytes the sink takes.
    for (int i = 0; i < 200; ++i) bids.push_back(bid("b" + std::to_string(i), "run-" + std::to_string(i)));
    // The listing also fetches instance types and teammates; empty arrays are enough here.
    StandInPlatform platform(json{{"routes",
                                   {route("GET", "/v2/spot/bids", bids_page(bids)),
                                    route("GET", "/v2/instance-types", json_response(json::array())),
                                    route("GET", "/v2/me/teammates", json_response(json::array()))}}});
    zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
    run.sink.close_after = 100;

    auto ended = end_run(run.out, [&]() -> Result<std::int32_t> {
        auto listed = run_instance_list(run.ctx, cli::instance::List{});
        if (!listed) return tl::unexpected(std::move(listed.error()));
        // Reached only if the listing reports success after its reader left.
        ADD_FAILURE() << "the listing went on after its reader left";
        return 0;
    });
    ASSERT_TRUE(ended) << ended.error().message();
    EXPECT_EQ(*ended, 141);
    // Exactly the bytes written before the close are kept.
    EXPECT_EQ(run.sink.text.size(), 100u);
    EXPECT_TRUE(run.sink.text.starts_with("Fetching bids...\n")) << run.sink.text;
}

// A platform that takes the connections and never answers: the listing
// ends with the time-out's transport error instead of waiting for ever.
TEST(InstanceListBody, APlatformThatNeverAnswersEndsTheRunWithATimeOut) {
    zelk_test::SilentListener silent;
    // A one-second stall limit keeps the test short, and it is the "1 s" the error message must
    // name.
    zelk_test::TestRun run({.env = {"QUORVAN_API_KEY=test-key", "QUORVAN_API_URL=http://" + silent.authority()},
                            .http_limits = quorvan::http::HttpClientLimits{.stall_timeout = std::chrono::seconds(1)}});
    auto listed = run_instance_list(run.ctx, cli::instance::List{});
    ASSERT_FALSE(listed);
    // The joined requests all wait alike; whichever ends first is reported.
    const std::string& message = listed.error().message();
    // The prefix stops at "/v2/" because it is not known which of the stalled requests fails
    // first.
    EXPECT_TRUE(message.starts_with("Transport(TransportError { kind: Request, url: Some(\"http://" +
                                    silent.authority() + "/v2/"))
        << message;
    EXPECT_TRUE(message.ends_with("cause: \"response time-out: " + silent.authority() +
                                  " sent less than a byte a second for 1 s\" })"))
        << message;
    // Only the fetch line is printed before the failure.
    EXPECT_EQ(run.sink.text, "Fetching bids...\n");
}

}  // namespace
}  // namespace zelk::commands::instance
