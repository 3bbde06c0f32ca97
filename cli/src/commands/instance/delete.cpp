#include "commands/instance/delete.hpp"

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "api/bids.hpp"
#include "api/configuration.hpp"
#include "api/name_matching.hpp"
#include "api/pickers.hpp"
#include "commands/instance/bid_rows.hpp"
#include "commands/instance/bid_selection.hpp"
#include "output/picker_items.hpp"
#include "output/sort_orders.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;
using BidList = std::vector<models::BidModel>;

namespace {

// What was printed must be on screen before a prompt draws below it.
void flush_output(context::Context& ctx) { ctx.out.flush(); }

Result<bool> ask(context::Context& ctx, const std::string& question) {
    auto answer = ctx.prompts.confirm(question, false);
    if (!answer) return tl::unexpected(std::move(answer.error()).context("Failed to get confirmation"));
    return *answer;
}

Result<BidList> fetch_all_bids(const api::ApiConfiguration& config) {
    return api::wait(config, api::list_bids(config, std::nullopt, std::nullopt, std::nullopt));
}

void print_bid_lines(context::Context& ctx, const BidList& bids) {
    for (const auto& bid : bids) {
        ctx.out.print("  - {} ({}, {}, {}/{})\n", bid.name, bid.instance_type, models::variant_name(bid.status),
                      bid.instances.size(), bid.instance_quantity);
    }
    ctx.out.print("\n");
}

// One bid after another; a failure is reported and the loop goes on. The
// command still fails at the end when any cancellation did, so that a
// script never mistakes a partial cancellation for success.
Result<void> cancel_each(context::Context& ctx, const api::ApiConfiguration& config, const BidList& bids) {
    std::size_t cancelled = 0;
    for (const auto& bid : bids) {
        ctx.out.print("Cancelling '{}'...\n", bid.name);
        auto done = api::wait(config, api::cancel_bid(config, bid.fid));
        if (done) {
            ctx.out.print("  Cancelled '{}'\n", bid.name);
            ++cancelled;
        } else {
            flush_output(ctx);
            fmt::print(stderr, "  Failed to cancel '{}': {}\n", bid.name, done.error().message());
            std::fflush(stderr);
        }
    }
    ctx.out.print("\nDone. Cancelled {} bid(s).\n", cancelled);
    if (cancelled < bids.size()) {
        return fail(fmt::format("Failed to cancel {} of {} bid(s)", bids.size() - cancelled, bids.size()));
    }
    return {};
}

Result<void> cancel_all(context::Context& ctx, const api::ApiConfiguration& config, bool yes) {
    ctx.out.print("Fetching active bids...\n");
    auto bids = fetch_all_bids(config);
    if (!bids) return tl::unexpected(std::move(bids.error()));
    retain_bids_not_terminated(*bids);
    if (bids->empty()) {
        ctx.out.print("No active bids to cancel.\n");
        return {};
    }
    ctx.out.print("\nActive bids to cancel:\n");
    print_bid_lines(ctx, *bids);
    if (!yes) {
        auto answer = ask(ctx, fmt::format("Cancel ALL {} active bid(s)?", bids->size()));
        if (!answer) return tl::unexpected(std::move(answer.error()));
        if (!*answer) {
            ctx.out.print("Cancelled.\n");
            return {};
        }
    }
    return cancel_each(ctx, config, *bids);
}

Result<void> cancel_matching(context::Context& ctx, const api::ApiConfiguration& config, const std::string& pattern,
                             bool yes) {
    ctx.out.print("Fetching bids matching pattern '{}'...\n", pattern);
    auto bids = fetch_all_bids(config);
    if (!bids) return tl::unexpected(std::move(bids.error()));
    retain_active_bids_matching(*bids, pattern);
    if (bids->empty()) {
        ctx.out.print("No active bids matching pattern '{}'.\n", pattern);
        return {};
    }
    ctx.out.print("\nMatching bids:\n");
    print_bid_lines(ctx, *bids);
    if (!yes) {
        auto answer = ask(ctx, fmt::format("Cancel {} bid(s) matching '{}'?", bids->size(), pattern));
        if (!answer) return tl::unexpected(std::move(answer.error()));
        if (!*answer) {
            ctx.out.print("Cancelled.\n");
            return {};
        }
    }
    return cancel_each(ctx, config, *bids);
}

Result<models::BidModel> pick_active_bid(context::Context& ctx, const api::ApiConfiguration& config) {
    ctx.out.print("Fetching active bids...\n");
    auto bids = fetch_all_bids(config);
    if (!bids) return tl::unexpected(std::move(bids.error()));
    retain_bids_not_terminated(*bids);
    if (bids->empty()) return fail("No active bids found");
    output::stable_sort_by(*bids, output::bid_newest_first_order);
    auto chosen = api::pick_one(ctx.prompts, "Select bid to delete", output::format_bid_detail_items(*bids));
    if (!chosen) return tl::unexpected(std::move(chosen.error()));
    return std::move((*bids)[*chosen]);
}

Result<void> cancel_one(context::Context& ctx, const api::ApiConfiguration& config, const models::BidModel& bid,
                        bool yes) {
    ctx.out.print("\nBid to delete:\n");
    ctx.out.print("  Name:   {}\n", bid.name);
    ctx.out.print("  FID:    {}\n", bid.fid);
    ctx.out.print("  Type:   {}\n", bid.instance_type);
    ctx.out.print("  Status: {}\n", models::variant_name(bid.status));
    ctx.out.print("  Instances: {}/{}\n", bid.instances.size(), bid.instance_quantity);
    ctx.out.print("\n");
    if (!yes) {
        auto answer = ask(ctx, fmt::format("Cancel bid '{}'?", bid.name));
        if (!answer) return tl::unexpected(std::move(answer.error()));
        if (!*answer) {
            ctx.out.print("Cancelled.\n");
            return {};
        }
    }
    ctx.out.print("Cancelling bid '{}'...\n", bid.name);
    auto done = api::wait(config, api::cancel_bid(config, bid.fid));
    if (!done) return tl::unexpected(std::move(done.error()));
    ctx.out.print("Bid '{}' cancelled successfully.\n", bid.name);
    return {};
}

}  // namespace

void retain_active_bids_matching(BidList& bids, std::string_view pattern) {
    std::erase_if(bids, [pattern](const models::BidModel& bid) {
        return bid.status == models::BidStatus::Terminated || !api::matches_wildcard(pattern, bid.name);
    });
}

Result<void> run_instance_delete(context::Context& ctx, const cli::instance::Delete& args) {
    auto config = ctx.api();
    if (!config) return tl::unexpected(std::move(config.error()));

    if (args.all) return cancel_all(ctx, *config, args.yes);
    if (args.name_pattern) return cancel_matching(ctx, *config, *args.name_pattern, args.yes);

    auto bid = args.bid_name ? find_named_bid(ctx, *config, *args.bid_name, "Select which bid to delete")
                             : pick_active_bid(ctx, *config);
    if (!bid) return tl::unexpected(std::move(bid.error()));
    return cancel_one(ctx, *config, *bid, args.yes);
}

}  // namespace zelk::commands::instance
