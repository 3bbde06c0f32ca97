#pragma once
// What `instance list-types` makes of the spot market: each availability
// record paired with its instance type, as a table row or a JSON object.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/instance_type_model.hpp"
#include "platform_access/account_lists.hpp"
#include "term/table.hpp"

namespace zelk::commands::instance {

// One instance type offered in one region: the decoded type and
// availability record, which stay while it is used.
struct InstanceTypeAvailability {
    const quorvan::models::InstanceTypeModel* type = nullptr;
    const quorvan::models::AuctionModel* record = nullptr;
};

// Keeps, in order, the records of exactly this region (case-sensitive).
void retain_availability_in_region(std::vector<quorvan::models::AuctionModel>& availability, std::string_view region);

// Nothing when the record names an instance type the map does not hold.
std::optional<InstanceTypeAvailability> pair_type_with_availability(const platform_access::InstanceTypeMap& types,
                                                                    const quorvan::models::AuctionModel& record);
std::optional<nlohmann::json> pair_type_with_availability_json(const platform_access::InstanceTypeMap& types,
                                                               const quorvan::models::AuctionModel& record);

// The rows view the type's and the record's texts (a type offered in many
// regions is shown by many rows) beside the texts made for the row: zelk's
// numbers and units, and the prices with their unit, which are the
// platform's texts and shown as such.
struct InstanceTypeRow {
    std::string_view name;
    std::string_view fid;
    std::string gpu_count;  // "8x ", before the GPU type
    std::string_view gpu_type;
    std::string_view region;
    std::string capacity;
    std::string spot_price;
    std::string win_price;

    static constexpr std::array<std::string_view, 7> headers{"Name",     "FID",        "GPUs",     "Region",
                                                             "Capacity", "Spot Price", "Win Price"};
    std::array<term::Cell, 7> cells() const;
};

struct InstanceTypeDetailRow {
    std::string_view name;
    std::string_view fid;
    std::string_view gpu_type;
    std::string gpu_count;
    std::string gpu_memory;
    std::string ram;
    std::string_view region;
    std::string capacity;
    std::string spot_price;
    std::string win_price;

    static constexpr std::array<std::string_view, 10> headers{"Name", "FID",    "GPU Type", "GPU Count",  "GPU Mem",
                                                              "RAM",  "Region", "Capacity", "Spot Price", "Win Price"};
    std::array<term::Cell, 10> cells() const;
};

InstanceTypeRow build_availability_row(const InstanceTypeAvailability& entry);
InstanceTypeDetailRow build_availability_detail_row(const InstanceTypeAvailability& entry);

}  // namespace zelk::commands::instance
