#pragma once
// What `k8s list` makes of a cluster: its table row and its JSON object,
// with the project names and the active instances they are read against.

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/kubernetes_cluster_model.hpp"
#include "output/fid_names.hpp"
#include "platform_access/project_lists.hpp"
#include "term/table.hpp"

namespace zelk::commands::kubernetes {

// FIDs of the instances that are starting up or running.
using ActiveInstances = output::FidSet;

ActiveInstances collect_active_instance_ids(const std::vector<std::vector<platform_access::ProjectInstance>>& lists);

// How many of the cluster's listed instances are active; an FID listed
// twice counts twice.
std::size_t count_active_instances(const quorvan::models::KubernetesClusterModel& cluster,
                                   const ActiveInstances& active);

// Views of the cluster's texts and of its project's name (the decoded
// models', shared by every row that shows them), beside the texts zelk
// makes for the row.
struct ClusterRow {
    std::string_view name;
    std::string_view project;
    std::string_view region;
    std::string status;  // coloured
    std::string active;
    std::string age;

    static constexpr std::array<std::string_view, 6> headers{"Name", "Project", "Region", "Status", "Active", "Age"};
    // In column order.
    std::array<term::Cell, 6> cells() const;
};

// The age is read against `now`. The row views the cluster and the project
// names, which stay until it is shown.
ClusterRow build_cluster_row(const quorvan::models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                             const output::FidNames& projects, std::chrono::system_clock::time_point now);

nlohmann::json build_cluster_json(const quorvan::models::KubernetesClusterModel& cluster, const ActiveInstances& active,
                                  const output::FidNames& projects);

}  // namespace zelk::commands::kubernetes
