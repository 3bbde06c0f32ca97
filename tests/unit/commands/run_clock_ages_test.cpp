// Every age a command shows (tables and info screens) is read on the run's
// wall clock, so a test pins it: here the fake clock's 2026-01-02T00:00:00Z.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/instance/info.hpp"
#include "commands/instance/list.hpp"
#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/list.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"

namespace zelk::commands {
namespace {

using nlohmann::json;
using zelk_test::json_response;
using zelk_test::page_json;
using zelk_test::route;

// Two days, two hours and a half before the fake clock's wall time.
constexpr const char* created_at = "2025-12-30T21:30:00Z";
// Creation is 2 days and 2.5 hours before the clock, and the expected "2d 2h ago" shows that the
// age keeps days and whole hours and drops the half hour.
constexpr const char* age = "2d 2h ago";

// One command run: the routes its platform serves, the call that runs it, and a fragment expected
// somewhere in its standard output.
struct AgeCase {
    const char* name;
    json routes;
    // Receives the run's context, which is how the fake clock given to TestRun reaches the
    // command.
    std::function<Result<void>(context::Context&)> body;
    std::string line;  // the line of the output that shows the age
};

// Runs the instance and Kubernetes list and info commands against the same creation time and
// checks that each one prints the same age.
TEST(CommandAges, AreReadOnTheRunsWallClock) {
    json bid = zelk_test::bid_json("b1", "alpha");
    bid["created_at"] = created_at;
    json cluster = zelk_test::cluster_json("clust_1", "dev");
    cluster["created_at"] = created_at;
    const json empty_page = json_response(page_json(json::array()));
    // no_instances serves an empty page for instance lookups in the cases that include it.
    const json no_instances = route("GET", "/v2/instances", empty_page);

    // The info screens print the timestamp followed by the age in parentheses, after labels padded
    // to different widths; the list cases match the age text alone.
    const AgeCase cases[] = {
        {"instance list",
         {route("GET", "/v2/spot/bids", json_response(page_json(bid))),
          route("GET", "/v2/instance-types", json_response(json::array())),
          route("GET", "/v2/me/teammates", json_response(json::array()))},
         [](context::Context& ctx) { return instance::run_instance_list(ctx, instance::List{}); },
         age},
        {"instance info",
         {route("GET", "/v2/spot/bids", json_response(page_json(bid))), no_instances},
         [](context::Context& ctx) { return instance::run_instance_info(ctx, instance::Info{.bid_name = "alpha"}); },
         std::string("Created:        ") + created_at + " (" + age + ")"},
        {"k8s list",
         {route("GET", "/v2/projects", json_response(json::array({zelk_test::project_json("p1", "research")}))),
          route("GET", "/v2/kubernetes/clusters", json_response(json::array({cluster}))), no_instances},
         [](context::Context& ctx) { return kubernetes::run_kubernetes_list(ctx, kubernetes::List{}); },
         age},
        {"k8s info",
         {route("GET", "/v2/projects", json_response(json::array({zelk_test::project_json("p1", "research")}))),
          route("GET", "/v2/kubernetes/clusters", json_response(json::array({cluster}))),
          route("GET", "/v2/ssh-keys", json_response(json::array())), no_instances},
         [](context::Context& ctx) { return kubernetes::run_kubernetes_info(ctx, kubernetes::Info{.cluster = "dev"}); },
         std::string("Created:          ") + created_at + " (" + age + ")"},
    };
    // Each case gets its own platform and FakeTime; the clock is handed to TestRun, so ages come
    // from the fake wall time rather than the machine's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zelk_test::StandInPlatform platform(json{{"routes", c.routes}});
        zelk_test::FakeTime time;
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform), .clock = time.clock()});
        auto result = c.body(run.ctx);
        ASSERT_TRUE(result) << result.error().message();
        // Uses find rather than equality because only the age line is pinned; the whole output is
        // printed when the fragment is missing.
        EXPECT_NE(run.sink.text.find(c.line), std::string::npos) << run.sink.text;
    }
}

}  // namespace
}  // namespace zelk::commands
