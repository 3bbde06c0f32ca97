#pragma once
// Instances and one page of the instance list. An InstanceModel copies as an
// independent deep copy (plain value semantics).

#include <optional>
#include <string>
#include <vector>

#include "json/model_descriptor.hpp"
#include "models/status_enums.hpp"

namespace quorvan::models {

struct InstanceModel {
    std::string fid;
    std::string name;
    std::string project;
    std::string created_at;
    std::string created_by;
    std::string instance_type;
    std::optional<std::string> region;
    std::optional<std::string> bid;
    std::optional<std::string> reservation;
    std::optional<std::string> ssh_destination;
    std::optional<std::string> private_ip;
    InstanceStatus status = InstanceStatus::StatusNew;

    bool operator==(const InstanceModel&) const = default;
};

struct GetInstancesResponse {
    std::vector<InstanceModel> data;
    std::optional<std::string> next_cursor;

    bool operator==(const GetInstancesResponse&) const = default;
};

extern const json::ModelDescriptor instance_model_descriptor;
extern const json::ModelDescriptor get_instances_response_descriptor;

}  // namespace quorvan::models
