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

namespace zelk::commands::instance {

// One instance type offered in one region.
struct InstanceTypeAvailability {
    std::string name;
    std::string fid;
    std::string gpu_type;
    std::string region;
    std::string spot_price;
    std::optional<std::string> win_price;
    std::int32_t gpu_count = 0;
    std::int32_t gpu_memory_gb = 0;
    std::int32_t ram_gb = 0;
    std::int32_t capacity = 0;
};

// Keeps, in order, the records of exactly this region (case-sensitive).
void retain_availability_in_region(std::vector<quorvan::models::AuctionModel>& availability, std::string_view region);

// Nothing when the record names an instance type the map does not hold.
std::optional<InstanceTypeAvailability> pair_type_with_availability(const platform_access::InstanceTypeMap& types,
                                                                    const quorvan::models::AuctionModel& record);
std::optional<nlohmann::json> pair_type_with_availability_json(const platform_access::InstanceTypeMap& types,
                                                               const quorvan::models::AuctionModel& record);

// The cells hold the platform's texts as received, beside zelk's own
// numbers and units: nothing in them is coloured, so the table shows every
// column through term::visible.
struct InstanceTypeRow {
    std::vector<std::string> texts;
    static constexpr std::array<std::string_view, 7> headers{"Name",     "FID",        "GPUs",     "Region",
                                                             "Capacity", "Spot Price", "Win Price"};
    static constexpr std::array<bool, 7> outside_text{true, true, true, true, true, true, true};
    const std::vector<std::string>& cells() const { return texts; }
};

struct InstanceTypeDetailRow {
    std::vector<std::string> texts;
    static constexpr std::array<std::string_view, 10> headers{"Name", "FID",    "GPU Type", "GPU Count",  "GPU Mem",
                                                              "RAM",  "Region", "Capacity", "Spot Price", "Win Price"};
    static constexpr std::array<bool, 10> outside_text{true, true, true, true, true, true, true, true, true, true};
    const std::vector<std::string>& cells() const { return texts; }
};

InstanceTypeRow build_availability_row(const InstanceTypeAvailability& entry);
InstanceTypeDetailRow build_availability_detail_row(const InstanceTypeAvailability& entry);

}  // namespace zelk::commands::instance
