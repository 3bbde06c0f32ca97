#pragma once
// The names of the SSH keys a cluster lists by FID.

#include <string>
#include <vector>

#include "models/account_models.hpp"

namespace zelk::commands::kubernetes {

// The `name` of every key whose `fid` equals one of `fids` byte for byte, in
// the order of `keys`, each key at most once; FIDs that match no key are
// ignored.
std::vector<std::string> listed_key_names(const std::vector<quorvan::models::NewSshKeyModel>& keys,
                                          const std::vector<std::string>& fids);

}  // namespace zelk::commands::kubernetes
