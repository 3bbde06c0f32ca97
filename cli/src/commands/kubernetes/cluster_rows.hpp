#pragma once
// What `k8s list` makes of a cluster: its table row and its JSON object,
// with the project names and the active instances they are read against.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/catalogue.hpp"
#include "api/listings.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"

namespace zelk::commands::kubernetes {

// Project FID to project name; of two with one FID the later wins.
using ProjectNames = std::unordered_map<std::string, std::string, util::SeededStringHash>;
// FIDs of the instances that are starting up or running.
using ActiveInstances = std::unordered_set<std::string, util::SeededStringHash>;

ProjectNames map_project_names(const std::vector<quorvan::models::ProjectModel>& projects);

// An instance is active from StatusNew up to StatusRunning; StatusStopping
// and everything after it are not.
ActiveInstances collect_active_instance_ids(const std::vector<std::vector<api::ProjectInstance>>& lists);

// Drops Terminated clusters, keeping the order of the rest.
void retain_clusters_not_terminated(std::vector<quorvan::models::KubernetesClusterModel>& clusters);

// How many of the cluster's listed instances are active; an FID listed
// twice counts twice.
std::size_t count_active_instances(const quorvan::models::KubernetesClusterModel& cluster,
                                   const ActiveInstances& active);

struct ClusterRow {
    std::string name;
    std::string project;
    std::string region;
    std::string status;
    std::string active;
    std::string age;

    static constexpr std::array<std::string_view, 6> headers{"Name", "Project", "Region", "Status", "Active", "Age"};
    std::vector<std::string> cells() const;
};

ClusterRow build_cluster_row(const quorvan::models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                             const ProjectNames& projects);

nlohmann::json build_cluster_json(const quorvan::models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                                  const ProjectNames& projects);

}  // namespace zelk::commands::kubernetes
