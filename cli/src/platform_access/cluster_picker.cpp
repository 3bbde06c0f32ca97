/*
 * Settles on one Kubernetes cluster. A FID goes straight to a fetch, while a name is matched
 * against a candidate list and, when several clusters match, offered in a picker. pick_cluster
 * builds one item per cluster, in order, so the index that pick_one returns selects the cluster
 * itself. The candidates come from a callable, so the list is fetched only on the name path.
 */
#include "platform_access/cluster_picker.hpp"

#include <fmt/format.h>

#include "output/cluster_items.hpp"
#include "platform_access/name_matching.hpp"
#include "platform_access/pickers.hpp"
#include "platform_access/project_lists.hpp"
#include "support/expected.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;

Result<models::KubernetesClusterModel> pick_cluster(context::Context& ctx, ClusterList clusters, const char* prompt,
                                                    const ClusterItemText& item_text) {
    std::vector<std::string> items;
    items.reserve(clusters.size());
    // Items keep the clusters' order, which is what lets the chosen index be used on clusters
    // directly.
    for (const auto& cluster : clusters) items.push_back(item_text(cluster));
    ZELK_TRY_ASSIGN(const std::size_t chosen, pick_one(ctx.prompts, prompt, items));
    // clusters is owned by value, so the chosen cluster is moved out rather than copied.
    return std::move(clusters[chosen]);
}

bool is_cluster_fid(std::string_view text) noexcept { return text.starts_with("clust_"); }

Result<models::KubernetesClusterModel> select_cluster(context::Context& ctx, const ApiConfiguration& config,
                                                      const std::string& cluster,
                                                      const std::function<Result<ClusterList>()>& candidates) {
    // A text such as "clust_abc" is fetched by FID directly, and candidates is never called.
    if (is_cluster_fid(cluster)) return block_on(config, get_kubernetes_cluster(config, cluster));

    ZELK_TRY_ASSIGN(auto listed, candidates());
    auto named = retain_clusters_named(std::move(listed), cluster);
    if (named.empty()) return fail(fmt::format("Cluster '{}' not found", cluster));
    // A single match is returned without prompting; only two or more reach the picker.
    if (named.size() == 1) return std::move(named.front());
    ctx.out.print("Found {} clusters with name '{}':\n", named.size(), cluster);
    return pick_cluster(ctx, std::move(named), "Select cluster", output::cluster_fid_item);
}

Result<models::KubernetesClusterModel> select_cluster_in_project(context::Context& ctx, const ApiConfiguration& config,
                                                                 const std::string& project,
                                                                 const std::string& cluster) {
    // The lambda captures by reference; select_cluster calls it before returning, so the
    // referenced config and project are still alive.
    return select_cluster(ctx, config, cluster,
                          [&] { return block_on(config, list_kubernetes_clusters(config, project)); });
}

Result<ClusterList> fetch_clusters_to_pick(context::Context& ctx, const ApiConfiguration& config,
                                           const std::string& project) {
    ctx.out.print("Fetching clusters...\n");
    ZELK_TRY_ASSIGN(auto clusters, block_on(config, list_kubernetes_clusters(config, project)));
    // An empty project fails here, so pick_cluster is never given an empty list by this path.
    if (clusters.empty()) return fail("No clusters found");
    return clusters;
}

}  // namespace zelk::platform_access
