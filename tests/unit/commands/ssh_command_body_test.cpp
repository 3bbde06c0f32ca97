// `ssh` (and `instance ssh`, the same body) in process against the stand-in
// platform, up to the point where it would become ssh: the lines --show
// prints for the node chosen, and the failures before any ssh would start.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ssh/ssh.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/outcome.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"

namespace zelk::commands::ssh {
namespace {

using nlohmann::json;
using zelk_test::json_response;
using zelk_test::route;
using zelk_test::StandInPlatform;

// Builds an instance of bid b1 with the given name and status. A null destination becomes a JSON
// null ssh_destination, as for a node that is still starting.
json node(const std::string& fid, const std::string& name, const char* destination,
          const std::string& status = "STATUS_RUNNING") {
    json instance = zelk_test::instance_json(fid);
    instance["name"] = name;
    instance["bid"] = "b1";
    instance["status"] = status;
    instance["ssh_destination"] = destination ? json(destination) : json(nullptr);
    return instance;
}

// The bid route answers only the query name=gpu-run; instances come back as a single page for that
// bid.
json scenario(const json& instances) {
    json bid = zelk_test::bid_json("b1", "gpu-run");
    json named = route("GET", "/v2/spot/bids", json_response(zelk_test::page_json(bid)));
    named["query"] = "name=gpu-run";
    return {{"routes", {named, route("GET", "/v2/instances", json_response(zelk_test::page_json(instances)))}}};
}

// Progress lines printed before any node is chosen; every case starts with them, the failing ones
// included.
const std::string kFound =
    "Looking for bid 'gpu-run'...\n"
    "Found bid 'gpu-run' (FID: b1) in project 'p1'\n"
    "Fetching instances for this bid...\n"
    "Found 2 instance(s) for bid 'gpu-run'\n";

TEST(SshBody, ShowsTheChosenNodesLinesOrFailsBeforeSsh) {
    // Listed out of name order: the node index follows the natural order of the names.
    const json two = {node("i2", "gpu-run-10", "h10.example"), node("i1", "gpu-run-2", "h2.example")};
    // Two nodes, both starting and without a destination, so none is running.
    const json starting = {node("i1", "gpu-run-1", nullptr, "STATUS_STARTING"),
                           node("i2", "gpu-run-2", nullptr, "STATUS_STARTING")};
    struct Case {
        const char* name;
        json instances;
        std::optional<std::int32_t> node;
        bool no_wait;
        std::vector<std::string> command;
        std::string out;
        std::optional<std::string> error;
    };
    // In order: node 1 picks gpu-run-10, the second name in natural order. No node with a command
    // runs it on each node and quotes the argument that holds a space. Index 2 of two nodes fails
    // with the valid range 0-1. With no_wait set and nothing running, the run fails at once.
    const Case cases[] = {
        {"login to a node of several", two, 1, false, {}, kFound + "[node-1] ssh ubuntu@h10.example\n", {}},
        {"command on every node",
         two,
         std::nullopt,
         false,
         {"echo", "a b"},
         kFound + "[node-0] ssh ubuntu@h2.example echo 'a b'\n[node-1] ssh ubuntu@h10.example echo 'a b'\n",
         {}},
        {"node out of range",
         two,
         2,
         false,
         {},
         kFound,
         "Node index 2 out of range. Bid 'gpu-run' has 2 instance(s) (valid: 0-1)."},
        {"nothing running and no wait",
         starting,
         std::nullopt,
         true,
         {},
         kFound,
         "No running instances for bid 'gpu-run'. Use without --no-wait to wait for instances."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInPlatform platform(scenario(c.instances));
        zelk_test::TestRun run({.env = zelk_test::platform_env(platform)});
        // The third Ssh field is true, so the command prints its ssh lines instead of starting
        // ssh.
        auto result = run_ssh(run.ctx, Ssh{"gpu-run", c.node, true, c.no_wait, c.command});
        zelk_test::expect_outcome(result, c.error);
        EXPECT_EQ(run.sink.text, c.out);
        // Every case, failing ones too, makes exactly two requests: the bid lookup by name, then
        // the instances filtered by project and bid.
        EXPECT_EQ(platform.targets(),
                  (std::vector<std::string>{"/v2/spot/bids?name=gpu-run", "/v2/instances?project=p1&bid_fid_in=b1"}));
    }
}

}  // namespace
}  // namespace zelk::commands::ssh
