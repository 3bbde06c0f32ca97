// The whole of instance create against the stand-in platform, with the time
// it reads injected: the generated name at a fixed instant, and a wait that
// goes through several polls without sleeping.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/instance/create.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"

namespace zelk::commands::instance {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using std::chrono::steady_clock;
using zelk_test::StandInPlatform;

// A response with the given JSON body, status 200 unless another is passed.
json ok(json body, int status = 200) { return {{"status", status}, {"json", std::move(body)}}; }

// Takes a list of responses. The expected output shows successive polls getting successive
// answers: Open, then Allocated twice for the bid. An optional query restricts the request the
// route matches.
json route(std::string method, std::string path, json responses, std::optional<std::string> query = {}) {
    json r = {{"method", std::move(method)}, {"path", std::move(path)}, {"responses", std::move(responses)}};
    if (query) r["query"] = *query;
    return r;
}

// Every bid answer shares fid b1 and the generated name, with a quantity of 2 to match the two
// instances requested.
json bid(const std::string& status) {
    json b = zelk_test::bid_json("b1", "zelk-20260102-030405");
    b["status"] = status;
    b["instance_quantity"] = 2;
    return b;
}

// A null destination leaves the instance counted as provisioning, as in the "1 provisioning" poll.
json instance(const std::string& fid, json destination) {
    json i = zelk_test::instance_json(fid);
    i["ssh_destination"] = std::move(destination);
    return i;
}

TEST(InstanceCreate, GeneratedNameAndAWaitOverSeveralPolls) {
    json key = zelk_test::ssh_key_json("k1");
    // Marked required, so the run adds the key without being asked ("Including required SSH
    // key(s)").
    key["required"] = true;
    json type = zelk_test::instance_type_json("it1", "gpu.1x");
    json auction = zelk_test::auction_json("a1");
    StandInPlatform platform(
        json{{"routes",
              {route("GET", "/v2/projects", {ok({zelk_test::project_json("p1", "main")})}),
               route("GET", "/v2/ssh-keys", {ok({key})}, "project=p1"),
               route("GET", "/v2/instance-types", {ok({type})}), route("GET", "/v2/spot/availability", {ok({auction})}),
               route("POST", "/v2/spot/bids", {ok(bid("Open"), 201)}),
               route("GET", "/v2/spot/bids/b1", {ok(bid("Open")), ok(bid("Allocated")), ok(bid("Allocated"))}),
               route("GET", "/v2/instances",
                     {ok(zelk_test::page_json(json::array())),
                      ok(zelk_test::page_json({instance("i1", "h1"), instance("i2", nullptr)})),
                      ok(zelk_test::page_json({instance("i1", "h1"), instance("i2", "h2")}))},
                     "project=p1&bid_fid_in=b1")}}});
    // Fails the test unless every route, including the project-scoped key and instance lookups, is
    // used.
    platform.expect_every_route_reached();
    using namespace std::chrono;
    // The printed elapsed times step by 30 s per poll ([00:00], [00:30], [01:00]), while each
    // recorded sleep is 2 s.
    zelk_test::FakeTime time(seconds(30));
    // A steady start far from zero still prints [00:00] at the first poll, so elapsed time is
    // measured from the wait's own start.
    time.now = steady_clock::time_point{hours(5)};
    // This wall time yields the generated name zelk-20260102-030405 seen in the output and the
    // request body.
    time.wall_now = sys_days{year{2026} / 1 / 2} + hours(3) + minutes(4) + seconds(5);
    auto env = zelk_test::platform_env(platform);
    // HOME points at a directory that does not exist, so nothing under a real home directory is
    // found.
    env.emplace_back("HOME=/nonexistent");
    zelk_test::TestRun run({.env = std::move(env), .clock = time.clock()});
    Create args;
    args.instance_type = "gpu.1x";
    args.region = "r1";
    args.max_price_per_hour = 3;
    args.num_instances = 2;
    // With wait set, the run keeps polling until all instances are running.
    args.wait = true;

    auto result = run_instance_create(run.ctx, args);
    const std::string& out = run.sink.text;
    ASSERT_TRUE(result) << result.error().message();

    EXPECT_EQ(out,
              "Using project: main (p1)\n"
              "Including required SSH key(s): key k1\n"
              "\nValidating...\n"
              "\nCreating bid 'zelk-20260102-030405'...\n"
              "\nBid created successfully!\n  Name:   zelk-20260102-030405\n  FID:    b1\n  Status: Open\n\n"
              "Waiting for instance(s) to start... (press Ctrl+C to cancel)\n"
              "\r\x1b[K⠋ [00:00] Open | Instances: 0/2"
              "\r\x1b[K⠙ [00:30] Allocated | Instances: 1/2 (1 provisioning)"
              "\r\x1b[K⠹ [01:00] Allocated | Instances: 2/2"
              "\n\nAll 2 instance(s) are now running!\nUse 'zelk ssh zelk-20260102-030405' to connect.\n");
    // Two sleeps separate the three polls; the third sees both instances running, and polling
    // stops.
    EXPECT_EQ(time.sleeps, (std::vector<steady_clock::duration>{seconds(2), seconds(2)}));
    // The only POST is the bid creation. Its body shows the type name resolved to fid it1, the
    // price 3 written as "$3.00" and the required key k1.
    std::vector<std::string> bodies;
    for (const auto& r : platform.requests()) {
        if (r["method"] == "POST") bodies.push_back(r["body"].get<std::string>());
    }
    EXPECT_EQ(bodies,
              (std::vector<std::string>{R"({"project":"p1","region":"r1","instance_type":"it1","limit_price":"$3.00",)"
                                        R"("instance_quantity":2,"name":"zelk-20260102-030405",)"
                                        R"("launch_specification":{"volumes":[],"ssh_keys":["k1"]}})"}));
}

}  // namespace
}  // namespace zelk::commands::instance
