#pragma once
// Naming a thing instead of picking it: bid-name wildcards and the exact
// name (or FID) matches of projects and clusters. Pure functions over data
// already fetched.

#include <string>
#include <string_view>
#include <vector>

#include "models/account_models.hpp"
#include "models/kubernetes_cluster_model.hpp"

namespace zelk::platform_access {

// True when the whole text matches the whole pattern, character by
// character (not byte by byte): "*" matches any run of characters, the empty
// run included, "?" exactly one character, anything else itself. There is
// no escape. Runs in time bounded by the product of the two lengths, however
// many stars the pattern holds.
bool matches_wildcard(std::string_view pattern, std::string_view text);

// The same match over already decoded characters.
bool match_wildcard_from(std::u32string_view pattern, std::u32string_view text) noexcept;

// Keeps, in their order, the projects whose name or FID equals the text
// byte for byte.
std::vector<quorvan::models::ProjectModel> retain_projects_named_or_fid(
    std::vector<quorvan::models::ProjectModel> projects, std::string_view text);

// Keeps, in their order, the clusters whose name equals the text byte for byte.
std::vector<quorvan::models::KubernetesClusterModel> retain_clusters_named(
    std::vector<quorvan::models::KubernetesClusterModel> clusters, std::string_view text);

// One picker item per project: "{name} ({fid})".
std::vector<std::string> format_project_items(const std::vector<quorvan::models::ProjectModel>& projects);

}  // namespace zelk::platform_access
