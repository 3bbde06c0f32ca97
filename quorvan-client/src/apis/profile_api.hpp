/*
 * Declares the request function for GET /v2/me/teammates.
 */
#pragma once
// GET /v2/me/teammates.

#include <vector>

#include "apis/endpoint_support.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::TeammateResponse>, models::GetMyTeammatesV2MeTeammatesGetError>>
get_my_teammates_v2_me_teammates_get(const ApiConfiguration& config);

}  // namespace quorvan::apis
