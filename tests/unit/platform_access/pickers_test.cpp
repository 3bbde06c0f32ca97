// The project and bid pickers against the stand-in platform: the
// exact-match rules, the messages, the order of instances, the picker in a
// real pseudo-terminal and its failure without one.

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform_access/configuration.hpp"
#include "platform_access/pickers.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/pty_child.hpp"
#include "test_support/real_streams.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"

namespace {

using nlohmann::json;
using zelk::platform_access::ApiConfiguration;
using zelk_test::json_response;
using zelk_test::page_json;
using zelk_test::project_json;
using zelk_test::route;
using zelk_test::StandInPlatform;

using zelk_test::configuration_of;
using zelk_test::real_run;
using zelk_test::without_terminal;

// Folds a zelk::Result into one string, show(value) or "error: " plus the message, so one
// EXPECT_EQ can compare both successes and failures in the tables.
template <class T, class Show>
std::string outcome_of(const zelk::Result<T>& result, Show show) {
    return result ? show(*result) : "error: " + result.error().message();
}

// The fields the pickers show and the requests read; the rest as the shared fixture has it.
json bid(const std::string& fid, const std::string& name, const std::string& project, json region) {
    json model = zelk_test::bid_json(fid, name);
    model["project"] = project;
    // The region is taken as JSON so a case can pass null; the terminal picker then shows it as
    // "unknown".
    model["region"] = std::move(region);
    model["status"] = "Open";
    return model;
}

json instance(const std::string& fid, const std::string& name) {
    // Every instance belongs to project proj_1.
    json model = zelk_test::instance_json(fid, "proj_1");
    model["name"] = name;
    return model;
}

std::string project_text(const quorvan::models::ProjectModel& p) { return p.name + " " + p.fid; }

std::string pick_project(zelk::context::Context& ctx, const ApiConfiguration& config,
                         const std::optional<std::string>& text) {
    // Runs select_project through block_on with the same configuration and renders the outcome as
    // "name fid".
    return outcome_of(zelk::platform_access::block_on(config, zelk::platform_access::select_project(ctx, config, text)),
                      project_text);
}

std::string bid_text(const zelk::platform_access::BidWithInstances& found) {
    // Instance names each end with a space, then come the bid FID and its project, e.g. "node-1
    // node-2 node-2 node-10 bid_1 proj_1".
    std::string names;
    for (const auto& i : found.instances) names += i.name + " ";
    return fmt::format("{}{} {}", names, found.bid.fid, found.project);
}

std::string pick_train(zelk::context::Context& ctx, const ApiConfiguration& config) {
    // Always looks for the bid named "train".
    return outcome_of(
        zelk::platform_access::block_on(config, zelk::platform_access::select_bid_with_instances(ctx, config, "train")),
        bid_text);
}

// What `pick` printed against the platform with no terminal to draw on, and
// how it ended.
template <class Pick>
std::pair<std::string, std::string> pick_without_terminal(const StandInPlatform& platform, Pick pick) {
    // A new run for each call, against the one platform, so that platform's request log keeps
    // growing from call to call.
    zelk_test::TestRun run(real_run(platform));
    const auto config = configuration_of(run.ctx);
    // The pair holds what the pick printed and the string it returned.
    return without_terminal([&] { return pick(run.ctx, config); });
}

struct ProjectCase {
    const char* name;
    json projects;
    // With no text the project must be chosen from the list, which needs a terminal unless there
    // is only one project.
    std::optional<std::string> text;
    std::string outcome;
};

TEST(SelectProject, MatchesNameOrFidExactlyAndPicksOnlyWhenAsked) {
    // In crossed, p_1 is named "p_2", so the text "p_2" matches p_1 by name and p_2 by FID at once
    // and is reported as ambiguous.
    const json two_same = json::array({project_json("p_1", "alpha"), project_json("p_2", "alpha")});
    const json crossed = json::array({project_json("p_1", "p_2"), project_json("p_2", "beta")});
    const ProjectCase cases[] = {
        {"no projects, with a text", json::array(), "alpha", "error: No projects found for this account"},
        {"no projects", json::array(), std::nullopt, "error: No projects found for this account"},
        {"by name", crossed, "beta", "beta p_2"},
        {"by FID", two_same, "p_2", "alpha p_2"},
        {"one's name is another's FID", crossed, "p_2",
         "error: Multiple projects match 'p_2', use FID to disambiguate"},
        {"two of one name", two_same, "alpha", "error: Multiple projects match 'alpha', use FID to disambiguate"},
        {"letter case counts", two_same, "Alpha", "error: Project 'Alpha' not found"},
        {"the only project", json::array({project_json("p_9", "solo")}), std::nullopt, "solo p_9"},
        {"several, no terminal", crossed, std::nullopt, "error: Failed to get user selection"},
    };
    // One stand-in answers each case's one request in turn.
    json answers = json::array();
    // The route's answers are given in case order, and each case makes exactly one request, so
    // case i reads answer i.
    for (const auto& c : cases) answers.push_back(json_response(c.projects));
    StandInPlatform platform(json{{"routes", json::array({route("GET", "/v2/projects", std::move(answers))})}});
    std::size_t requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [printed, outcome] =
            pick_without_terminal(platform, [&](zelk::context::Context& ctx, const ApiConfiguration& config) {
                return pick_project(ctx, config, c.text);
            });
        EXPECT_EQ(outcome, c.outcome);
        // select_project prints nothing in any of these cases, errors included.
        EXPECT_EQ(printed, "");
        // Each case must add exactly one request; otherwise the answers would fall out of step
        // with the cases, so the loop stops at once.
        ASSERT_EQ(platform.targets().size(), ++requests);
    }
}

json bids_route(json bids) {
    // A single page of bids, with no further cursor.
    return route("GET", "/v2/spot/bids", json::array({json_response(page_json(std::move(bids)))}));
}

TEST(SelectBidWithInstances, GathersEveryPageAndSortsNaturally) {
    // The pages are keyed by the cursor sent: "" for the first request, which has none, and the
    // JSON string "c2" for the second, which goes out URL-encoded as %22c2%22.
    json pages = {
        {"", json_response(page_json(json::array({instance("i1", "node-10"), instance("i2", "node-2")}), "c2"))},
        {"\"c2\"", json_response(page_json(json::array({instance("i3", "node-1"), instance("i4", "node-2")})))}};
    json scenario = {{"routes", json::array({bids_route(json::array({bid("bid_1", "train", "proj_1", "zone-a")})),
                                             {{"method", "GET"}, {"path", "/v2/instances"}, {"pages", pages}}})}};
    StandInPlatform platform(scenario);
    const auto [printed, outcome] = pick_without_terminal(platform, pick_train);
    // Equal names keep the platform's order: i2 before i4.
    EXPECT_EQ(outcome, "node-1 node-2 node-2 node-10 bid_1 proj_1");
    EXPECT_EQ(printed,
              "Looking for bid 'train'...\n"
              "Found bid 'train' (FID: bid_1) in project 'proj_1'\n"
              "Fetching instances for this bid...\n"
              "Found 4 instance(s) for bid 'train'\n");
    const auto targets = platform.targets();
    // One bid search and two instance pages, in that order.
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0], "/v2/spot/bids?name=train");
    // The instance requests are filtered by the project and FID of the bid found.
    EXPECT_EQ(targets[1], "/v2/instances?project=proj_1&bid_fid_in=bid_1");
    // The cursor from the first page is sent first, before the same filters.
    EXPECT_EQ(targets[2], "/v2/instances?next_cursor=%22c2%22&project=proj_1&bid_fid_in=bid_1");
}

struct BidCase {
    const char* name;
    json bids;
    std::string outcome;
    std::string printed;
};

TEST(SelectBidWithInstances, FailuresAndTheirMessages) {
    const BidCase cases[] = {
        {"no bid of that name", json::array(), "error: Bid 'train' not found", "Looking for bid 'train'...\n"},
        {"a bid without instances", json::array({bid("bid_1", "train", "proj_1", "zone-a")}),
         "error: No instances found for bid 'train'. The bid may not have any instances yet.",
         "Looking for bid 'train'...\nFound bid 'train' (FID: bid_1) in project 'proj_1'\n"
         "Fetching instances for this bid...\n"},
        {"two bids, no terminal",
         json::array({bid("bid_1", "train", "proj_1", "zone-a"), bid("bid_2", "train", "proj_2", nullptr)}),
         "error: Failed to get user selection", "Looking for bid 'train'...\nFound 2 bids with name 'train':\n"},
    };
    // One stand-in answers each case's search for the bid in turn.
    json searches = json::array();
    // One bid-search answer per case; the instances route has one empty page, and only the second
    // case reaches it.
    for (const auto& c : cases) searches.push_back(json_response(page_json(c.bids)));
    StandInPlatform platform(
        json{{"routes",
              json::array({route("GET", "/v2/spot/bids", std::move(searches)),
                           route("GET", "/v2/instances", json::array({json_response(page_json(json::array()))}))})}});
    std::size_t searched = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [printed, outcome] = pick_without_terminal(platform, pick_train);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(printed, c.printed);
        std::size_t searches_made = 0;
        // Only bid searches are counted, so the instance request made by the second case does not
        // upset the count.
        for (const auto& target : platform.targets()) searches_made += target.starts_with("/v2/spot/bids?");
        // Each case must make exactly one more search, which keeps the search answers in step with
        // the cases.
        ASSERT_EQ(searches_made, ++searched);
    }
}

using zelk::term::testing::PtyChild;

// The pickers in a real terminal: the items in the platform's order, the
// first highlighted, arrows and Enter choosing, the choice left on screen.
TEST(Pickers, ChooseInATerminal) {
    // Two projects to pick between, two bids named train, and one instance named "n" for the
    // chosen bid.
    json scenario = {
        {"routes",
         json::array({route("GET", "/v2/projects",
                            json::array({json_response(
                                json::array({project_json("p_1", "alpha"), project_json("p_2", "beta")}))})),
                      bids_route(json::array(
                          {bid("bid_1", "train", "proj_1", "zone-a"), bid("bid_2", "train", "proj_2", nullptr)})),
                      route("GET", "/v2/instances", json::array({json_response(page_json(instance("i1", "n")))}))})}};
    StandInPlatform platform(scenario);

    struct Case {
        const char* name;
        std::function<std::string(zelk::context::Context&, const ApiConfiguration&)> pick;
        // The lines expected on screen, in order, before any key is sent.
        std::vector<std::string> shown;
        // Escape sequences for the arrow keys, then a carriage return as Enter.
        std::string keys;
        std::string chosen_line;
        std::string result;
    };
    // Down from alpha chooses beta. In the bid case, up from the first, highlighted bid chooses
    // bid_2, so the highlight wraps round to the last item.
    const Case cases[] = {
        {"project",
         [](zelk::context::Context& ctx, const ApiConfiguration& c) { return pick_project(ctx, c, std::nullopt); },
         {"Select project:", "> alpha (p_1)", "  beta (p_2)"},
         "\x1b[B\r",
         "Select project: beta (p_2)",
         "beta p_2"},
        {"bid",
         pick_train,
         {"Found 2 bids with name 'train':", "> train (project: proj_1, region: zone-a, status: Open)",
          "  train (project: proj_2, region: unknown, status: Open)"},
         "\x1b[A\r",
         "Select which bid to connect to: train (project: proj_2, region: unknown, status: Open)",
         "n bid_2 proj_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda's returned string comes back through child.result().
        PtyChild child([&] {
            // The run is built inside the lambda, so its output goes to the pseudo-terminal.
            zelk_test::TestRun run(real_run(platform));
            return c.pick(run.ctx, configuration_of(run.ctx));
        });
        std::size_t at = 0;
        // Each expect returns where its match was found and the next search starts there, so the
        // lines must appear in this order.
        for (const auto& line : c.shown) at = child.expect(line, at);
        child.send(c.keys);
        // Searching only after the menu lines finds the choice line drawn after Enter, not an
        // earlier line of the menu.
        child.expect(c.chosen_line, at);
        // Waits for the child to end before its result is read.
        child.finish();
        EXPECT_EQ(child.result(), c.result);
    }
}

}  // namespace
