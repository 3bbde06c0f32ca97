/*
 * Sends GET /v2/ssh-keys with the project as a query pair, decodes the key list, and reads error
 * bodies as the endpoint's error enum.
 */
#include "apis/ssh_keys_api.hpp"

#include "http/form_encoding.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::NewSshKeyModel>, models::GetSshKeysV2SshKeysGetError>>
get_ssh_keys_v2_ssh_keys_get(const ApiConfiguration& config, const std::string& project) {
    using E = models::GetSshKeysV2SshKeysGetError;
    // project is always added, even when empty.
    http::QueryBuilder query;
    query.add("project", project);
    return http::execute<std::vector<models::NewSshKeyModel>, E>(
        config, {http::Method::Get, "/v2/ssh-keys", query.text(), {}}, &models::decode_ssh_key_list,
        EndpointErrorReader<E>{}, "Vec&lt;models::NewSshKeyModel&gt;");
}

}  // namespace quorvan::apis
