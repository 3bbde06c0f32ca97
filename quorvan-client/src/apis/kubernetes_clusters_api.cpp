/*
 * Sends the two Kubernetes cluster reads through http::execute. The listing carries the project as
 * a query pair and decodes a list. The single read puts the encoded cluster fid in the path and
 * decodes one model.
 */
#include "apis/kubernetes_clusters_api.hpp"

#include "http/form_encoding.hpp"

namespace quorvan::apis {

Task<ClientResult<std::vector<models::KubernetesClusterModel>,
                  models::GetKubernetesClustersV2KubernetesClustersGetError>>
get_kubernetes_clusters_v2_kubernetes_clusters_get(const ApiConfiguration& config, const std::string& project) {
    using E = models::GetKubernetesClustersV2KubernetesClustersGetError;
    // project is always added, even when empty.
    http::QueryBuilder query;
    query.add("project", project);
    return http::execute<std::vector<models::KubernetesClusterModel>, E>(
        config, {http::Method::Get, "/v2/kubernetes/clusters", query.text(), {}},
        &models::decode_kubernetes_cluster_list, EndpointErrorReader<E>{}, "Vec&lt;models::KubernetesClusterModel&gt;");
}

Task<ClientResult<models::KubernetesClusterModel, models::GetKubernetesClusterV2KubernetesClustersClusterFidGetError>>
get_kubernetes_cluster_v2_kubernetes_clusters_cluster_fid_get(const ApiConfiguration& config,
                                                              const std::string& cluster_fid) {
    using E = models::GetKubernetesClusterV2KubernetesClustersClusterFidGetError;
    return http::execute<models::KubernetesClusterModel, E>(
        config, {http::Method::Get, "/v2/kubernetes/clusters/" + http::encode_path_parameter(cluster_fid), {}, {}},
        &models::decode_kubernetes_cluster_model, EndpointErrorReader<E>{}, "models::KubernetesClusterModel");
}

}  // namespace quorvan::apis
