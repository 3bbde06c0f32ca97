#pragma once
// Which instances and clusters the cluster commands count as active.

#include <vector>

#include "models/instance_model.hpp"
#include "models/kubernetes_cluster_model.hpp"

namespace zelk::commands::kubernetes {

// Starting up or running: StatusNew up to StatusRunning. StatusStopping and
// everything after it are not.
bool is_active(const quorvan::models::InstanceModel& instance) noexcept;

// Drops Terminated clusters, keeping the order of the rest.
void retain_clusters_not_terminated(std::vector<quorvan::models::KubernetesClusterModel>& clusters);

}  // namespace zelk::commands::kubernetes
