#include "commands/kubernetes/cluster_rows.hpp"

#include "output/age.hpp"
#include "output/status_colours.hpp"
#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

const std::string& project_name(const ProjectNames& projects, const std::string& fid) {
    static const std::string unknown = "unknown";
    const auto found = projects.find(fid);
    return found != projects.end() ? found->second : unknown;
}

}  // namespace

ProjectNames map_project_names(const std::vector<models::ProjectModel>& projects) {
    ProjectNames names;
    names.reserve(projects.size());
    for (const auto& project : projects) names.insert_or_assign(project.fid, project.name);
    return names;
}

ActiveInstances collect_active_instance_ids(const std::vector<std::vector<api::ProjectInstance>>& lists) {
    ActiveInstances active;
    for (const auto& list : lists) {
        for (const auto& entry : list) {
            if (entry.instance.status <= models::InstanceStatus::StatusRunning) active.insert(entry.instance.fid);
        }
    }
    return active;
}

void retain_clusters_not_terminated(std::vector<models::KubernetesClusterModel>& clusters) {
    std::erase_if(clusters, [](const models::KubernetesClusterModel& cluster) {
        return cluster.status == models::KubernetesClusterStatus::Terminated;
    });
}

std::size_t count_active_instances(const models::KubernetesClusterModel& cluster, const ActiveInstances& active) {
    std::size_t count = 0;
    for (const auto& fid : cluster.instances) count += active.contains(fid) ? 1 : 0;
    return count;
}

std::vector<std::string> ClusterRow::cells() const { return {name, project, region, status, active, age}; }

ClusterRow build_cluster_row(const models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                             const ProjectNames& projects) {
    ClusterRow row;
    row.name = term::visible(cluster.name);
    row.project = term::visible(project_name(projects, cluster.project));
    row.region = term::visible(cluster.region);
    row.status = output::colorize_cluster_status(cluster.status);
    row.active = std::to_string(count_active_instances(cluster, active));
    row.age = output::format_age(cluster.created_at);
    return row;
}

nlohmann::json build_cluster_json(const models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                                  const ProjectNames& projects) {
    nlohmann::json object = nlohmann::json::object();
    object["active_instances"] = count_active_instances(cluster, active);
    object["created_at"] = cluster.created_at;
    object["fid"] = cluster.fid;
    object["kube_host"] = cluster.kube_host ? nlohmann::json(*cluster.kube_host) : nlohmann::json(nullptr);
    object["name"] = cluster.name;
    object["project_fid"] = cluster.project;
    object["project_name"] = project_name(projects, cluster.project);
    object["region"] = cluster.region;
    object["ssh_keys"] = cluster.ssh_keys;
    object["status"] = models::variant_name(cluster.status);
    object["total_instances"] = cluster.instances.size();
    return object;
}

}  // namespace zelk::commands::kubernetes
