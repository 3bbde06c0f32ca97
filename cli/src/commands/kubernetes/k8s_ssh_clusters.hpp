#pragma once
// How `k8s ssh` settles on one cluster: by FID, by name across every
// project, or in a picker over the active clusters of every project.

#include <string>
#include <vector>

#include "api/operation.hpp"
#include "commands/kubernetes/cluster_rows.hpp"
#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// "{name} | {project name or ?} | {region} | {status} | {kube_host or -}"
std::vector<std::string> format_cluster_ssh_items(const std::vector<quorvan::models::KubernetesClusterModel>& clusters,
                                                  const ProjectNames& projects);

// The clusters of every project, all requested at once, flattened in the
// order of the projects. A project whose request fails adds nothing; the
// others still count.
std::vector<quorvan::models::KubernetesClusterModel> gather_clusters_of_projects(
    const api::ApiConfiguration& config, const std::vector<quorvan::models::ProjectModel>& projects);

// A text starting with "clust_" is fetched as a FID, any other is a cluster
// name in any project; without a text, the picker over active clusters.
Result<quorvan::models::KubernetesClusterModel> choose_ssh_cluster(context::Context& ctx,
                                                                   const api::ApiConfiguration& config,
                                                                   const std::optional<std::string>& cluster);

}  // namespace zelk::commands::kubernetes
