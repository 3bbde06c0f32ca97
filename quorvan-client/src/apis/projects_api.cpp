/*
 * Sends GET /v2/projects with no query or body, decodes the project list, and reads error bodies
 * as the endpoint's error enum.
 */
#include "apis/projects_api.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::ProjectModel>, models::GetProjectsV2ProjectsGetError>>
get_projects_v2_projects_get(const ApiConfiguration& config) {
    using E = models::GetProjectsV2ProjectsGetError;
    return http::execute<std::vector<models::ProjectModel>, E>(config, {http::Method::Get, "/v2/projects", {}, {}},
                                                               &models::decode_project_list, EndpointErrorReader<E>{},
                                                               "Vec&lt;models::ProjectModel&gt;");
}

}  // namespace quorvan::apis
