/*
 * Checks the pure helpers behind instance create, without a platform or a run. It covers how a
 * limit price is rounded and written, and the exact JSON of a create-bid request. It also covers
 * the UTC name generated for a bid, which price texts parse and warn against a maximum, and the
 * text and JSON reports of a created bid.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "commands/instance/create_report.hpp"
#include "commands/instance/create_request.hpp"
#include "models/request_bodies.hpp"

namespace zelk::commands::instance {
namespace {

namespace models = quorvan::models;

// Rounding uses the double's exact value, so 1.005 and 2.675, stored just below half, round down.
// 0.005, stored just above, rounds up. Exact halves such as 0.125 go to the even digit (0.12),
// while 0.375 goes up to 0.38. A negative keeps its sign after the dollar sign.
TEST(CreateBidRequest, LimitPriceHasTwoDecimalsRoundedHalfToEven) {
    const std::pair<double, std::string> cases[] = {
        {2.5, "$2.50"},
        {10, "$10.00"},
        {3000, "$3000.00"},
        {0.125, "$0.12"},
        {0.375, "$0.38"},
        {1.005, "$1.00"},
        {-1.5, "$-1.50"},
        {1234567.891, "$1234567.89"},
        // Exactly halfway goes to even; a double just above or below half
        // rounds by its exact value.
        {0.625, "$0.62"},
        {0.875, "$0.88"},
        {2.675, "$2.67"},
        {0.015, "$0.01"},
        {0.005, "$0.01"},
    };
    for (const auto& [price, text] : cases) EXPECT_EQ(format_limit_price(price), text) << price;
}

// Keys appear in a fixed order, SSH keys keep the order given ("k2" before "k1"), and volumes are
// always an empty list. kubernetes_cluster is added only when a cluster is passed. A quantity of
// -1 and an empty name are written unchanged.
TEST(CreateBidRequest, BodyCarriesKeysInOrderAndTheClusterOnlyWhenGiven) {
    const std::string project = "proj_1", region = "eu-west1-b", type = "it_1", name = "run";
    auto without = build_create_bid_request(project, region, type, 2.5, 3, name, {"k2", "k1"}, std::nullopt);
    EXPECT_EQ(models::serialize_create_bid_request(without),
              R"({"project":"proj_1","region":"eu-west1-b","instance_type":"it_1","limit_price":"$2.50",)"
              R"("instance_quantity":3,"name":"run","launch_specification":{"volumes":[],"ssh_keys":["k2","k1"]}})");
    auto with = build_create_bid_request(project, region, type, 10, -1, "", {}, std::string("clust_1"));
    EXPECT_EQ(models::serialize_create_bid_request(with),
              R"({"project":"proj_1","region":"eu-west1-b","instance_type":"it_1","limit_price":"$10.00",)"
              R"("instance_quantity":-1,"name":"","launch_specification":{"volumes":[],"ssh_keys":[],)"
              R"("kubernetes_cluster":"clust_1"}})");
}

TEST(GeneratedBidName, UtcDateAndTime) {
    using namespace std::chrono;
    // 2026-01-02 03:04:05 UTC gives "zelk-20260102-030405".
    const sys_seconds at = sys_days{year{2026} / 1 / 2} + hours(3) + minutes(4) + seconds(5);
    // 999 ms past the second is cut off, not rounded up to 03:04:06.
    EXPECT_EQ(generated_bid_name(at + milliseconds(999)), "zelk-20260102-030405");
    EXPECT_EQ(generated_bid_name(sys_days{year{2026} / 12 / 31} + hours(23) + minutes(59) + seconds(59)),
              "zelk-20261231-235959");
}

// A warning is given only when the text parses as a number strictly above the maximum. At most one
// leading '$' is allowed, with one optional sign and no spaces, commas or hex. An exponent needs
// digits ("1e" fails). Infinity texts parse and "1e400" overflows to infinity, so both warn; NaN
// never compares above.
TEST(SpotPriceWarning, APriceWithOneDollarSignAboveTheMaximum) {
    struct Case {
        const char* text;
        double max;
        bool warned;
    };
    const Case cases[] = {
        {"1.50", 1.2, true},  {"$1.50", 1.2, true},   {"$1.50", 1.5, false}, {"$$1.50", 1.2, false},
        {"$", 0, false},      {"$-1", -2, true},      {"$ 1", 0, false},     {"1.50$", 1.2, false},
        {"1.50", 1.5, false}, {"1.5", 1.49, true},    {"+1.5", 1, true},     {"-1.5", -2, true},
        {"++1.5", 0, false},  {"+-1.5", -9, false},   {" 1.5", 0, false},    {"1.5 ", 0, false},
        {"", -1, false},      {"1e", 0, false},       {"1e1", 9.99, true},   {".5", 0.4, true},
        {"5.", 4.9, true},    {"inf", 1e300, true},   {"INFINITY", 0, true}, {"NaN", -1e300, false},
        {"0x10", 0, false},   {"1e400", 1e300, true}, {"1,5", 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(max_price_below_spot(c.max, c.text), c.warned) << c.text;
    // Overflow gives infinity and underflow gives zero, not a parse failure.
    EXPECT_TRUE(std::isinf(*parse_price_number("-1e999")));
    EXPECT_EQ(parse_price_number("1e-999"), 0.0);
}

TEST(CreatedReport, TextAndJsonOfTheBidAsSent) {
    models::BidModel bid;
    bid.fid = "bid_1";
    bid.name = "run";
    bid.project = "proj_1";
    bid.created_at = "2026-12-14T08:00:00Z";
    bid.limit_price = "$2.50";
    bid.instance_quantity = 3;
    bid.instance_type = "it_1";
    bid.status = models::BidStatus::Preempting;
    // The text report shows name, fid and status only.
    EXPECT_EQ(format_created_report(bid),
              "\nBid created successfully!\n  Name:   run\n  FID:    bid_1\n  Status: Preempting\n\n");
    // The JSON nests the bid under "bid" with keys in alphabetical order, and an unset region is
    // written as null.
    EXPECT_EQ(build_created_bid_json(bid).dump(),
              R"({"bid":{"created_at":"2026-12-14T08:00:00Z","fid":"bid_1","instance_quantity":3,)"
              R"("instance_type":"it_1","limit_price":"$2.50","name":"run","project":"proj_1","region":null,)"
              R"("status":"Preempting"}})");
    bid.region = "eu";
    EXPECT_EQ(build_created_bid_json(bid)["bid"]["region"], "eu");
}

}  // namespace
}  // namespace zelk::commands::instance
