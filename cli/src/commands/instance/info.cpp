#include "commands/instance/info.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/instance/bid_selection.hpp"
#include "output/age.hpp"
#include "output/bid_json.hpp"
#include "output/instance_rows.hpp"
#include "output/json_document.hpp"
#include "output/picker_items.hpp"
#include "output/sort_orders.hpp"
#include "output/status_colours.hpp"
#include "output/table_rows.hpp"
#include "platform_access/bids.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/pickers.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;

namespace {

// Any bid of the account, terminated ones included; the picker is shown
// even for a single bid.
Result<models::BidModel> pick_any_bid(context::Context& ctx, const platform_access::ApiConfiguration& config) {
    ctx.out.print("Fetching bids...\n");
    ZELK_TRY_ASSIGN(auto bids,
                    platform_access::block_on(
                        config, platform_access::list_bids(config, std::nullopt, std::nullopt, std::nullopt)));
    if (bids.empty()) return fail("No bids found");
    output::sort_bids(bids);
    ZELK_TRY_ASSIGN(auto chosen, platform_access::pick_one(ctx.prompts, "Select bid to view",
                                                           output::format_bid_detail_items(bids)));
    return std::move(bids[chosen]);
}

// The shared fields with the creator and the end of the bid.
nlohmann::json bid_json(const models::BidModel& bid) {
    nlohmann::json object = output::make_bid_json(bid);
    object["created_by"] = bid.created_by;
    object["deactivated_at"] = output::text_or_null(bid.deactivated_at);
    return object;
}

void print_bid_block(context::Context& ctx, const models::BidModel& bid,
                     const std::vector<platform_access::ProjectInstance>& instances) {
    using term::visible;
    std::string text = "\n";
    text += fmt::format("Bid: {}\n", visible(bid.name));
    text += std::string(40, '=') + "\n";
    text += fmt::format("FID:            {}\n", visible(bid.fid));
    text += fmt::format("Project:        {}\n", visible(bid.project));
    text += fmt::format("Status:         {}\n", output::colorize_bid_status(bid.status));
    text += fmt::format("Instance Type:  {}\n", visible(bid.instance_type));
    text += fmt::format("Region:         {}\n", bid.region ? visible(*bid.region) : std::string("any"));
    // The platform keeps the price as sent, sign included ("$12.00").
    const char* sign = bid.limit_price.starts_with('$') ? "" : "$";
    text += fmt::format("Max Price:      {}{}/hr\n", sign, visible(bid.limit_price));
    text += fmt::format("Instances:      {}/{}\n", bid.instances.size(), bid.instance_quantity);
    text += fmt::format("Created:        {} ({})\n", visible(bid.created_at),
                        output::format_age(bid.created_at, ctx.clock.wall_now()));
    text += fmt::format("Created By:     {}\n", visible(bid.created_by));
    if (bid.deactivated_at) text += fmt::format("Deactivated:    {}\n", visible(*bid.deactivated_at));
    if (!instances.empty()) {
        auto rows = output::build_instance_row<output::BidInstanceRow>(instances);
        text += fmt::format("\nInstances:\n{}\n", output::render_rows(rows));
    }
    text += "\n";
    ctx.out.write(text);
}

}  // namespace

Result<void> run_instance_info(context::Context& ctx, const Info& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ZELK_TRY_ASSIGN(auto bid, args.bid_name ? find_named_bid(ctx, config, *args.bid_name, "Select which bid")
                                            : pick_any_bid(ctx, config));

    ZELK_TRY_ASSIGN(auto fetched,
                    platform_access::block_on(config, platform_access::list_instances(config, bid.project)));
    const auto instances = output::retain_listed_instances(std::move(fetched), bid.instances);

    if (!args.json) {
        print_bid_block(ctx, bid, instances);
        return {};
    }
    nlohmann::json document = nlohmann::json::object();
    document["bid"] = bid_json(bid);
    document["instances"] = output::build_instance_json(instances);
    ZELK_TRY_ASSIGN(auto text, output::json_document_text(document));
    ctx.out.write(text);
    return {};
}

}  // namespace zelk::commands::instance
