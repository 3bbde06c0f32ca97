#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/catalogue.hpp"
#include "cli/records.hpp"
#include "context/context.hpp"
#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_info(context::Context& ctx, const cli::k8s::Info& args);

// Key FID to key name over a project's keys; of two with one FID the later
// wins.
using SshKeyNames = std::unordered_map<std::string, std::string, api::SeededStringHash>;

SshKeyNames map_ssh_key_names(const std::vector<quorvan::models::NewSshKeyModel>& keys);

// The name of each listed key FID, in list order; "unknown" for a FID that
// is not among the project's keys.
std::vector<std::string> resolve_ssh_key_names(const std::vector<std::string>& fids, const SshKeyNames& names);

// One {"fid", "name"} object per listed key FID, in list order.
nlohmann::json build_ssh_key_json(const std::vector<std::string>& fids, const SshKeyNames& names);

// "{name} | {region} | {status} | {instance count} instances"
std::vector<std::string> format_cluster_info_items(
    const std::vector<quorvan::models::KubernetesClusterModel>& clusters);

}  // namespace zelk::commands::kubernetes
