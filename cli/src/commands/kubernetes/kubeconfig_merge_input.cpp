#include "commands/kubernetes/kubeconfig_merge_input.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace zelk::commands::kubernetes {

namespace {

template <class Entry>
const Entry* find_entry(const std::vector<Entry>& entries, const std::string& name) {
    auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.name == name; });
    return found == entries.end() ? nullptr : &*found;
}

// Whether the local current context, read with the fetched entries in
// front (the first of a name wins), takes its context, cluster or user
// from the fetched document.
bool local_current_reaches_fetched(const KubeConfig& local, const KubeConfig& fetched) {
    const std::string& current = local.current_context;
    if (current.empty()) return false;
    if (find_entry(fetched.contexts, current)) return true;
    const ContextEntry* context = find_entry(local.contexts, current);
    if (!context) return false;
    return find_entry(fetched.clusters, context->context.cluster) || find_entry(fetched.users, context->context.user);
}

// A context name that neither document defines.
std::string undefined_context_name(const KubeConfig& fetched, const KubeConfig& local) {
    const std::string base = "zelk-merge-selects-nothing";
    std::string name = base;
    for (int number = 1; find_entry(fetched.contexts, name) || find_entry(local.contexts, name); ++number)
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
