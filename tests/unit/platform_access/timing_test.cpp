/*
 * Checks format_duration's text and the debug records that record_timing and each platform call
 * emit. CapturedRecords sends util::log records into a vector while it lives. Afterwards it clears
 * the sink and sets the level back to Off, so every test starts at the Off level the first timing
 * test asserts. The platform tests run calls against StandInPlatform routes through block_on and
 * compare messages of the form "<label> took <duration>".
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform_access/account_lists.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/duration_text.hpp"
#include "platform_access/platform_call.hpp"
#include "platform_access/project_lists.hpp"
#include "test_support/model_fixtures.hpp"
#include "test_support/run_context.hpp"
#include "test_support/stand_in_platform.hpp"
#include "test_support/test_configuration.hpp"

namespace zelk::platform_access {
namespace {

using namespace std::chrono_literals;

TEST(DurationText, TwoDecimalsInTheLargestFittingUnit) {
    // The unit is chosen before rounding: 153'266'000ns is 153.266 in ms and shows 153.27ms;
    // 999'996'000ns stays in ms as 1000.00ms; 1'254'999'999ns rounds down to 1.25s; 12'005ns is an
    // exact half and rounds up; negatives show 0.00ns.
    const std::pair<std::chrono::nanoseconds, std::string> cases[] = {
        {0ns, "0.00ns"},
        {7ns, "7.00ns"},
        {999ns, "999.00ns"},
        {1000ns, "1.00\xC2\xB5s"},
        {12'004ns, "12.00\xC2\xB5s"},
        {12'005ns, "12.01\xC2\xB5s"},  // an exact half goes up
        {153'266'000ns, "153.27ms"},
        {530ms, "530.00ms"},
        {999'996'000ns, "1000.00ms"},  // the unit stays after rounding
        {1500ms, "1.50s"},
        {1'254'999'999ns, "1.25s"},
        {3'999'999'999ns, "4.00s"},
        {-5ns, "0.00ns"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(format_duration(in), out) << in.count();
}

struct CapturedRecords {
    std::vector<std::pair<std::string, std::string>> records;  // target, message
    CapturedRecords() {
        // The sink captures this, so the object must outlive any logging in its scope; the
        // destructor removes it first.
        util::log::set_sink([this](const util::log::Record& r) {
            records.emplace_back(std::string(r.target), std::string(r.message));
        });
    }
    ~CapturedRecords() {
        util::log::set_sink({});
        // Ending at Off gives the next test the level NothingIsFormattedWhileTheLevelIsOff
        // asserts.
        util::log::set_max_level(util::log::Level::Off);
    }
};

TEST(TimingRecords, NothingIsFormattedWhileTheLevelIsOff) {
    CapturedRecords captured;
    ASSERT_EQ(util::log::max_level(), util::log::Level::Off);
    int labels = 0;
    int readings = 0;
    // Counting clock readings and label calls proves that neither happens when no record would be
    // kept.
    const TimingClock now = [&] {
        ++readings;
        return std::chrono::steady_clock::time_point{};
    };
    record_timing(now, {}, [&] {
        ++labels;
        return std::string("x");
    });
    // At Info the second call still formats nothing, because timing records are written at Debug.
    util::log::set_max_level(util::log::Level::Info);
    record_timing(now, {}, [&] {
        ++labels;
        return std::string("x");
    });
    EXPECT_EQ(labels, 0);
    EXPECT_EQ(readings, 0);
    EXPECT_TRUE(captured.records.empty());
}

// A run's calls are timed on its own clock, which ctx.api() hands to them:
// here one that moves a fixed step at every reading, so the record shows
// exactly one step between the start and the end of the call.
TEST(TimingRecords, MeasuredOnTheRunsClock) {
    using nlohmann::json;
    zelk_test::StandInPlatform platform(
        json{{"routes", {zelk_test::route("GET", "/v2/projects", {zelk_test::json_response(json::array())})}}});
    std::chrono::steady_clock::time_point read{};
    // The steady reading advances 153'266us at every call, so a call's start reads 153'266us and
    // its end 306'532us; the difference, 153.266ms, shows as 153.27ms. The duration function does
    // nothing, and the system-clock reading is fixed.
    const context::Clock clock{[&] { return read += 153'266us; }, [](std::chrono::steady_clock::duration) {},
                               [] { return std::chrono::system_clock::time_point{}; }};
    zelk_test::TestRun run({.env = zelk_test::platform_env(platform), .clock = clock});
    auto config = run.ctx.api();
    ASSERT_TRUE(config) << config.error().message();
    // Capture and the Debug level begin only after the configuration is built, so only the listing
    // call's record is counted.
    CapturedRecords captured;
    util::log::set_max_level(util::log::Level::Debug);
    ASSERT_TRUE(block_on(*config, list_projects(*config)));
    ASSERT_EQ(captured.records.size(), 1u);
    EXPECT_EQ(captured.records[0].second, "GET /v2/projects took 153.27ms");
}

TEST(TimingRecords, ADebugRecordPerSuccessfulCallOnly) {
    using nlohmann::json;
    zelk_test::StandInPlatform platform(
        json{{"routes",
              {zelk_test::route("GET", "/v2/projects",
                                {zelk_test::json_response(json::array()), zelk_test::json_response("no", 500)})}}});
    auto config = zelk_test::configuration(platform.url());
    CapturedRecords captured;
    util::log::set_max_level(util::log::Level::Debug);
    ASSERT_TRUE(block_on(config, list_projects(config)));
    // The failing second call must add no record.
    ASSERT_FALSE(block_on(config, list_projects(config)));
    ASSERT_EQ(captured.records.size(), 1u);
    EXPECT_EQ(captured.records[0].first, "_zelk::api");
    // The real clock is used here, so only the shape is checked: digits, two decimals and one of
    // four units.
    EXPECT_TRUE(std::regex_match(captured.records[0].second,
                                 std::regex("GET /v2/projects took [0-9]+\\.[0-9]{2}(s|ms|\xC2\xB5s|ns)")))
        << captured.records[0].second;
}

// The label of every operation shows its arguments as given: no encoding,
// no quotes, no cursor.
TEST(TimingRecords, LabelsOfEveryOperation) {
    using nlohmann::json;
    using zelk_test::route;
    auto ok = [](json body) { return zelk_test::json_response(std::move(body)); };
    zelk_test::StandInPlatform platform(json{
        {"routes",
         {route("GET", "/v2/instances", {ok(zelk_test::page_json(json::array()))}),
          {{"method", "GET"},
           {"path", "/v2/spot/bids"},
           {"pages",
            {{"", ok(zelk_test::page_json(json::array(), "c"))}, {"\"c\"", ok(zelk_test::page_json(json::array()))}}}},
          route("GET", "/v2/spot/bids/b+1", {ok(zelk_test::bid_json("b 1"))}),
          route("POST", "/v2/spot/bids", {{{"status", 201}, {"json", zelk_test::bid_json("b2")}}}),
          route("DELETE", "/v2/spot/bids/b+1%2Fx", {{{"status", 204}}}),
          route("GET", "/v2/kubernetes/clusters/clust_a+b%2Fc", {ok(zelk_test::cluster_json("clust_a b/c"))})}},
        {"default", ok(json::array())}});
    // Every route must be reached, so each call is known to have made its own request.
    platform.expect_every_route_reached();
    auto config = zelk_test::configuration(platform.url());
    CapturedRecords captured;
    util::log::set_max_level(util::log::Level::Debug);
    ASSERT_TRUE(block_on(config, list_projects(config)));
    ASSERT_TRUE(block_on(config, list_teammates(config)));
    ASSERT_TRUE(block_on(config, list_instance_types(config)));
    ASSERT_TRUE(block_on(config, list_spot_availability(config)));
    ASSERT_TRUE(block_on(config, list_ssh_keys(config, "p&1")));
    ASSERT_TRUE(block_on(config, list_kubernetes_clusters(config, "p 1")));
    ASSERT_TRUE(block_on(config, get_kubernetes_cluster(config, "clust_a b/c")));
    ASSERT_TRUE(block_on(config, list_instances(config, "p 1")));
    ASSERT_TRUE(block_on(config, list_bid_instances(config, "p1", "b 1")));
    ASSERT_TRUE(block_on(config, list_bids(config, std::string("p 1"), std::string("Open"), 3)));
    // find_bids_by_name follows the cursor to the second page, giving two records with the same
    // label.
    ASSERT_TRUE(block_on(config, find_bids_by_name(config, "my bid")));
    ASSERT_TRUE(block_on(config, get_bid(config, "b 1")));
    ASSERT_TRUE(block_on(config, create_bid(config, quorvan::models::CreateBidRequest{})));
    ASSERT_TRUE(block_on(config, cancel_bid(config, "b 1/x")));
    // Labels are in call order; calls with no route of their own are answered by the default
    // response.
    const std::vector<std::string> labels = {
        "GET /v2/projects",
        "GET /v2/me/teammates",
        "GET /v2/instance-types",
        "GET /v2/spot/availability",
        "GET /v2/ssh-keys?project=p&1",
        "GET /v2/kubernetes/clusters?project=p 1",
        "GET /v2/kubernetes/clusters/clust_a b/c",
        "GET /v2/instances?project=p 1",
        "GET /v2/instances?project=p1&bid_fid_in=b 1",
        "GET /v2/spot/bids?project=p 1&status=Open",  // one page: a limit was given
        "GET /v2/spot/bids?name=my bid",
        "GET /v2/spot/bids?name=my bid",
        "GET /v2/spot/bids/b 1",
        "POST /v2/spot/bids",
        "DELETE /v2/spot/bids/b 1/x",
    };
    // One record per request, so the count also catches extra or missing pages.
    ASSERT_EQ(captured.records.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(captured.records[i].first, "_zelk::api");
        const auto& message = captured.records[i].second;
        // Only the prefix is compared, because the measured duration varies.
        EXPECT_TRUE(message.starts_with(labels[i] + " took ")) << message;
    }
}

}  // namespace
}  // namespace zelk::platform_access
