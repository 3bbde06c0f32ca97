/*
 * Runs `k8s list`. It lists the projects, fetches every project's clusters at once, then fetches
 * the instances of only those projects that own a cluster and turns them into the set of active
 * instance IDs. Unless --all is set, Terminated clusters are then dropped, and the rest are sorted
 * before output. With --json each cluster becomes one object of a "clusters" document; otherwise
 * each becomes a table row, followed by a total. A failed request for projects, clusters or
 * instances ends the command with that error, so one project the platform refuses stops the whole
 * listing.
 */
#include "commands/kubernetes/list.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/kubernetes/cluster_rows.hpp"
#include "commands/kubernetes/shared/active_status.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "output/json_document.hpp"
#include "output/sort_orders.hpp"
#include "output/table_rows.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/configuration.hpp"
#include "platform_access/operation.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// Both parameters are taken by value because a coroutine copies its by-value parameters into its
// frame, so the operation stays valid after the caller's loop variable and configuration go out of
// scope.
platform_access::Operation<std::vector<platform_access::ProjectInstance>> fetch_project_instances_for_kubernetes_list(
    std::string project, platform_access::ApiConfiguration config) {
    auto listing = platform_access::list_instances(config, std::move(project));
    co_return co_await listing;
}

using ProjectClusters = std::pair<std::string, std::vector<quorvan::models::KubernetesClusterModel>>;

// The clusters of one project, with its FID. The fetch keeps its own copy
// of the configuration (the copies share one HTTP client).
platform_access::Operation<ProjectClusters> fetch_project_clusters_for_kubernetes_list(
    std::string project, platform_access::ApiConfiguration config) {
    // The project FID is passed without being moved because it is still needed below to label the
    // result.
    auto listing = platform_access::list_kubernetes_clusters(config, project);
    auto listed = co_await listing;
    // A failed listing leaves the coroutine here with its error, so no pair is built for that
    // project.
    ZELK_CO_TRY_ASSIGN(auto clusters, std::move(listed));
    co_return ProjectClusters{std::move(project), std::move(clusters)};
}

// One cluster fetch per project, all in flight together; the results in
// project order, or the first failure.
Result<std::vector<ProjectClusters>> block_on_kubernetes_list_cluster_fetches(
    const platform_access::ApiConfiguration& config, const std::vector<models::ProjectModel>& projects) {
    std::vector<platform_access::Operation<ProjectClusters>> fetches;
    fetches.reserve(projects.size());
    for (const auto& project : projects)
        fetches.push_back(fetch_project_clusters_for_kubernetes_list(project.fid, config));
    return platform_access::block_on_all(config, std::move(fetches));
}

// Every instance of each project (all pages), all in flight together.
std::vector<platform_access::Operation<std::vector<platform_access::ProjectInstance>>>
make_kubernetes_list_instance_fetches(const std::vector<std::string>& projects,
                                      const platform_access::ApiConfiguration& config) {
    std::vector<platform_access::Operation<std::vector<platform_access::ProjectInstance>>> fetches;
    fetches.reserve(projects.size());
    for (const auto& project : projects)
        fetches.push_back(fetch_project_instances_for_kubernetes_list(project, config));
    return fetches;
}

Result<std::vector<std::vector<platform_access::ProjectInstance>>> block_on_kubernetes_list_instance_fetches(
    const platform_access::ApiConfiguration& config,
    std::vector<platform_access::Operation<std::vector<platform_access::ProjectInstance>>> fetches) {
    // This is the same all-or-nothing wait as for clusters: the outer vector holds one instance
    // list per owner, in the order of `owners`.
    return platform_access::block_on_all(config, std::move(fetches));
}

}  // namespace

Result<void> run_kubernetes_list(context::Context& ctx, const List& args) {
    ZELK_TRY_ASSIGN(auto config, ctx.api());

    ctx.out.print("Fetching clusters...\n");
    ZELK_TRY_ASSIGN(auto projects, platform_access::block_on(config, platform_access::list_projects(config)));
    const output::FidNames project_names(projects);

    ZELK_TRY_ASSIGN(auto per_project, block_on_kubernetes_list_cluster_fetches(config, projects));

    std::vector<models::KubernetesClusterModel> clusters;
    std::vector<std::string> owners;
    output::FidSet seen_owners;  // a project listed twice is fetched once
    for (auto& [project, project_clusters] : per_project) {
        // Projects without clusters are skipped, so no instance request is made for them below.
        if (project_clusters.empty()) continue;
        if (seen_owners.insert(project).second) owners.push_back(project);
        for (auto& cluster : project_clusters) clusters.push_back(std::move(cluster));
    }

    // Instances are requested only for projects that own a cluster; for example, 5 projects of
    // which 2 have clusters give 2 instance fetches.
    ZELK_TRY_ASSIGN(auto instances, block_on_kubernetes_list_instance_fetches(
                                        config, make_kubernetes_list_instance_fetches(owners, config)));
    const ActiveInstances active = collect_active_instance_ids(instances);

    // Filtering comes after the instance fetch, so a project whose clusters are all Terminated has
    // still had its instances requested.
    if (!args.all) retain_clusters_not_terminated(clusters);
    output::sort_clusters(clusters);

    // The JSON path returns before the empty check, so with zero clusters the document is still
    // written and the hint text is never printed.
    if (args.json) {
        // Each cluster's object is made as it is written: the objects copy
        // the project's name, which every cluster of the project shows.
        return output::write_json_list_document(ctx.out, "clusters", clusters.size(), [&](std::size_t i) {
            return build_cluster_json(clusters[i], active, project_names);
        });
    }

    // The hint about --all is shown only when that flag could change the result.
    if (clusters.empty()) {
        ctx.out.write(args.all ? "No clusters found.\n"
                               : "No active clusters found. Use --all to show all clusters.\n");
        return {};
    }

    std::vector<ClusterRow> rows;
    rows.reserve(clusters.size());
    // The time is read once, so every row is built against the same instant.
    const auto now = ctx.clock.wall_now();
    for (const auto& cluster : clusters) rows.push_back(build_cluster_row(cluster, active, project_names, now));
    output::write_rows(ctx.out, rows);
    ctx.out.print("\nTotal: {} cluster(s)\n", rows.size());
    return {};
}

}  // namespace zelk::commands::kubernetes
