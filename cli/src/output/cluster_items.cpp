/*
 * Formats a cluster as a one-line picker entry in four shapes; the cluster's own texts pass
 * through term::visible, while status names and counts go in directly.
 */
#include "output/cluster_items.hpp"

#include <string_view>

#include <fmt/format.h>

#include "term/outside_text.hpp"

namespace zelk::output {

using quorvan::models::KubernetesClusterModel;
using quorvan::models::variant_name;
using term::visible;

std::string cluster_fid_item(const KubernetesClusterModel& cluster) {
    return fmt::format("{} ({}, {})", visible(cluster.name), visible(cluster.region), visible(cluster.fid));
}

std::string cluster_status_item(const KubernetesClusterModel& cluster) {
    // A cluster without a kube host shows "-" in its last column.
    return fmt::format("{} | {} | {} | {}", visible(cluster.name), visible(cluster.region),
                       variant_name(cluster.status), visible(cluster.kube_host.value_or("-")));
}

std::string cluster_info_item(const KubernetesClusterModel& cluster) {
    // The count is the length of the cluster's instance list: three entries give "3 instances".
    return fmt::format("{} | {} | {} | {} instances", visible(cluster.name), visible(cluster.region),
                       variant_name(cluster.status), cluster.instances.size());
}

std::string cluster_ssh_item(const KubernetesClusterModel& cluster, const FidNames& projects) {
    // A project FID that `projects` does not hold shows as "?", which also goes through visible.
    const std::string* project = projects.find(cluster.project);
    return fmt::format("{} | {} | {} | {} | {}", visible(cluster.name),
                       visible(project != nullptr ? std::string_view(*project) : "?"), visible(cluster.region),
                       variant_name(cluster.status), visible(cluster.kube_host.value_or("-")));
}

}  // namespace zelk::output
