#pragma once
// What `instance list` makes of a bid: its table row and its JSON object,
// plus the creator names and the filter the bid listings share.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/account_models.hpp"
#include "models/bid_model.hpp"
#include "platform_access/account_lists.hpp"
#include "util/seeded_string_hash.hpp"

namespace zelk::commands::instance {

// Teammate FID to user name.
using TeammateNames = std::unordered_map<std::string, std::string, util::SeededStringHash>;

// Teammates without a user name add nothing; of two with one FID the later
// wins.
TeammateNames map_teammate_names(const std::vector<quorvan::models::TeammateResponse>& teammates);

// Drops Terminated bids, keeping the order of the rest.
void retain_bids_not_terminated(std::vector<quorvan::models::BidModel>& bids);

struct BidRow {
    std::string name;
    std::string instance_type;
    std::string region;
    std::string status;
    std::string instances;
    std::string created_by;
    std::string age;

    static constexpr std::array<std::string_view, 7> headers{"Name",      "Instance Type", "Region", "Status",
                                                             "Instances", "Created By",    "Age"};
    // The platform's texts, held as received; the status is coloured.
    static constexpr std::array<bool, 7> outside_text{true, true, true, false, false, true, false};
    // Views of the texts above, in column order.
    std::array<std::string_view, 7> cells() const;
};

// The age is read against `now`.
BidRow build_bid_row(const quorvan::models::BidModel& bid, const platform_access::InstanceTypeMap& types,
                     const TeammateNames& names, std::chrono::system_clock::time_point now);

// The bid as `instance list --json` shows it: the shared fields, the
// creator's FID and name (or null), the instance FIDs.
nlohmann::json build_bid_json(const quorvan::models::BidModel& bid, const TeammateNames& names);

}  // namespace zelk::commands::instance
