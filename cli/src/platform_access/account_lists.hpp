#pragma once
// The account-wide lists: teammates, instance types (as a map by FID), spot
// availability, SSH keys and projects, each one request.

#include <string>
#include <utility>
#include <vector>

#include "models/account_models.hpp"
#include "models/instance_type_model.hpp"
#include "platform_access/operation.hpp"
#include "util/keyed_string_hash.hpp"

namespace zelk::platform_access {

using InstanceTypeMap = util::TextMap<quorvan::models::InstanceTypeModel>;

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

}  // namespace zelk::platform_access
