/*
 * Decides which private key file ssh should use for a cluster. An explicit identity passes through
 * unchanged. Otherwise, when the cluster lists keys, the project's keys are fetched, turned into
 * names and searched for under HOME/.ssh. The search returns the first existing file among each
 * safe name, that name plus ".pem", then the default key files.
 */
#include "commands/kubernetes/ssh_identity.hpp"

#include <cstdlib>
#include <filesystem>

#include "commands/kubernetes/home_directory.hpp"
#include "commands/kubernetes/shared/cluster_key_names.hpp"
#include "platform_access/account_lists.hpp"
#include "support/expected.hpp"
#include "util/file.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// Tried in this order only after every listed key name has missed.
constexpr const char* default_key_files[] = {"id_ed25519", "id_rsa", "id_ecdsa", "id_dsa"};

std::string join_path(const std::string& directory, std::string_view name) {
    // An absolute or slash-bearing name would replace or climb out of the directory in this join,
    // hence the filter before it is called.
    return (std::filesystem::path(directory) / std::filesystem::path(name)).string();
}

}  // namespace

bool is_plain_file_name(std::string_view name) noexcept {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> find_cluster_identity_file(const std::string& key_directory,
                                                      const std::vector<std::string>& key_names) {
    for (const auto& name : key_names) {
        // A skipped name is not tried with ".pem" either.
        if (!is_plain_file_name(name)) continue;
        auto plain = join_path(key_directory, name);
        if (util::path_exists(plain)) return plain;
        auto pem = join_path(key_directory, name + ".pem");
        if (util::path_exists(pem)) return pem;
    }
    for (const char* name : default_key_files) {
        auto path = join_path(key_directory, name);
        if (util::path_exists(path)) return path;
    }
    return std::nullopt;
}

Result<std::optional<std::string>> resolve_cluster_identity(const context::Environment& env,
                                                            const platform_access::ApiConfiguration& config,
                                                            const models::KubernetesClusterModel& cluster,
                                                            const std::optional<std::string>& identity) {
    if (identity) return identity;
    // With no listed keys this returns nothing, without asking the platform or reading HOME.
    if (cluster.ssh_keys.empty()) return std::optional<std::string>();

    ZELK_TRY_ASSIGN(auto keys,
                    platform_access::block_on(config, platform_access::list_ssh_keys(config, cluster.project)));
    const auto names = listed_key_names(keys, cluster.ssh_keys);

    // A missing HOME fails the call here, after the key list was already fetched.
    ZELK_TRY_ASSIGN(auto home, home_directory(env.get("HOME")));
    return find_cluster_identity_file(join_path(home, ".ssh"), names);
}

}  // namespace zelk::commands::kubernetes
