#pragma once
// The one-line texts by which the cluster pickers offer a cluster. Statuses
// appear by plain name, never coloured.

#include <string>

#include "models/kubernetes_cluster_model.hpp"
#include "output/fid_names.hpp"

namespace zelk::output {

// "{name} ({region}, {fid})": one of several clusters sharing a name.
std::string cluster_fid_item(const quorvan::models::KubernetesClusterModel& cluster);

// "{name} | {region} | {status} | {kube_host or -}"
std::string cluster_status_item(const quorvan::models::KubernetesClusterModel& cluster);

// "{name} | {region} | {status} | {instance count} instances"
std::string cluster_info_item(const quorvan::models::KubernetesClusterModel& cluster);

// "{name} | {project name or ?} | {region} | {status} | {kube_host or -}"
std::string cluster_ssh_item(const quorvan::models::KubernetesClusterModel& cluster, const FidNames& projects);

}  // namespace zelk::output
