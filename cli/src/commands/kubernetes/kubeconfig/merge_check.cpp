/*
 * Checks, after kubectl's merge, that every cluster, context and user named in the fetched
 * kubeconfig, and in the local one when there is one, still appears by name in the merged
 * document. check_kind handles one kind at a time, fetched entries before local ones. The first
 * missing name fails the whole check with a message quoting it. Only names are compared, so a
 * local entry replaced by a fetched one of the same name passes.
 */
#include "commands/kubernetes/kubeconfig/merge_check.hpp"

#include <string_view>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/fetched_text.hpp"
#include "support/expected.hpp"
#include "util/keyed_string_hash.hpp"

namespace zelk::commands::kubernetes {

namespace {

template <class Entry>
Result<void> check_kind(const std::vector<Entry>* local, const std::vector<Entry>& fetched,
                        const std::vector<Entry>& merged, std::string_view kind) {
    // The merged names are gathered once, so each lookup below is a set lookup rather than a scan
    // of `merged`.
    util::TextSet present;
    for (const auto& entry : merged) present.insert(entry.name);
    auto require = [&](const Entry& entry, std::string_view origin) -> Result<void> {
        if (present.count(entry.name) != 0) return {};
        return fail(
            fmt::format("kubectl's merge lost the {} {} of the {} kubeconfig; the kubeconfig was left unchanged", kind,
                        quoted_excerpt(entry.name), origin));
    };
    for (const auto& entry : fetched) ZELK_TRY(require(entry, "cluster's"));
    if (local) {
        for (const auto& entry : *local) ZELK_TRY(require(entry, "local"));
    }
    return {};
}

}  // namespace

Result<void> check_merged_kubeconfig(const KubeConfig* local, const KubeConfig& fetched, const KubeConfig& merged) {
    // A null `local` means there was no local file, so only the fetched entries must survive.
    ZELK_TRY(check_kind(local ? &local->clusters : nullptr, fetched.clusters, merged.clusters, "cluster"));
    ZELK_TRY(check_kind(local ? &local->contexts : nullptr, fetched.contexts, merged.contexts, "context"));
    ZELK_TRY(check_kind(local ? &local->users : nullptr, fetched.users, merged.users, "user"));
    return {};
}

}  // namespace zelk::commands::kubernetes
