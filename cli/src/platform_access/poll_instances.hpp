#pragma once
// Polling a bid's instances until they come up: the bid and its instances
// are read every two seconds, with one progress line redrawn in place on
// the run's output, for at most ten minutes.
//
//     ZELK_TRY_ASSIGN(auto outcome, poll_instances_until_running(ctx, config, bid.fid, bid.name, count));
//     if (outcome == InstancePollOutcome::BidTerminated) return fail(...);
//
// Clock and sleep are the run's, so that a test can run the loop through
// minutes of waiting in no time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "context/context.hpp"
#include "platform_access/operation.hpp"

namespace zelk::platform_access {

// How polling a bid's instances ended, when it did not fail.
enum class InstancePollOutcome {
    // The bid is Allocated and enough of its instances have an SSH destination.
    Running,
    // The bid was found Terminated; the caller words what that means to it.
    BidTerminated,
};

// Gives Running once the bid is Allocated and at least `expected` of its
// instances (the bid's own instance_quantity when absent) have a non-empty
// ssh_destination, after printing the closing lines; gives BidTerminated
// when the bid is found Terminated. Fails after ten minutes or with the
// first failing poll's error.
Result<InstancePollOutcome> poll_instances_until_running(context::Context& ctx, const ApiConfiguration& config,
                                                         const std::string& bid_fid, const std::string& bid_name,
                                                         std::optional<std::int32_t> expected);

}  // namespace zelk::platform_access
