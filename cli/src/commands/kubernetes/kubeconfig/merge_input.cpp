/*
 * Gives the fetched document a current context that no context in it or in the local document
 * defines, so kubectl selects none.
 */
#include "commands/kubernetes/kubeconfig/merge_input.hpp"

#include <string>

#include <fmt/format.h>

namespace zelk::commands::kubernetes {

KubeConfig fetched_for_merge(KubeConfig fetched, const KubeConfig* local) {
    const std::string base = "zelk-merge-selects-nothing";
    auto taken = [&](const std::string& name) {
        return first_named(fetched.contexts, name) || (local && first_named(local->contexts, name));
    };
    std::string name = base;
    // When the base name is taken, the next tries are base-1, base-2 and so on.
    for (int number = 1; taken(name); ++number) name = fmt::format("{}-{}", base, number);
    fetched.current_context = std::move(name);
    return fetched;
}

}  // namespace zelk::commands::kubernetes
