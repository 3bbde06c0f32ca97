/*
 * Checks how durations are written and when timing records reach the log. format_duration keeps
 * two decimals in the largest unit the value reaches. record_timing leaves its label callback
 * uncalled below the debug level and logs one record for each call that succeeded.
 */
#include <gtest/gtest.h>

#include <regex>

#include "api/catalogue.hpp"
#include "api/duration_text.hpp"
#include "api/timing.hpp"
#include "http/stand_in_platform.hpp"

namespace zelk::api {
namespace {

using namespace std::chrono_literals;

TEST(DurationText, TwoDecimalsInTheLargestFittingUnit) {
    // Each pair is an input and its text: 1000ns first reaches microseconds (µs is the UTF-8 bytes
    // C2 B5), 12'005ns is 12.005µs rounded up to 12.01, and -5ns reads as zero.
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

// Collects every log record while it lives. Sink and level are shared by the whole process, so the
// destructor removes the sink and sets the level back to Off, which the next test asserts.
struct CapturedRecords {
    std::vector<std::pair<std::string, std::string>> records;  // target, message
    CapturedRecords() {
        util::log::set_sink([this](const util::log::Record& r) {
            records.emplace_back(std::string(r.target), std::string(r.message));
        });
    }
    ~CapturedRecords() {
        util::log::set_sink({});
        util::log::set_max_level(util::log::Level::Off);
    }
};

TEST(TimingRecords, NothingIsFormattedWhileTheLevelIsOff) {
    CapturedRecords captured;
    ASSERT_EQ(util::log::max_level(), util::log::Level::Off);
    int labels = 0;
    record_timing(start_instant(), [&] { ++labels; return std::string("x"); });
    // Info still lets no timing record through, so the callback runs neither time.
    util::log::set_max_level(util::log::Level::Info);
    record_timing(start_instant(), [&] { ++labels; return std::string("x"); });
    EXPECT_EQ(labels, 0);
    EXPECT_TRUE(captured.records.empty());
}

TEST(TimingRecords, ADebugRecordPerSuccessfulCallOnly) {
    using nlohmann::json;
    // The route answers an empty list first and then a 500: one call succeeds, the next fails.
    zelk_test::StandInPlatform platform(
        json{{"routes", {zelk_test::route("GET", "/v2/projects", {zelk_test::json_response(json::array()),
                                                                   zelk_test::json_response("no", 500)})}}});
    ApiConfiguration config;
    config.base_path = platform.url();
    config.http_client = quorvan::http::HttpClient::create({}).value();
    CapturedRecords captured;
    util::log::set_max_level(util::log::Level::Debug);
    ASSERT_TRUE(wait(config, list_projects(config)));
    ASSERT_FALSE(wait(config, list_projects(config)));
    // The failed call leaves no record.
    ASSERT_EQ(captured.records.size(), 1u);
    EXPECT_EQ(captured.records[0].first, "_zelk::api");
    EXPECT_TRUE(std::regex_match(captured.records[0].second,
                                 std::regex("GET /v2/projects took [0-9]+\\.[0-9]{2}(s|ms|\xC2\xB5s|ns)")))
        << captured.records[0].second;
}

}  // namespace
}  // namespace zelk::api
