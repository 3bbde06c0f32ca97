/*
 * Wraps the platform's instance and cluster endpoints. The two instance listings page through the
 * same endpoint with collect_pages and differ only in the query filter and the log label. The
 * cluster calls are single requests made through call_platform, which times them and turns a
 * client error into a command error. Each label is built only when a timing record is emitted.
 */
#include "platform_access/project_lists.hpp"

#include "apis/instances_api.hpp"
#include "apis/kubernetes_clusters_api.hpp"
#include "platform_access/paging.hpp"
#include "platform_access/platform_call.hpp"
#include "support/expected.hpp"

namespace zelk::platform_access {

namespace models = quorvan::models;
namespace apis = quorvan::apis;

namespace {

// One page of the instance listing, for list_instances and list_bid_instances.
auto instances_page(const ApiConfiguration& config) {
    // The request maker holds config by reference, so the configuration must outlive every
    // operation built from it.
    return
        [&config](const apis::GetInstancesQuery& query) { return apis::get_instances_v2_instances_get(config, query); };
}

}  // namespace

Operation<std::vector<ProjectInstance>> list_instances(const ApiConfiguration& config, std::string project,
                                                       ListingLimits limits) {
    apis::GetInstancesQuery query;
    query.project = project;
    // The label keeps its own copy of the project text, since it is called only when a timing
    // record is emitted, after the pages have been fetched.
    auto pages = collect_pages<models::InstanceModel>(
        config, std::move(query), instances_page(config), [project] { return "GET /v2/instances?project=" + project; },
        false, limits);
    auto collected = co_await pages;
    // A failed collection is handed on as this listing's error.
    ZELK_CO_TRY_ASSIGN(auto instances, std::move(collected));
    std::vector<ProjectInstance> out;
    out.reserve(instances.size());
    // Each instance is moved into its pair together with a copy of the project text, so the
    // project is copied once per instance.
    for (auto& instance : instances) out.push_back(ProjectInstance{std::move(instance), project});
    co_return out;
}

Operation<std::vector<models::InstanceModel>> list_bid_instances(const ApiConfiguration& config, std::string project,
                                                                 std::string bid_fid, ListingLimits limits) {
    apis::GetInstancesQuery query;
    query.project = project;
    // The query carries both filters: the project and a one-element list of bid FIDs.
    query.bid_fid_in = {bid_fid};
    auto label = [project, bid_fid] { return "GET /v2/instances?project=" + project + "&bid_fid_in=" + bid_fid; };
    // Unlike list_instances, the paged result is returned as it came, without pairing each
    // instance with the project.
    return collect_pages<models::InstanceModel>(config, std::move(query), instances_page(config), std::move(label),
                                                false, limits);
}

Operation<std::vector<models::KubernetesClusterModel>> list_kubernetes_clusters(const ApiConfiguration& config,
                                                                                std::string project) {
    // The cluster list is fetched in one request and is not paged.
    return call_platform(
        config,
        [&config, project] { return apis::get_kubernetes_clusters_v2_kubernetes_clusters_get(config, project); },
        [project] { return "GET /v2/kubernetes/clusters?project=" + project; });
}

Operation<models::KubernetesClusterModel> get_kubernetes_cluster(const ApiConfiguration& config,
                                                                 std::string cluster_fid) {
    return call_platform(
        config,
        [&config, cluster_fid] {
            // As with the listings, config is captured by reference, so it must outlive the
            // returned operation.
            return apis::get_kubernetes_cluster_v2_kubernetes_clusters_cluster_fid_get(config, cluster_fid);
        },
        [cluster_fid] { return "GET /v2/kubernetes/clusters/" + cluster_fid; });
}

}  // namespace zelk::platform_access
