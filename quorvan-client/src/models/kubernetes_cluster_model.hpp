/*
 * Holds the decoded fields of one cluster, with its descriptor declared for the model reader to
 * fill them. Equality is memberwise.
 */
#pragma once
// A Kubernetes cluster of a project.

#include <optional>
#include <string>
#include <vector>

#include "json/model_descriptor.hpp"
#include "models/status_enums.hpp"

namespace quorvan::models {

struct KubernetesClusterModel {
    std::string fid;
    std::string project;
    std::string name;
    std::string region;
    std::string created_at;
    std::optional<std::string> kube_host;
    std::vector<std::string> ssh_keys;
    std::vector<std::string> instances;
    std::optional<std::string> join_command;
    // A default-built model reads Pending until the status field is decoded.
    KubernetesClusterStatus status = KubernetesClusterStatus::Pending;
    std::optional<std::string> deleted_at;
    std::string k8s_version;

    bool operator==(const KubernetesClusterModel&) const = default;
};

extern const json::ModelDescriptor kubernetes_cluster_model_descriptor;

}  // namespace quorvan::models
