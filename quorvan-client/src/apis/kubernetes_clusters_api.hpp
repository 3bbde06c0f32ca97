/*
 * Declares the listing and single-cluster request functions.
 */
#pragma once
// GET /v2/kubernetes/clusters?project=... and GET /v2/kubernetes/clusters/{cluster_fid}.

#include <string>
#include <vector>

#include "apis/endpoint_support.hpp"

namespace quorvan::apis {

// Lists the clusters of the given project.
Task<ClientResult<std::vector<models::KubernetesClusterModel>,
                  models::GetKubernetesClustersV2KubernetesClustersGetError>>
get_kubernetes_clusters_v2_kubernetes_clusters_get(const ApiConfiguration& config, const std::string& project);

// Reads one cluster; cluster_fid is encoded before it goes into the path.
Task<ClientResult<models::KubernetesClusterModel, models::GetKubernetesClusterV2KubernetesClustersClusterFidGetError>>
get_kubernetes_cluster_v2_kubernetes_clusters_cluster_fid_get(const ApiConfiguration& config,
                                                              const std::string& cluster_fid);

}  // namespace quorvan::apis
