/*
 * Carries out instance list: fetches the bids, the instance types and the teammates together,
 * drops terminated bids unless --all or --state is given, sorts them, and writes either a JSON
 * list or a table with a total. A --state value is sent to the platform as its status text, so the
 * platform does that filtering.
 */
#include "commands/instance/list.hpp"

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/instance/bid_rows.hpp"
#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "output/json_document.hpp"
#include "output/sort_orders.hpp"
#include "output/table_rows.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/operation.hpp"
#include "support/expected.hpp"

namespace zelk::commands::instance {

namespace {

using InstanceListFetches = std::tuple<std::vector<quorvan::models::BidModel>, platform_access::InstanceTypeMap,
                                       std::vector<quorvan::models::TeammateResponse>>;

// The bids (all pages, or one page with a limit), the instance types and the
// teammates, in flight together; the first failure ends all three.
Result<InstanceListFetches> block_on_instance_list_fetches(const platform_access::ApiConfiguration& config,
                                                           std::optional<std::string> status,
                                                           std::optional<std::int32_t> limit) {
    return platform_access::block_on_together(
        config, platform_access::list_bids(config, std::nullopt, std::move(status), limit),
        platform_access::list_instance_types(config), platform_access::list_teammates(config));
}

}  // namespace

Result<void> run_instance_list(context::Context& ctx, const List& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ctx.out.print("Fetching bids...\n");
    std::optional<std::string> status;
    // E.g. --state running sends "running" while --state open sends "Open", as state_filter_text
    // maps them.
    if (args.state) status = std::string(state_filter_text(*args.state));

    ZELK_TRY_ASSIGN(auto fetched, block_on_instance_list_fetches(config, std::move(status), args.limit));
    // The bindings refer into fetched, so the bids can be filtered and sorted in place.
    auto& [bids, types, teammates] = fetched;

    // The name map is built once and shared by the JSON and table paths.
    const TeammateNames names = map_teammate_names(teammates);
    // With a state given, the platform's answer is kept as it is, so a state that covers
    // terminated bids is not emptied here.
    if (!args.all && !args.state) retain_bids_not_terminated(bids);
    output::sort_bids(bids);

    if (args.json) {
        // Each bid's object is made as it is written: the objects copy the
        // creator's name, which every bid of one teammate shows.
        return output::write_json_list_document(ctx.out, "bids", bids.size(),
                                                [&](std::size_t i) { return build_bid_json(bids[i], names); });
    }

    // Only the table path reaches this; an empty JSON list is still written as a document above.
    if (bids.empty()) {
        ctx.out.write(args.all ? "No bids found.\n" : "No active bids found. Use --all to show all bids.\n");
        return {};
    }

    std::vector<BidRow> rows;
    rows.reserve(bids.size());
    // The time is read once, so every row's age is measured from the same instant.
    const auto now = ctx.clock.wall_now();
    for (const auto& bid : bids) rows.push_back(build_bid_row(bid, types, names, now));
    output::write_rows(ctx.out, rows);
    ctx.out.print("\nTotal: {} bid(s)\n", rows.size());
    return {};
}

}  // namespace zelk::commands::instance
