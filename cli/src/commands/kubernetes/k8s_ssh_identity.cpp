/*
 * Finds the private key file `k8s ssh` uses when no identity is given. An explicit identity is
 * used as given. Otherwise the cluster's key FIDs are turned into names through its project's key
 * list, and files in ~/.ssh are tried for each name, bare and then with ".pem", before the usual
 * default key names. A cluster with no keys gets no identity, and no lookup is made for it.
 */
#include "commands/kubernetes/k8s_ssh_identity.hpp"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

#include "api/catalogue.hpp"
#include "commands/kubernetes/cluster_helpers.hpp"
#include "support/utf8.hpp"

namespace zelk::commands::kubernetes {

namespace models = quorvan::models;

namespace {

// Tried in this order, and only after every named key has missed.
constexpr const char* default_key_files[] = {"id_ed25519", "id_rsa", "id_ecdsa", "id_dsa"};

// Present when its metadata can be read, following symbolic links; what
// kind of entry it is does not matter.
bool is_present(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string join_path(const std::string& directory, std::string_view name) {
    return (std::filesystem::path(directory) / std::filesystem::path(name)).string();
}

Result<std::string> read_home() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) {
        return tl::unexpected(
            CommandError("environment variable not found").context("HOME environment variable not set"));
    }
    if (!quorvan::support::is_valid_utf8(home)) {
        return tl::unexpected(
            CommandError("environment variable was not valid unicode").context("HOME environment variable not set"));
    }
    return std::string(home);
}

}  // namespace

bool is_plain_file_name(std::string_view name) noexcept {
    // Rejects empty names, "." and "..", and any name holding '/' or a NUL byte, so a key named
    // "../x" never leads outside the key directory.
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> find_cluster_identity_file(const std::string& key_directory,
                                                      const std::vector<std::string>& key_names) {
    for (const auto& name : key_names) {
        // A rejected name is skipped rather than failing the search.
        if (!is_plain_file_name(name)) continue;
        auto plain = join_path(key_directory, name);
        // For a key named "work", ~/.ssh/work is tried before ~/.ssh/work.pem; the first file
        // present wins.
        if (is_present(plain)) return plain;
        auto pem = join_path(key_directory, name + ".pem");
        if (is_present(pem)) return pem;
    }
    for (const char* name : default_key_files) {
        auto path = join_path(key_directory, name);
        if (is_present(path)) return path;
    }
    return std::nullopt;
}

Result<std::optional<std::string>> resolve_cluster_identity(const api::ApiConfiguration& config,
                                                            const models::KubernetesClusterModel& cluster,
                                                            const std::optional<std::string>& identity) {
    // An explicit identity is returned as given, without any check that the file exists.
    if (identity) return identity;
    // With no keys on the cluster, no key list is fetched and HOME is not read.
    if (cluster.ssh_keys.empty()) return std::optional<std::string>();

    auto keys = api::wait(config, api::list_ssh_keys(config, cluster.project));
    if (!keys) return tl::unexpected(std::move(keys.error()));
    const auto names = collect_named_in_list(*keys, cluster.ssh_keys);

    // HOME is read only after the key list; if it is unset or not UTF-8, the whole call fails.
    auto home = read_home();
    if (!home) return tl::unexpected(std::move(home.error()));
    return find_cluster_identity_file(join_path(*home, ".ssh"), names);
}

}  // namespace zelk::commands::kubernetes
