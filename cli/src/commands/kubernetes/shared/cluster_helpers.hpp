#pragma once
// Small pieces that several cluster commands share: the error of a cluster
// whose control node has no host yet, and the names of a cluster's SSH keys.

#include <string>
#include <string_view>
#include <vector>

#include "models/account_models.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// "Cluster '{name}' does not have a kube_host yet. It may still be
// provisioning." (a message alone, no cause).
CommandError make_missing_kube_host_error(std::string_view cluster_name);

// The `name` of every key whose `fid` equals one of `fids` byte for byte, in
// the order of `keys`, each key at most once; FIDs that match no key are
// ignored.
std::vector<std::string> listed_key_names(const std::vector<quorvan::models::NewSshKeyModel>& keys,
                                          const std::vector<std::string>& fids);

}  // namespace zelk::commands::kubernetes
