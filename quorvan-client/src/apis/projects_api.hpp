/*
 * Declares the request function for GET /v2/projects.
 */
#pragma once
// GET /v2/projects.

#include <vector>

#include "apis/endpoint_support.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::ProjectModel>, models::GetProjectsV2ProjectsGetError>>
get_projects_v2_projects_get(const ApiConfiguration& config);

}  // namespace quorvan::apis
