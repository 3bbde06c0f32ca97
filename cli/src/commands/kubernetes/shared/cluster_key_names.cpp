#include "commands/kubernetes/shared/cluster_key_names.hpp"

#include <algorithm>

namespace zelk::commands::kubernetes {

std::vector<std::string> listed_key_names(const std::vector<quorvan::models::NewSshKeyModel>& keys,
                                          const std::vector<std::string>& fids) {
    std::vector<std::string> names;
    for (const auto& key : keys) {
        if (std::find(fids.begin(), fids.end(), key.fid) != fids.end()) names.push_back(key.name);
    }
    return names;
}

}  // namespace zelk::commands::kubernetes
