/*
 * Builds the error for a cluster that has no kube_host yet, and picks out the names of the SSH
 * keys whose FIDs are listed.
 */
#include "commands/kubernetes/shared/cluster_helpers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

CommandError make_missing_kube_host_error(std::string_view cluster_name) {
    // The cluster name goes through term::visible before it is placed in the message.
    return CommandError(fmt::format("Cluster '{}' does not have a kube_host yet. It may still be provisioning.",
                                    term::visible(cluster_name)));
}

std::vector<std::string> listed_key_names(const std::vector<quorvan::models::NewSshKeyModel>& keys,
                                          const std::vector<std::string>& fids) {
    std::vector<std::string> names;
    for (const auto& key : keys) {
        // This is a linear search of `fids` for each key; each key is visited once, so it is added
        // at most once.
        if (std::find(fids.begin(), fids.end(), key.fid) != fids.end()) names.push_back(key.name);
    }
    return names;
}

}  // namespace zelk::commands::kubernetes
