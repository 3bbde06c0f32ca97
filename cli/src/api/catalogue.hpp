#pragma once
// The catalogue fetches: teammates, instance types (as a map by FID), spot
// availability, SSH keys and projects, each one request.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/operation.hpp"
#include "models/account_models.hpp"
#include "models/instance_type_model.hpp"

namespace zelk::api {

// A string hash seeded once per process, so that nobody comes to rely on
// the order in which the map's entries are visited.
struct SeededStringHash {
    std::size_t operator()(const std::string& text) const noexcept;
};

using InstanceTypeMap = std::unordered_map<std::string, quorvan::models::InstanceTypeModel, SeededStringHash>;

// Keyed by `fid`; of two records with one `fid` the later wins.
InstanceTypeMap map_instance_types(std::vector<quorvan::models::InstanceTypeModel> types);

Operation<std::vector<quorvan::models::ProjectModel>> list_projects(const ApiConfiguration& config);
Operation<std::vector<quorvan::models::TeammateResponse>> list_teammates(const ApiConfiguration& config);
Operation<InstanceTypeMap> list_instance_types(const ApiConfiguration& config);
Operation<std::vector<quorvan::models::AuctionModel>> list_spot_availability(const ApiConfiguration& config);
Operation<std::vector<quorvan::models::NewSshKeyModel>> list_ssh_keys(const ApiConfiguration& config,
                                                                      std::string project);

// Instance types and spot availability fetched together (instance create,
// instance list-types); the first failure ends both.
Result<std::pair<InstanceTypeMap, std::vector<quorvan::models::AuctionModel>>> fetch_types_and_availability(
    const ApiConfiguration& config);

}  // namespace zelk::api
