#pragma once
// What `instance list` makes of a bid: its table row and its JSON object,
// plus the creator names and the filter the bid listings share.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "platform_access/account_lists.hpp"
#include "term/table.hpp"
#include "util/keyed_string_hash.hpp"

namespace zelk::commands::instance {

// Teammate FID to user name.
using TeammateNames = util::TextMap<std::string>;

// Teammates without a user name add nothing; of two with one FID the later
// wins.
TeammateNames map_teammate_names(const std::vector<quorvan::models::TeammateResponse>& teammates);

// Drops Terminated bids, keeping the order of the rest.
void retain_bids_not_terminated(std::vector<quorvan::models::BidModel>& bids);

// Views of the bid's texts, of its type's name and of its creator's name
// (the decoded models', shared by every row that shows them), beside the
// texts zelk makes for the row.
struct BidRow {
    std::string_view name;
    std::string_view instance_type;
    std::string_view region;
    std::string status;  // coloured
    std::string instances;
    std::string_view created_by;
    std::string age;

    static constexpr std::array<std::string_view, 7> headers{"Name",      "Instance Type", "Region", "Status",
                                                             "Instances", "Created By",    "Age"};
    // In column order.
    std::array<term::Cell, 7> cells() const;
};

// The age is read against `now`. The row views the bid, the map of types
// and the names, which stay until it is shown.
BidRow build_bid_row(const quorvan::models::BidModel& bid, const platform_access::InstanceTypeMap& types,
                     const TeammateNames& names, std::chrono::system_clock::time_point now);

// The bid as `instance list --json` shows it: the shared fields, the
// creator's FID and name (or null), the instance FIDs.
nlohmann::json build_bid_json(const quorvan::models::BidModel& bid, const TeammateNames& names);

}  // namespace zelk::commands::instance
