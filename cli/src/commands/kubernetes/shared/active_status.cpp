/*
 * Decides which instances count as active and removes Terminated clusters, for the cluster
 * commands to share.
 */
#include "commands/kubernetes/shared/active_status.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

bool is_active(const models::InstanceModel& instance) noexcept {
    // Relies on the declaration order of InstanceStatus: a single comparison covers every status
    // up to StatusRunning.
    return instance.status <= models::InstanceStatus::StatusRunning;
}

void retain_clusters_not_terminated(std::vector<models::KubernetesClusterModel>& clusters) {
    std::erase_if(clusters, [](const models::KubernetesClusterModel& cluster) {
        return cluster.status == models::KubernetesClusterStatus::Terminated;
    });
}

}  // namespace zelk::commands::kubernetes
