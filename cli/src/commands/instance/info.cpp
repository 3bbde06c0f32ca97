/*
 * Carries out instance info: resolves a bid by name or by picking from every bid, fetches the
 * instances of the bid's project, keeps those the bid lists, and prints either a labelled block or
 * a JSON document holding the bid and its instances.
 */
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
#include "term/detail_line.hpp"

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
    // An account with no bids at all is an error, since there is nothing to show.
    if (bids.empty()) return fail("No bids found");
    // sort_bids gives the same order instance list uses, so the picker matches that table.
    output::sort_bids(bids);
    ZELK_TRY_ASSIGN(auto chosen, platform_access::pick_one(ctx.prompts, "Select bid to view",
                                                           output::format_bid_detail_items(bids)));
    return std::move(bids[chosen]);
}

// The shared fields with the creator and the end of the bid.
nlohmann::json bid_json(const models::BidModel& bid) {
    nlohmann::json object = output::make_bid_json(bid);
    // Added on top of make_bid_json's fields, so this JSON carries two more keys than the
    // created-bid report.
    object["created_by"] = bid.created_by;
    // text_or_null writes null when the bid has no deactivation time.
    object["deactivated_at"] = output::text_or_null(bid.deactivated_at);
    return object;
}

void print_bid_block(context::Context& ctx, const models::BidModel& bid,
                     const std::vector<platform_access::ProjectInstance>& instances) {
    using term::Cell;
    using term::write_line;
    auto& out = ctx.out;
    out.write("\n");
    write_line(out, "Bid: ", {bid.name});
    // The underline is always 40 equal signs, whatever the length of the name.
    out.write(std::string(40, '=') + "\n");
    write_line(out, "FID:            ", {bid.fid});
    write_line(out, "Project:        ", {bid.project});
    const std::string status = output::colorize_bid_status(bid.status);
    write_line(out, "Status:         ", {Cell::own(status)});
    write_line(out, "Instance Type:  ", {bid.instance_type});
    // A bid with no region shows "any".
    write_line(out, "Region:         ", {bid.region ? Cell(*bid.region) : Cell::own("any")});
    // The platform keeps the price as sent, sign included ("$12.00").
    write_line(out, bid.limit_price.starts_with('$') ? "Max Price:      " : "Max Price:      $",
               {bid.limit_price, Cell::own("/hr")});
    // Attached instances over the requested quantity, e.g. "1/3".
    const std::string count = fmt::format("{}/{}", bid.instances.size(), bid.instance_quantity);
    write_line(out, "Instances:      ", {Cell::own(count)});
    // The age is measured against ctx.clock.wall_now() rather than read from the system clock
    // here.
    const std::string age = fmt::format(" ({})", output::format_age(bid.created_at, ctx.clock.wall_now()));
    write_line(out, "Created:        ", {bid.created_at, Cell::own(age)});
    write_line(out, "Created By:     ", {bid.created_by});
    if (bid.deactivated_at) write_line(out, "Deactivated:    ", {*bid.deactivated_at});
    // The Instances section is left out entirely when the bid has none listed.
    if (!instances.empty()) {
        out.write("\nInstances:\n");
        output::write_rows(out, output::build_instance_row<output::BidInstanceRow>(instances));
    }
    out.write("\n");
}

}  // namespace

Result<void> run_instance_info(context::Context& ctx, const Info& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ZELK_TRY_ASSIGN(auto bid, args.bid_name ? find_named_bid(ctx, config, *args.bid_name, "Select which bid")
                                            : pick_any_bid(ctx, config));

    // Instances are listed per project, so every instance of the project comes back and is
    // narrowed on the next line.
    ZELK_TRY_ASSIGN(auto fetched,
                    platform_access::block_on(config, platform_access::list_instances(config, bid.project)));
    // Only the instances named in bid.instances are kept, so the table and the JSON show just this
    // bid's machines.
    const auto instances = output::retain_listed_instances(std::move(fetched), bid.instances);

    if (!args.json) {
        print_bid_block(ctx, bid, instances);
        return {};
    }
    nlohmann::json document = nlohmann::json::object();
    document["bid"] = bid_json(bid);
    document["instances"] = output::build_instance_json(instances);
    // The writer's result is returned, so a failed write fails the command.
    return output::write_json_document(ctx.out, document);
}

}  // namespace zelk::commands::instance
