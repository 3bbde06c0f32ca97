/*
 * Turns decoded bids into what the bid listings show: a seven-cell table row and a JSON object,
 * with creator FIDs resolved to user names through a map built once from the teammate list. A row
 * holds views into the bid, the instance type map and the names map, so all three must outlive the
 * row. Only the status, instance count and age are strings the row owns.
 */
#include "commands/instance/bid_rows.hpp"

#include <fmt/format.h>

#include "output/age.hpp"
#include "output/bid_json.hpp"
#include "output/status_colours.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;

TeammateNames map_teammate_names(const std::vector<models::TeammateResponse>& teammates) {
    TeammateNames names;
    names.reserve(teammates.size());
    for (const auto& teammate : teammates) {
        if (teammate.user_name) names.insert_or_assign(teammate.fid, *teammate.user_name);
    }
    return names;
}

void retain_bids_not_terminated(std::vector<models::BidModel>& bids) {
    std::erase_if(bids, [](const models::BidModel& bid) { return bid.status == models::BidStatus::Terminated; });
}

std::array<term::Cell, 7> BidRow::cells() const {
    using term::Cell;
    // The three strings the row owns go in through Cell::own; the views go in as they are.
    return {name, instance_type, region, Cell::own(status), Cell::own(instances), created_by, Cell::own(age)};
}

BidRow build_bid_row(const models::BidModel& bid, const platform_access::InstanceTypeMap& types,
                     const TeammateNames& names, std::chrono::system_clock::time_point now) {
    BidRow row;
    row.name = bid.name;
    const auto type = types.find(bid.instance_type);
    // A type FID missing from the map shows as "Unknown", and a bid with no region shows "-".
    row.instance_type = type != types.end() ? std::string_view(type->second.name) : "Unknown";
    row.region = bid.region ? std::string_view(*bid.region) : "-";
    row.status = output::colorize_bid_status(bid.status);
    // Delivered count over requested quantity; for example, 2 instances of a bid for 4 read "2/4".
    row.instances = fmt::format("{}/{}", bid.instances.size(), bid.instance_quantity);
    const auto creator = names.find(bid.created_by);
    // A creator whose FID has no name in the map is shown by the FID itself.
    row.created_by = creator != names.end() ? std::string_view(creator->second) : std::string_view(bid.created_by);
    row.age = output::format_age(bid.created_at, now);
    return row;
}

nlohmann::json build_bid_json(const models::BidModel& bid, const TeammateNames& names) {
    nlohmann::json object = output::make_bid_json(bid);
    object["created_by"] = bid.created_by;
    const auto creator = names.find(bid.created_by);
    // JSON null, not a missing key, marks a creator whose name is unknown.
    object["created_by_name"] = creator != names.end() ? nlohmann::json(creator->second) : nlohmann::json(nullptr);
    object["instances"] = bid.instances;
    return object;
}

}  // namespace zelk::commands::instance
