/*
 * Pins the exact output of colorize_bid_status and colorize_cluster_status for each status: the
 * status name wrapped in a terminal colour code and a reset.
 */
#include <gtest/gtest.h>

#include "output/status_colours.hpp"

namespace {

using quorvan::models::BidStatus;
using quorvan::models::KubernetesClusterStatus;
using zelk::output::colorize_bid_status;
using zelk::output::colorize_cluster_status;

TEST(StatusColours, EveryStatusHasItsColourAndWireName) {
    // Open and Preempting share yellow (33), Allocated and Available share green (32), and the
    // terminated states are red (31). Paused is magenta (35), and every string ends with the reset
    // code 0.
    EXPECT_EQ(colorize_bid_status(BidStatus::Open), "\x1b[33mOpen\x1b[0m");
    EXPECT_EQ(colorize_bid_status(BidStatus::Allocated), "\x1b[32mAllocated\x1b[0m");
    EXPECT_EQ(colorize_bid_status(BidStatus::Preempting), "\x1b[33mPreempting\x1b[0m");
    EXPECT_EQ(colorize_bid_status(BidStatus::Terminated), "\x1b[31mTerminated\x1b[0m");
    EXPECT_EQ(colorize_bid_status(BidStatus::Paused), "\x1b[35mPaused\x1b[0m");
    EXPECT_EQ(colorize_cluster_status(KubernetesClusterStatus::Pending), "\x1b[33mPending\x1b[0m");
    EXPECT_EQ(colorize_cluster_status(KubernetesClusterStatus::Available), "\x1b[32mAvailable\x1b[0m");
    EXPECT_EQ(colorize_cluster_status(KubernetesClusterStatus::Terminated), "\x1b[31mTerminated\x1b[0m");
}

}  // namespace
