/*
 * Formats a cluster as a single line of text, in four shapes that differ in which fields follow
 * the name.
 */
#include "commands/kubernetes/shared/cluster_items.hpp"

#include <string_view>

#include <fmt/format.h>

namespace zelk::commands::kubernetes {

using quorvan::models::KubernetesClusterModel;
using quorvan::models::variant_name;

std::string cluster_fid_item(const KubernetesClusterModel& cluster) {
    // The shape is "name (region, fid)", with no status or host.
    return fmt::format("{} ({}, {})", cluster.name, cluster.region, cluster.fid);
}

std::string cluster_status_item(const KubernetesClusterModel& cluster) {
    // A cluster with no kube_host shows "-" in the last column.
    return fmt::format("{} | {} | {} | {}", cluster.name, cluster.region, variant_name(cluster.status),
                       cluster.kube_host.value_or("-"));
}

std::string cluster_info_item(const KubernetesClusterModel& cluster) {
    // Ends with the number of entries in `instances`, as in "... | 3 instances".
    return fmt::format("{} | {} | {} | {} instances", cluster.name, cluster.region, variant_name(cluster.status),
                       cluster.instances.size());
}

std::string cluster_ssh_item(const KubernetesClusterModel& cluster, const FidNames& projects) {
    // The cluster's project FID is looked up in `projects`; a FID not found there shows as "?" in
    // place of the project name.
    const std::string* project = projects.find(cluster.project);
    return fmt::format("{} | {} | {} | {} | {}", cluster.name, project != nullptr ? std::string_view(*project) : "?",
                       cluster.region, variant_name(cluster.status), cluster.kube_host.value_or("-"));
}

}  // namespace zelk::commands::kubernetes
