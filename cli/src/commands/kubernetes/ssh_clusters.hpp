#pragma once
// How `k8s ssh` settles on one cluster: by FID, by name across every
// project, or in a picker over the active clusters of every project.

#include <optional>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "platform_access/operation.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// The clusters of every project, all requested at once, flattened in the
// order of the projects. A project whose request fails adds nothing; the
// others still count.
std::vector<quorvan::models::KubernetesClusterModel> gather_clusters_of_projects(
    const platform_access::ApiConfiguration& config, const std::vector<quorvan::models::ProjectModel>& projects);

// A text starting with "clust_" is fetched as a FID, any other is a cluster
// name in any project; without a text, the picker over active clusters.
Result<quorvan::models::KubernetesClusterModel> choose_ssh_cluster(context::Context& ctx,
                                                                   const platform_access::ApiConfiguration& config,
                                                                   const std::optional<std::string>& cluster);

}  // namespace zelk::commands::kubernetes
