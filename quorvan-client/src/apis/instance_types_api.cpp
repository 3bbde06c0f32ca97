/*
 * Sends GET /v2/instance-types through http::execute. The body is decoded with
 * decode_instance_type_list, and error bodies are read as the endpoint's error enum.
 */
#include "apis/instance_types_api.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::InstanceTypeModel>, models::GetInstanceTypesV2InstanceTypesGetError>>
get_instance_types_v2_instance_types_get(const ApiConfiguration& config) {
    using E = models::GetInstanceTypesV2InstanceTypesGetError;
    return http::execute<std::vector<models::InstanceTypeModel>, E>(
        config, {http::Method::Get, "/v2/instance-types", {}, {}}, &models::decode_instance_type_list,
        EndpointErrorReader<E>{}, "Vec&lt;models::InstanceTypeModel&gt;");
}

}  // namespace quorvan::apis
