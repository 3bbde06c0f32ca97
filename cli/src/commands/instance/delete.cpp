/*
 * Carries out instance delete in four modes: every bid not terminated, the active bids matching a
 * wildcard pattern, one bid by name, or one bid picked from the active ones. The two batch modes
 * share cancel_batch, which fetches every bid, filters it with the mode's select function, lists
 * what is left, confirms and hands the list to cancel_each. The single modes end in cancel_one.
 * Each confirmation defaults to no, and the yes flag skips it.
 */
#include "commands/instance/delete.hpp"

#include <functional>
#include <string>

#include <fmt/format.h>

#include "commands/instance/bid_rows.hpp"
#include "commands/instance/bid_selection.hpp"
#include "output/picker_items.hpp"
#include "output/sort_orders.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/name_matching.hpp"
#include "platform_access/pickers.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"
#include "util/try_context.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;
using BidList = std::vector<models::BidModel>;

namespace {

Result<bool> ask(context::Context& ctx, const std::string& question) {
    // The default of false means an empty answer declines; a prompt that fails becomes an error
    // with this message.
    ZELK_TRY_ASSIGN_CONTEXT(const bool answer, ctx.prompts.confirm(question, false), "Failed to get confirmation");
    return answer;
}

Result<BidList> fetch_all_bids(const platform_access::ApiConfiguration& config) {
    // With no status and no limit passed, the whole list is fetched; each caller filters it
    // afterwards.
    return platform_access::block_on(config,
                                     platform_access::list_bids(config, std::nullopt, std::nullopt, std::nullopt));
}

void print_bid_lines(context::Context& ctx, const BidList& bids) {
    for (const auto& bid : bids) {
        // Shows the attached instances against the requested quantity, e.g. "2/4".
        ctx.out.print("  - {} ({}, {}, {}/{})\n", term::visible(bid.name), term::visible(bid.instance_type),
                      models::variant_name(bid.status), bid.instances.size(), bid.instance_quantity);
    }
    ctx.out.print("\n");
}

// One bid after another; a failure is reported and the loop goes on. The
// command still fails at the end when any cancellation did, so that a
// script never mistakes a partial cancellation for success.
Result<void> cancel_each(context::Context& ctx, const platform_access::ApiConfiguration& config, const BidList& bids) {
    std::size_t cancelled = 0;
    for (const auto& bid : bids) {
        const auto name = term::visible(bid.name);
        ctx.out.print("Cancelling '{}'...\n", name);
        // block_on waits for each cancellation before the next starts, so requests run one at a
        // time and the output stays in order.
        auto done = platform_access::block_on(config, platform_access::cancel_bid(config, bid.fid));
        if (done) {
            ctx.out.print("  Cancelled '{}'\n", name);
            ++cancelled;
        } else {
            ctx.err.print("  Failed to cancel '{}': {}\n", name, term::visible_lines(done.error().message()));
        }
    }
    ctx.out.print("\nDone. Cancelled {} bid(s).\n", cancelled);
    if (cancelled < bids.size()) {
        // E.g. three bids with one cancelled: the Done line reports 1, then the command fails with
        // "Failed to cancel 2 of 3 bid(s)".
        return fail(fmt::format("Failed to cancel {} of {} bid(s)", bids.size() - cancelled, bids.size()));
    }
    return {};
}

// The words of one batch mode around the shared steps: fetch every bid,
// keep the ones the mode selects, list them, confirm, cancel one by one.
struct BatchMode {
    std::string fetching;   // printed before the fetch
    std::string none_left;  // printed when nothing is selected
    std::string heading;    // above the list of selected bids
    // Filters the fetched list in place, erasing the bids the mode does not act on.
    std::function<void(BidList&)> select;
    std::function<std::string(std::size_t count)> question;  // the confirmation
};

Result<void> cancel_batch(context::Context& ctx, const platform_access::ApiConfiguration& config, const BatchMode& mode,
                          bool yes) {
    ctx.out.print("{}", mode.fetching);
    ZELK_TRY_ASSIGN(auto bids, fetch_all_bids(config));
    // The filter runs before the emptiness check, so a list holding only terminated bids ends with
    // the none_left text and success.
    mode.select(bids);
    if (bids.empty()) {
        ctx.out.print("{}", mode.none_left);
        return {};
    }
    ctx.out.print("\n{}", mode.heading);
    print_bid_lines(ctx, bids);
    // A declined confirmation prints "Cancelled." and still returns success, not failure.
    if (!yes) {
        ZELK_TRY_ASSIGN(auto answer, ask(ctx, mode.question(bids.size())));
        if (!answer) {
            ctx.out.print("Cancelled.\n");
            return {};
        }
    }
    return cancel_each(ctx, config, bids);
}

Result<void> cancel_all(context::Context& ctx, const platform_access::ApiConfiguration& config, bool yes) {
    // The all mode keeps every bid that is not Terminated, whatever its name.
    return cancel_batch(ctx, config,
                        {"Fetching active bids...\n", "No active bids to cancel.\n", "Active bids to cancel:\n",
                         [](BidList& bids) { retain_bids_not_terminated(bids); },
                         [](std::size_t count) { return fmt::format("Cancel ALL {} active bid(s)?", count); }},
                        yes);
}

Result<void> cancel_matching(context::Context& ctx, const platform_access::ApiConfiguration& config,
                             const std::string& pattern, bool yes) {
    // The lambdas capture pattern by reference; they are called only inside cancel_batch, while
    // pattern is still alive.
    return cancel_batch(
        ctx, config,
        {fmt::format("Fetching bids matching pattern '{}'...\n", pattern),
         fmt::format("No active bids matching pattern '{}'.\n", pattern), "Matching bids:\n",
         [&pattern](BidList& bids) { retain_active_bids_matching(bids, pattern); },
         [&pattern](std::size_t count) { return fmt::format("Cancel {} bid(s) matching '{}'?", count, pattern); }},
        yes);
}

Result<models::BidModel> pick_active_bid(context::Context& ctx, const platform_access::ApiConfiguration& config) {
    ctx.out.print("Fetching active bids...\n");
    ZELK_TRY_ASSIGN(auto bids, fetch_all_bids(config));
    retain_bids_not_terminated(bids);
    // Unlike the batch modes, an empty list is an error here, because the command cannot go on
    // without a bid.
    if (bids.empty()) return fail("No active bids found");
    // Newest first; the stable sort keeps the platform's order among bids that compare equal.
    output::stable_sort_by(bids, output::bid_newest_first_order);
    ZELK_TRY_ASSIGN(auto chosen, platform_access::pick_one(ctx.prompts, "Select bid to delete",
                                                           output::format_bid_detail_items(bids)));
    // The index refers to bids because the picker items were built from this same sorted vector.
    return std::move(bids[chosen]);
}

Result<void> cancel_one(context::Context& ctx, const platform_access::ApiConfiguration& config,
                        const models::BidModel& bid, bool yes) {
    ctx.out.print("\nBid to delete:\n");
    const auto name = term::visible(bid.name);
    ctx.out.print("  Name:   {}\n", name);
    ctx.out.print("  FID:    {}\n", term::visible(bid.fid));
    ctx.out.print("  Type:   {}\n", term::visible(bid.instance_type));
    ctx.out.print("  Status: {}\n", models::variant_name(bid.status));
    ctx.out.print("  Instances: {}/{}\n", bid.instances.size(), bid.instance_quantity);
    ctx.out.print("\n");
    if (!yes) {
        ZELK_TRY_ASSIGN(auto answer, ask(ctx, fmt::format("Cancel bid '{}'?", name)));
        if (!answer) {
            ctx.out.print("Cancelled.\n");
            return {};
        }
    }
    ctx.out.print("Cancelling bid '{}'...\n", name);
    // A failed cancellation ends the command with that error, and the success line is not printed.
    ZELK_TRY(platform_access::block_on(config, platform_access::cancel_bid(config, bid.fid)));
    ctx.out.print("Bid '{}' cancelled successfully.\n", name);
    return {};
}

}  // namespace

void retain_active_bids_matching(BidList& bids, std::string_view pattern) {
    std::erase_if(bids, [pattern](const models::BidModel& bid) {
        // A bid is erased when it is terminated or its name fails the match; erase_if keeps the
        // rest in their order.
        return bid.status == models::BidStatus::Terminated || !platform_access::matches_wildcard(pattern, bid.name);
    });
}

Result<void> run_instance_delete(context::Context& ctx, const Delete& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    // The modes are checked in turn: all before a pattern, a pattern before a name.
    if (args.all) return cancel_all(ctx, config, args.yes);
    if (args.name_pattern) return cancel_matching(ctx, config, *args.name_pattern, args.yes);

    // With a name, find_named_bid looks the bid up with the given prompt title; without one the
    // user picks from the active bids.
    ZELK_TRY_ASSIGN(auto bid, args.bid_name ? find_named_bid(ctx, config, *args.bid_name, "Select which bid to delete")
                                            : pick_active_bid(ctx, config));
    return cancel_one(ctx, config, bid, args.yes);
}

}  // namespace zelk::commands::instance
