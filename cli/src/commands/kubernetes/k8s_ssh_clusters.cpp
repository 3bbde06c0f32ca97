/*
 * Chooses the cluster `k8s ssh` connects to. A FID is fetched directly. A name or the picker needs
 * every project's clusters, which gather_clusters_of_projects requests all at once as coroutine
 * operations joined together; a project whose request fails counts as empty. The picker keeps only
 * clusters that are not terminated, sorts them, and labels each with its project's name from a map
 * built over the project list. A name that matches several clusters also leads to a picker.
 */
#include "commands/kubernetes/k8s_ssh_clusters.hpp"

#include <fmt/format.h>

#include "api/catalogue.hpp"
#include "api/listings.hpp"
#include "api/name_matching.hpp"
#include "api/pickers.hpp"
#include "output/picker_items.hpp"
#include "output/sort_orders.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;
using ClusterList = std::vector<models::KubernetesClusterModel>;

namespace {

// One project's clusters; a failure counts as none, so that one project the
// platform will not list does not hide the clusters of the others.
api::Operation<ClusterList> clusters_or_none(std::string project, api::ApiConfiguration config) {
    // project and config are taken by value, so the coroutine frame keeps its own copies while
    // suspended, after the caller's loop has moved on.
    auto listing = api::list_kubernetes_clusters(config, std::move(project));
    auto clusters = co_await listing;
    // An error becomes an empty list here instead of passing up to join_all.
    if (!clusters) co_return ClusterList{};
    co_return std::move(*clusters);
}

Result<models::KubernetesClusterModel> pick_active_cluster(context::Context& ctx, const api::ApiConfiguration& config) {
    ctx.out.print("Fetching clusters...\n");
    auto projects = api::wait(config, api::list_projects(config));
    if (!projects) return tl::unexpected(std::move(projects.error()));
    // No projects means failure before any cluster request is made.
    if (projects->empty()) return fail("No projects found");
    const ProjectNames names = map_project_names(*projects);

    auto clusters = gather_clusters_of_projects(config, *projects);
    // Terminated clusters are dropped before the emptiness check, so "No active clusters found"
    // covers both no clusters at all and all of them terminated.
    retain_clusters_not_terminated(clusters);
    if (clusters.empty()) return fail("No active clusters found");
    output::sort_clusters(clusters);
    // The labels are built from the sorted list in its order, so the index pick_one returns
    // selects the same cluster in clusters.
    auto chosen = api::pick_one(ctx.prompts, "Select cluster to SSH into", format_cluster_ssh_items(clusters, names));
    if (!chosen) return tl::unexpected(std::move(chosen.error()));
    return std::move(clusters[*chosen]);
}

Result<models::KubernetesClusterModel> find_named_cluster(context::Context& ctx, const api::ApiConfiguration& config,
                                                          const std::string& name) {
    auto projects = api::wait(config, api::list_projects(config));
    if (!projects) return tl::unexpected(std::move(projects.error()));
    // Unlike the picker path, terminated clusters are not dropped before the name match.
    auto named = api::retain_clusters_named(gather_clusters_of_projects(config, *projects), name);
    if (named.empty()) return fail(fmt::format("Cluster '{}' not found", name));
    // A single match is taken without a prompt; several are counted aloud and then offered in a
    // picker labelled by format_cluster_items.
    if (named.size() == 1) return std::move(named.front());
    ctx.out.print("Found {} clusters with name '{}':\n", named.size(), name);
    auto chosen = api::pick_one(ctx.prompts, "Select cluster", output::format_cluster_items(named));
    if (!chosen) return tl::unexpected(std::move(chosen.error()));
    return std::move(named[*chosen]);
}

}  // namespace

std::vector<std::string> format_cluster_ssh_items(const ClusterList& clusters, const ProjectNames& projects) {
    std::vector<std::string> items;
    items.reserve(clusters.size());
    for (const auto& cluster : clusters) {
        // A project missing from the map shows as "?", and an absent kube host as "-".
        const auto project = projects.find(cluster.project);
        items.push_back(fmt::format("{} | {} | {} | {} | {}", cluster.name,
                                    project != projects.end() ? std::string_view(project->second) : "?", cluster.region,
                                    models::variant_name(cluster.status),
                                    cluster.kube_host ? std::string_view(*cluster.kube_host) : "-"));
    }
    return items;
}

ClusterList gather_clusters_of_projects(const api::ApiConfiguration& config,
                                        const std::vector<models::ProjectModel>& projects) {
    std::vector<api::Operation<ClusterList>> fetches;
    fetches.reserve(projects.size());
    // Each operation is only created here and runs under join_all; a failing one already yields an
    // empty list.
    for (const auto& project : projects) fetches.push_back(clusters_or_none(project.fid, config));
    auto lists = api::join_all(config, std::move(fetches));
    ClusterList clusters;
    // Members never fail, so the join cannot either; were it to, no cluster
    // is known, as when every request fails.
    if (!lists) return clusters;
    // Flattened in project order, with each project's clusters kept in the order they came.
    for (auto& list : *lists)
        for (auto& cluster : list) clusters.push_back(std::move(cluster));
    return clusters;
}

Result<models::KubernetesClusterModel> choose_ssh_cluster(context::Context& ctx, const api::ApiConfiguration& config,
                                                          const std::optional<std::string>& cluster) {
    if (!cluster) return pick_active_cluster(ctx, config);
    // The prefix test is case-sensitive, so "Clust_x" is searched for as a name; a FID fetch skips
    // the picker and passes its error up.
    if (cluster->starts_with("clust_")) return api::wait(config, api::get_kubernetes_cluster(config, *cluster));
    return find_named_cluster(ctx, config, *cluster);
}

}  // namespace zelk::commands::kubernetes
