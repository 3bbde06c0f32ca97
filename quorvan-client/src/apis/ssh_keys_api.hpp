/*
 * Declares the request function for GET /v2/ssh-keys, filtered by project.
 */
#pragma once
// GET /v2/ssh-keys?project=...

#include <string>
#include <vector>

#include "apis/endpoint_support.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::NewSshKeyModel>, models::GetSshKeysV2SshKeysGetError>>
get_ssh_keys_v2_ssh_keys_get(const ApiConfiguration& config, const std::string& project);

}  // namespace quorvan::apis
