/*
 * Sends GET /v2/me/teammates and decodes the teammate list, reading error bodies as the endpoint's
 * error enum.
 */
#include "apis/profile_api.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::TeammateResponse>, models::GetMyTeammatesV2MeTeammatesGetError>>
get_my_teammates_v2_me_teammates_get(const ApiConfiguration& config) {
    using E = models::GetMyTeammatesV2MeTeammatesGetError;
    return http::execute<std::vector<models::TeammateResponse>, E>(
        config, {http::Method::Get, "/v2/me/teammates", {}, {}}, &models::decode_teammate_list,
        EndpointErrorReader<E>{}, "Vec&lt;models::TeammateResponse&gt;");
}

}  // namespace quorvan::apis
