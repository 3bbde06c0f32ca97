/*
 * Runs the ssh command. Without a bid name it hands over to the instance picker. With a bid that
 * has no running instance with a non-empty destination, it fails under --no-wait or for a
 * preempting or terminated bid, or else polls until instances run and looks the bid up again. It
 * then checks --node and either logs in or runs the command on one node, or runs the command on
 * all nodes. Before connecting it waits for ssh to answer, except under --no-wait or --show.
 */
#include "commands/ssh/ssh.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "commands/ssh/launch.hpp"
#include "commands/ssh/picker.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/pickers.hpp"
#include "platform_access/poll_instances.hpp"
#include "platform_access/poll_ssh.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::ssh {

namespace models = quorvan::models;

namespace {

bool usable(const models::InstanceModel& instance) {
    // Usable means running with a destination that is present and not empty.
    return instance.status == models::InstanceStatus::StatusRunning && instance.ssh_destination &&
           !instance.ssh_destination->empty();
}

Result<platform_access::BidWithInstances> find_bid(context::Context& ctx,
                                                   const platform_access::ApiConfiguration& config,
                                                   const std::string& bid_name) {
    return platform_access::block_on(config, platform_access::select_bid_with_instances(ctx, config, bid_name));
}

// With no usable instance: fail at once, or poll the bid until its
// instances run and look it up again.
Result<void> settle_unusable_bid(context::Context& ctx, const platform_access::ApiConfiguration& config,
                                 const std::string& bid_name, bool no_wait, platform_access::BidWithInstances& found) {
    const auto& bid = found.bid;
    if (no_wait) {
        return fail(fmt::format("No running instances for bid '{}'. Use without --no-wait to wait for instances.",
                                term::visible(bid.name)));
    }
    switch (bid.status) {
        case models::BidStatus::Preempting:
            return fail(
                fmt::format("Bid '{}' is being preempted - instances are shutting down", term::visible(bid.name)));
        case models::BidStatus::Terminated:
            return fail(fmt::format("Bid '{}' is terminated - no instances available", term::visible(bid.name)));
        case models::BidStatus::Open:
        case models::BidStatus::Allocated:
        // Open, allocated and paused bids may still get running instances, so these go on to
        // polling.
        case models::BidStatus::Paused:
            break;
    }
    ZELK_TRY_ASSIGN(auto outcome,
                    platform_access::poll_instances_until_running(ctx, config, bid.fid, bid.name, std::nullopt));
    if (outcome == platform_access::InstancePollOutcome::BidTerminated)
        return fail(fmt::format("Bid '{}' was terminated while waiting", term::visible(bid.name)));
    ZELK_TRY_ASSIGN(auto again, find_bid(ctx, config, bid_name));
    // The fresh lookup replaces `found` for the caller.
    found = std::move(again);
    return {};
}

Result<void> poll_ssh_unless(context::Context& ctx, bool skip, const models::InstanceModel& instance) {
    if (skip || !instance.ssh_destination) return {};
    return platform_access::poll_ssh_until_ready(ctx, *instance.ssh_destination);
}

}  // namespace

Result<void> run_ssh(context::Context& ctx, const Ssh& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());
    if (!args.bid_name) return run_instance_picker(ctx, config, args.show);

    ZELK_TRY_ASSIGN(auto found, find_bid(ctx, config, *args.bid_name));
    if (std::none_of(found.instances.begin(), found.instances.end(), usable)) {
        ZELK_TRY(settle_unusable_bid(ctx, config, *args.bid_name, args.no_wait, found));
    }

    const auto& bid = found.bid;
    const auto& instances = found.instances;
    const auto count = instances.size();
    // A negative index or one past the end fails. For example, 3 instances accept 0 to 2 and print
    // "valid: 0-2". count - 1 is signed, so 0 instances give -1 rather than a wrapped value.
    if (args.node && (*args.node < 0 || static_cast<std::size_t>(*args.node) >= count)) {
        return fail(fmt::format("Node index {} out of range. Bid '{}' has {} instance(s) (valid: 0-{}).", *args.node,
                                term::visible(bid.name), count, static_cast<std::int64_t>(count) - 1));
    }

    // With no command, or with --node, one node is used (node 0 by default); only a command
    // without --node goes to every node.
    if (args.command.empty() || args.node) {
        const auto node = static_cast<std::size_t>(args.node.value_or(0));
        const auto& instance = instances[node];
        ZELK_TRY(poll_ssh_unless(ctx, args.no_wait || args.show, instance));
        if (args.command.empty()) return exec_ssh_session(ctx, instance, node, count, args.show);
        return exec_ssh_command(ctx, instance, node, args.command, args.show);
    }

    if (!args.no_wait && !args.show) {
        // Polls nodes in order, and the first failure stops the run before any command starts.
        for (const auto& instance : instances) {
            ZELK_TRY(poll_ssh_unless(ctx, false, instance));
        }
    }
    return run_command_on_all_nodes(ctx, instances, args.command, args.show);
}

}  // namespace zelk::commands::ssh
