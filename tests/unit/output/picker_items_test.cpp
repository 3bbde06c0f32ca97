/*
 * Checks the texts of the two bid picker lists, both given in input order. format_bid_items gives
 * one summary line per bid, and format_bid_detail_items a pipe-separated row. Any text from the
 * platform is shown with its control bytes written as escapes.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "output/picker_items.hpp"

namespace {

using quorvan::models::BidStatus;
using namespace zelk::output;

TEST(PickerItems, BidItemsSpellAMissingRegionEachTheirWay) {
    auto without_region = fixtures::bid("train-1", BidStatus::Open);
    without_region.instances = {"inst_1", "inst_2"};
    // Two listed instances out of a quantity of four make the detail row's count read 2/4.
    without_region.instance_quantity = 4;
    auto in_zone = fixtures::bid("train-1", BidStatus::Paused);
    in_zone.region = "zone-a";
    in_zone.instance_quantity = 1;
    // A negative quantity is printed as it is, giving 0/-1 in the detail row.
    auto negative = fixtures::bid("odd", BidStatus::Terminated);
    negative.instance_quantity = -1;
    const std::vector bids{without_region, in_zone, negative};

    // A missing region reads "unknown" in the summary line but "-" in the detail row.
    EXPECT_EQ(format_bid_items(bids), (std::vector<std::string>{
                                          "train-1 (project: proj_1, region: unknown, status: Open)",
                                          "train-1 (project: proj_1, region: zone-a, status: Paused)",
                                          "odd (project: proj_1, region: unknown, status: Terminated)",
                                      }));
    EXPECT_EQ(format_bid_detail_items(bids), (std::vector<std::string>{
                                                 "train-1 | it_A | - | Open | 2/4",
                                                 "train-1 | it_A | zone-a | Paused | 0/1",
                                                 "odd | it_A | - | Terminated | 0/-1",
                                             }));
}

TEST(PickerItems, OutsideTextsShowTheirControlsAsEscapes) {
    // Every platform field gets the same text, so each position in both formats is shown escaped.
    // Only the status, named by the program, stays plain.
    const std::string hostile = "a\x1b]0;t\x07\rb\x7f";
    const std::string shown = R"(a\x1b]0;t\x07\x0db\x7f)";
    auto bid = fixtures::bid(hostile, BidStatus::Open);
    bid.project = hostile;
    bid.region = hostile;
    bid.instance_type = hostile;
    EXPECT_EQ(format_bid_items({bid}).front(),
              shown + " (project: " + shown + ", region: " + shown + ", status: Open)");
    EXPECT_EQ(format_bid_detail_items({bid}).front(), shown + " | " + shown + " | " + shown + " | Open | 0/1");
}

TEST(PickerItems, EmptyListsGiveNoItems) {
    EXPECT_TRUE(format_bid_items({}).empty());
    EXPECT_TRUE(format_bid_detail_items({}).empty());
}

}  // namespace
