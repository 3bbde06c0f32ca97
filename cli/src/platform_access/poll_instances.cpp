/*
 * Waits for a bid's instances to come up by handing poll_until a cycle. Each cycle fetches the
 * bid, lists its instances under the project the bid reports, counts those with a non-empty SSH
 * destination and redraws the progress line with that count. The loop ends with Running once the
 * bid is Allocated with enough ready instances, and with BidTerminated when the bid is Terminated.
 * Otherwise it runs the cycle again after two seconds, and any failed fetch ends it with that
 * fetch's error.
 */
#include "platform_access/poll_instances.hpp"

#include <fmt/format.h>

#include "platform_access/bids.hpp"
#include "platform_access/poll_until.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;

namespace {

// A two-second interval and a 600-second limit, which the message words as ten minutes; the limit
// is tested only as a cycle begins.
constexpr PollLimits limits{std::chrono::seconds(2), std::chrono::seconds(600),
                            "Timeout waiting for instances to start (10 minutes)"};

// Only an instance whose SSH destination is present and not empty counts as ready; an empty
// destination still counts as provisioning.
std::uint64_t count_ready(const std::vector<models::InstanceModel>& instances) {
    std::uint64_t ready = 0;
    for (const auto& instance : instances) {
        if (instance.ssh_destination && !instance.ssh_destination->empty()) ++ready;
    }
    return ready;
}

// The provisioning part appears only when more instances are listed than are ready: status
// Allocated, 3 listed, 1 ready and 2 expected reads "Allocated | Instances: 1/2 (2 provisioning)".
std::string status_text(const models::BidModel& bid, std::uint64_t ready, std::int32_t expected, std::uint64_t total) {
    if (total > ready) {
        return fmt::format("{} | Instances: {}/{} ({} provisioning)", models::variant_name(bid.status), ready, expected,
                           total - ready);
    }
    return fmt::format("{} | Instances: {}/{}", models::variant_name(bid.status), ready, expected);
}

}  // namespace

Result<InstancePollOutcome> poll_instances_until_running(context::Context& ctx, const ApiConfiguration& config,
                                                         const std::string& bid_fid, const std::string& bid_name,
                                                         std::optional<std::int32_t> expected) {
    auto& out = ctx.out;
    out.print("Waiting for instance(s) to start... (press Ctrl+C to cancel)\n");
    out.flush();
    using Ended = std::optional<InstancePollOutcome>;
    return poll_until<InstancePollOutcome>(ctx, limits, [&](PollProgress& progress) -> Result<Ended> {
        ZELK_TRY_ASSIGN(auto bid, block_on(config, get_bid(config, bid_fid)));
        // With no count from the caller, the wanted number is read from the bid fetched in this
        // cycle, so it follows the bid's current instance_quantity.
        const std::int32_t wanted = expected.value_or(bid.instance_quantity);
        ZELK_TRY_ASSIGN(auto instances, block_on(config, list_bid_instances(config, bid.project, bid_fid)));

        const std::uint64_t ready = count_ready(instances);
        progress.show(status_text(bid, ready, wanted, instances.size()));

        // A negative expectation is met by any count, as zero is.
        const bool enough = wanted <= 0 || static_cast<std::uint64_t>(wanted) <= ready;
        if (bid.status == models::BidStatus::Allocated && enough) {
            // The number printed is the ready count, which may be larger than the wanted one.
            out.print("\n\nAll {} instance(s) are now running!\n", ready);
            out.print("Use '{}' to connect.\n", term::visible_command({"zelk", "ssh"}, {bid_name}));
            out.flush();
            return InstancePollOutcome::Running;
        }
        if (bid.status == models::BidStatus::Terminated) {
            out.print("\n");
            out.flush();
            return InstancePollOutcome::BidTerminated;
        }
        // An empty optional tells poll_until to sleep the interval and run the cycle again.
        return Ended();
    });
}

}  // namespace zelk::platform_access
