/*
 * Pairs spot availability records with their instance types by FID and turns each pair into a
 * table row or a JSON object. A pair holds pointers into the type map and the availability vector,
 * so both must outlive any row built from it. The builders turn numbers and prices into text for
 * the rows, and each row's cells() lays that text out as columns.
 */
#include "commands/instance/type_rows.hpp"

#include <fmt/format.h>

#include "output/json_document.hpp"

namespace zelk::commands::instance {

namespace models = quorvan::models;

namespace {

// A missing price shows as "-"; "1.20" becomes "1.20/hr".
std::string per_hour(const std::optional<std::string>& price) { return price ? fmt::format("{}/hr", *price) : "-"; }

}  // namespace

void retain_availability_in_region(std::vector<models::AuctionModel>& availability, std::string_view region) {
    // The comparison is exact, so a region spelled with different case does not match.
    std::erase_if(availability, [region](const models::AuctionModel& record) { return record.region != region; });
}

std::optional<InstanceTypeAvailability> pair_type_with_availability(const platform_access::InstanceTypeMap& types,
                                                                    const models::AuctionModel& record) {
    const auto found = types.find(record.instance_type);
    // A record whose instance type is not in the map yields nothing, and callers skip it.
    if (found == types.end()) return std::nullopt;
    // Holds pointers rather than copies, so the entry is only valid while both the map and the
    // record live.
    return InstanceTypeAvailability{&found->second, &record};
}

std::optional<nlohmann::json> pair_type_with_availability_json(const platform_access::InstanceTypeMap& types,
                                                               const models::AuctionModel& record) {
    const auto found = types.find(record.instance_type);
    if (found == types.end()) return std::nullopt;
    const models::InstanceTypeModel& type = found->second;
    nlohmann::json object = nlohmann::json::object();
    object["capacity"] = record.capacity;
    object["fid"] = type.fid;
    // The key is gpu_count even though the model field is num_gpus; spot_price and win_price below
    // likewise come from the last and lowest allocated prices.
    object["gpu_count"] = type.num_gpus;
    object["gpu_memory_gb"] = type.gpu_memory_gb;
    object["gpu_type"] = type.gpu_type;
    object["name"] = type.name;
    object["ram_gb"] = type.ram_gb;
    object["region"] = record.region;
    object["spot_price"] = record.last_instance_price;
    // win_price is null when no allocated price is known.
    object["win_price"] = output::text_or_null(record.lowest_allocated_price);
    return object;
}

std::array<term::Cell, 7> InstanceTypeRow::cells() const {
    using term::Cell;
    // The GPU column joins the count prefix with the type, e.g. "8x " and the type name.
    return {name, fid, Cell::prefixed(gpu_count, gpu_type), region, Cell::own(capacity), spot_price, win_price};
}

std::array<term::Cell, 10> InstanceTypeDetailRow::cells() const {
    using term::Cell;
    return {name,
            fid,
            gpu_type,
            Cell::own(gpu_count),
            Cell::own(gpu_memory),
            Cell::own(ram),
            region,
            Cell::own(capacity),
            spot_price,
            win_price};
}

InstanceTypeRow build_availability_row(const InstanceTypeAvailability& entry) {
    const auto& type = *entry.type;
    const auto& record = *entry.record;
    return {type.name,
            type.fid,
            fmt::format("{}x ", type.num_gpus),
            type.gpu_type,
            record.region,
            std::to_string(record.capacity),
            fmt::format("{}/hr", record.last_instance_price),
            per_hour(record.lowest_allocated_price)};
}

InstanceTypeDetailRow build_availability_detail_row(const InstanceTypeAvailability& entry) {
    const auto& type = *entry.type;
    const auto& record = *entry.record;
    return {type.name,
            type.fid,
            type.gpu_type,
            std::to_string(type.num_gpus),
            fmt::format("{}GB", type.gpu_memory_gb),
            fmt::format("{}GB", type.ram_gb),
            record.region,
            std::to_string(record.capacity),
            fmt::format("{}/hr", record.last_instance_price),
            per_hour(record.lowest_allocated_price)};
}

}  // namespace zelk::commands::instance
