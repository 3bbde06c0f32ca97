/*
 * Declares the request function for GET /v2/instance-types.
 */
#pragma once
// GET /v2/instance-types.

#include <vector>

#include "apis/endpoint_support.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::InstanceTypeModel>, models::GetInstanceTypesV2InstanceTypesGetError>>
get_instance_types_v2_instance_types_get(const ApiConfiguration& config);

}  // namespace quorvan::apis
