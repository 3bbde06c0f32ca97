/*
 * Turns a Kubernetes cluster into its `k8s list` table row or its JSON object.
 * collect_active_instance_ids builds the active set once from every project's instance lists, and
 * each cluster's row or object then reads that set, so a cluster's active count is how many of its
 * listed FIDs the set holds. Row and object both name the project through the shared FidNames, and
 * only the row's age depends on a `now` that the caller passes in.
 */
#include "commands/kubernetes/cluster_rows.hpp"

#include "commands/kubernetes/shared/active_status.hpp"
#include "output/age.hpp"
#include "output/json_document.hpp"
#include "output/status_colours.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

ActiveInstances collect_active_instance_ids(const std::vector<std::vector<platform_access::ProjectInstance>>& lists) {
    ActiveInstances active;
    for (const auto& list : lists) {
        for (const auto& entry : list) {
            // Only is_active decides membership; which project list an instance came from plays no
            // part.
            if (is_active(entry.instance)) active.insert(entry.instance.fid);
        }
    }
    return active;
}

std::size_t count_active_instances(const models::KubernetesClusterModel& cluster, const ActiveInstances& active) {
    std::size_t count = 0;
    // Counts over the cluster's own list, not over the set: for listed FIDs ["a", "b"] with only
    // "a" active, the result is 1.
    for (const auto& fid : cluster.instances) count += active.contains(fid) ? 1 : 0;
    return count;
}

std::array<term::Cell, 6> ClusterRow::cells() const {
    using term::Cell;
    // The first three cells view borrowed texts; status, active and age are the row's own strings
    // and are passed through Cell::own.
    return {name, project, region, Cell::own(status), Cell::own(active), Cell::own(age)};
}

ClusterRow build_cluster_row(const models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                             const output::FidNames& projects, std::chrono::system_clock::time_point now) {
    ClusterRow row;
    row.name = cluster.name;
    row.project = projects.name_or_unknown(cluster.project);
    row.region = cluster.region;
    row.status = output::colorize_cluster_status(cluster.status);
    row.active = std::to_string(count_active_instances(cluster, active));
    row.age = output::format_age(cluster.created_at, now);
    return row;
}

nlohmann::json build_cluster_json(const models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                                  const output::FidNames& projects) {
    nlohmann::json object = nlohmann::json::object();
    // The same count as the row's, but as a JSON number rather than text; total_instances counts
    // the listed FIDs, duplicates included.
    object["active_instances"] = count_active_instances(cluster, active);
    object["created_at"] = cluster.created_at;
    object["fid"] = cluster.fid;
    object["kube_host"] = output::text_or_null(cluster.kube_host);
    object["name"] = cluster.name;
    object["project_fid"] = cluster.project;
    object["project_name"] = projects.name_or_unknown(cluster.project);
    object["region"] = cluster.region;
    object["ssh_keys"] = cluster.ssh_keys;
    // The bare variant name, without the colour the row gives it.
    object["status"] = models::variant_name(cluster.status);
    object["total_instances"] = cluster.instances.size();
    return object;
}

}  // namespace zelk::commands::kubernetes
