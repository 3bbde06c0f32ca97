/*
 * Selects, in the order of `keys`, the names of the SSH keys whose FID appears in a given list.
 */
#include "commands/kubernetes/shared/cluster_key_names.hpp"

#include "util/text_view_set.hpp"

namespace zelk::commands::kubernetes {

std::vector<std::string> listed_key_names(const std::vector<quorvan::models::NewSshKeyModel>& keys,
                                          const std::vector<std::string>& fids) {
    // The set is built once, so each key costs one lookup rather than a scan of `fids`.
    const auto listed = util::view_set(fids);
    std::vector<std::string> names;
    for (const auto& key : keys) {
        if (listed.contains(key.fid)) names.push_back(key.name);
    }
    return names;
}

}  // namespace zelk::commands::kubernetes
