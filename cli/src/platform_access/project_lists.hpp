#pragma once
// What belongs to one project: its instances (all pages) and its clusters,
// plus one cluster by FID.

#include <string>
#include <vector>

#include "models/instance_model.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "platform_access/listing_limits.hpp"
#include "platform_access/operation.hpp"

namespace zelk::platform_access {

// An instance with a copy of the project text it was listed under.
struct ProjectInstance {
    quorvan::models::InstanceModel instance;
    std::string project;
};

// Every instance of the project, page after page, up to `limits` (the
// program's own unless a test gives others).
Operation<std::vector<ProjectInstance>> list_instances(const ApiConfiguration& config, std::string project,
                                                       ListingLimits limits = {});

// Every instance of the project that belongs to this bid, page after page.
Operation<std::vector<quorvan::models::InstanceModel>> list_bid_instances(const ApiConfiguration& config,
                                                                          std::string project, std::string bid_fid,
                                                                          ListingLimits limits = {});

Operation<std::vector<quorvan::models::KubernetesClusterModel>> list_kubernetes_clusters(const ApiConfiguration& config,
                                                                                         std::string project);

Operation<quorvan::models::KubernetesClusterModel> get_kubernetes_cluster(const ApiConfiguration& config,
                                                                          std::string cluster_fid);

}  // namespace zelk::platform_access
