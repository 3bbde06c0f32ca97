#include "commands/kubernetes/kubeconfig_merge_input.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>

namespace zelk::commands::kubernetes {

namespace {

// Whether the local current context, read with the fetched entries in
// front (the first of a name wins), takes its context, cluster or user
// from the fetched document.
bool local_current_reaches_fetched(const KubeConfig& local, const KubeConfig& fetched) {
    const std::string& current = local.current_context;
    if (current.empty()) return false;
    if (first_named(fetched.contexts, current)) return true;
    const ContextEntry* context = first_named(local.contexts, current);
    if (!context) return false;
    return first_named(fetched.clusters, context->context.cluster) || first_named(fetched.users, context->context.user);
}

// A context name that neither document defines.
std::string undefined_context_name(const KubeConfig& fetched, const KubeConfig& local) {
    const std::string base = "zelk-merge-selects-nothing";
    std::string name = base;
    for (int number = 1; first_named(fetched.contexts, name) || first_named(local.contexts, name); ++number)
        name = fmt::format("{}-{}", base, number);
    return name;
}

}  // namespace

KubeConfig fetched_for_merge(KubeConfig fetched, const KubeConfig* local) {
    fetched.current_context.clear();
    if (local && local_current_reaches_fetched(*local, fetched))
        fetched.current_context = undefined_context_name(fetched, *local);
    return fetched;
}

}  // namespace zelk::commands::kubernetes
