/*
 * Resolves the one cluster `k8s ssh` connects to. gather_clusters_of_projects lists the clusters
 * of the given projects at once. Unlike the listing command, it turns a project's failed request
 * into an empty list, so the other projects' clusters survive. Without a cluster text, the picker
 * shows the sorted clusters that are not Terminated. With a cluster text, select_cluster resolves
 * it and is given a callable that gathers every project's clusters the same way.
 */
#include "commands/kubernetes/ssh_clusters.hpp"

#include <fmt/format.h>

#include "commands/kubernetes/shared/active_status.hpp"
#include "output/cluster_items.hpp"
#include "output/fid_names.hpp"
#include "output/sort_orders.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/cluster_picker.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// One project's clusters; a failure counts as none, so that one project the
// platform will not list does not hide the clusters of the others.
platform_access::Operation<platform_access::ClusterList> clusters_or_none(std::string project,
                                                                          platform_access::ApiConfiguration config) {
    // The project FID is moved in, since this coroutine has no later use for it.
    auto listing = platform_access::list_kubernetes_clusters(config, std::move(project));
    auto clusters = co_await listing;
    if (!clusters) co_return platform_access::ClusterList{};
    co_return std::move(*clusters);
}

Result<models::KubernetesClusterModel> pick_active_cluster(context::Context& ctx,
                                                           const platform_access::ApiConfiguration& config) {
    ctx.out.print("Fetching clusters...\n");
    ZELK_TRY_ASSIGN(const auto projects, platform_access::block_on(config, platform_access::list_projects(config)));
    // This is checked before gathering, so an account without projects gets its own message rather
    // than "No active clusters found".
    if (projects.empty()) return fail("No projects found");
    const output::FidNames project_names(projects);

    auto clusters = gather_clusters_of_projects(config, projects);
    // Terminated clusters are removed before the empty check, so an account holding only
    // terminated clusters reports none active.
    retain_clusters_not_terminated(clusters);
    if (clusters.empty()) return fail("No active clusters found");
    // Sorted with the same order that `k8s list` uses.
    output::sort_clusters(clusters);
    // The label callback captures `project_names` by reference; that is sound because pick_cluster
    // completes before this function returns.
    return platform_access::pick_cluster(ctx, std::move(clusters), "Select cluster to SSH into",
                                         [&](const models::KubernetesClusterModel& cluster) {
                                             return output::cluster_ssh_item(cluster, project_names);
                                         });
}

Result<platform_access::ClusterList> clusters_of_every_project(const platform_access::ApiConfiguration& config) {
    // Unlike the per-project cluster requests, a failure to list the projects is returned as an
    // error.
    ZELK_TRY_ASSIGN(const auto projects, platform_access::block_on(config, platform_access::list_projects(config)));
    return gather_clusters_of_projects(config, projects);
}

}  // namespace

platform_access::ClusterList gather_clusters_of_projects(const platform_access::ApiConfiguration& config,
                                                         const std::vector<models::ProjectModel>& projects) {
    std::vector<platform_access::Operation<platform_access::ClusterList>> fetches;
    fetches.reserve(projects.size());
    for (const auto& project : projects) fetches.push_back(clusters_or_none(project.fid, config));
    auto lists = platform_access::block_on_all(config, std::move(fetches));
    platform_access::ClusterList clusters;
    // Members never fail, so blocking on them cannot either; were it to, no cluster
    // is known, as when every request fails.
    if (!lists) return clusters;
    // The lists are flattened in project order, and each project's clusters keep the order in
    // which their list holds them.
    for (auto& list : *lists)
        for (auto& cluster : list) clusters.push_back(std::move(cluster));
    return clusters;
}

Result<models::KubernetesClusterModel> choose_ssh_cluster(context::Context& ctx,
                                                          const platform_access::ApiConfiguration& config,
                                                          const std::optional<std::string>& cluster) {
    // With no text at all, the picker opens and offers only clusters that are not Terminated.
    if (!cluster) return pick_active_cluster(ctx, config);
    // The callable runs only if select_cluster invokes it, so the projects are listed only on
    // demand.
    return platform_access::select_cluster(ctx, config, *cluster, [&] { return clusters_of_every_project(config); });
}

}  // namespace zelk::commands::kubernetes
