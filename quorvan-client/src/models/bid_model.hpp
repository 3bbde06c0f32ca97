#pragma once
// Spot bids: the launch settings a bid's instances start with, the bid
// itself and one page of the bid list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/model_descriptor.hpp"
#include "models/status_enums.hpp"

namespace quorvan::models {

struct LaunchSpecificationModel {
    std::vector<std::string> volumes;
    std::vector<std::string> ssh_keys;
    std::optional<std::string> startup_script;
    std::optional<std::string> kubernetes_cluster;
    std::optional<std::string> image_version;
    std::optional<std::int32_t> memory_gb;

    bool operator==(const LaunchSpecificationModel&) const = default;
};

struct BidModel {
    std::string fid;
    std::string name;
    std::string project;
    std::string created_by;
    std::string created_at;
    std::optional<std::string> deactivated_at;
    std::string limit_price;
    std::int32_t instance_quantity = 0;
    std::string instance_type;
    std::optional<std::string> region;
    std::vector<std::string> instances;
    // Held by value: always present once the bid has been read.
    LaunchSpecificationModel launch_specification;
    BidStatus status = BidStatus::Open;

    bool operator==(const BidModel&) const = default;
};

struct GetBidsResponse {
    std::vector<BidModel> data;
    std::optional<std::string> next_cursor;

    bool operator==(const GetBidsResponse&) const = default;
};

extern const json::ModelDescriptor launch_specification_model_descriptor;
extern const json::ModelDescriptor bid_model_descriptor;
extern const json::ModelDescriptor get_bids_response_descriptor;

}  // namespace quorvan::models
