#pragma once
// `k8s list`: the clusters of every project with their active instance
// counts, as a table or a --json document.

#include <string>
#include <utility>
#include <vector>

#include "api/listings.hpp"
#include "api/operation.hpp"
#include "cli/records.hpp"
#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_list(context::Context& ctx, const cli::k8s::List& args);

using ProjectClusters = std::pair<std::string, std::vector<quorvan::models::KubernetesClusterModel>>;

// The clusters of one project, with its FID. The fetch keeps its own copy
// of the configuration (the copies share one HTTP client).
api::Operation<ProjectClusters> fetch_project_clusters_for_k8s_list(std::string project, api::ApiConfiguration config);

// One cluster fetch per project, all in flight together; the results in
// project order, or the first failure.
Result<std::vector<ProjectClusters>> join_k8s_list_cluster_fetches(
    const api::ApiConfiguration& config, const std::vector<quorvan::models::ProjectModel>& projects);

// Every instance of each project (all pages), all in flight together.
std::vector<api::Operation<std::vector<api::ProjectInstance>>> make_k8s_list_instance_fetches(
    const std::vector<std::string>& projects, const api::ApiConfiguration& config);
Result<std::vector<std::vector<api::ProjectInstance>>> join_k8s_list_instance_fetches(
    const api::ApiConfiguration& config, std::vector<api::Operation<std::vector<api::ProjectInstance>>> fetches);

}  // namespace zelk::commands::kubernetes
