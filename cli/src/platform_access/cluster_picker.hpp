#pragma once
// Settling on one cluster: by FID, by name among candidates, or in the
// picker. The picker is the run's prompt; progress lines go to the run's
// output.
//
//     ZELK_TRY_ASSIGN(auto clusters, fetch_clusters_to_pick(ctx, config, project));
//     output::sort_clusters(clusters);
//     return pick_cluster(ctx, std::move(clusters), "Select cluster to view", output::cluster_info_item);

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "platform_access/operation.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

using ClusterList = std::vector<quorvan::models::KubernetesClusterModel>;
using ClusterItemText = std::function<std::string(const quorvan::models::KubernetesClusterModel&)>;

// The single-choice picker over the clusters in the order given, one item
// per cluster; gives the one picked. A failure (no terminal) reads "Failed
// to get user selection".
Result<quorvan::models::KubernetesClusterModel> pick_cluster(context::Context& ctx, ClusterList clusters,
                                                             const char* prompt, const ClusterItemText& item_text);

// A text starting with "clust_" names a cluster by FID; any other names it
// by name.
bool is_cluster_fid(std::string_view text) noexcept;

// A FID is fetched directly, from whichever project owns it. A name is
// looked for among the candidates, listed only then: none of that name
// fails with "Cluster '{name}' not found", one is taken at once, several
// print "Found {n} clusters with name '{name}':" and are offered in the
// order listed as "{name} ({region}, {fid})" under "Select cluster".
Result<quorvan::models::KubernetesClusterModel> select_cluster(context::Context& ctx, const ApiConfiguration& config,
                                                               const std::string& cluster,
                                                               const std::function<Result<ClusterList>()>& candidates);

// select_cluster with the clusters of one project as the candidates.
Result<quorvan::models::KubernetesClusterModel> select_cluster_in_project(context::Context& ctx,
                                                                          const ApiConfiguration& config,
                                                                          const std::string& project,
                                                                          const std::string& cluster);

// Prints "Fetching clusters..." and lists the project's clusters; a project
// without any fails with "No clusters found".
Result<ClusterList> fetch_clusters_to_pick(context::Context& ctx, const ApiConfiguration& config,
                                           const std::string& project);

}  // namespace zelk::platform_access
