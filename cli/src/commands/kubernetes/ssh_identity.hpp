#pragma once
// Which private key logs in to a cluster's control node: the one given on
// the command line, else a file under ~/.ssh named after one of the
// cluster's SSH keys (plain, then with ".pem"), else the usual default key
// files. Used by `k8s ssh` and `k8s update-kubeconfig` alike.
//
//     ZELK_TRY_ASSIGN(auto identity, resolve_cluster_identity(ctx.env, config, cluster, args.identity));
//     if (identity) { argv.push_back("-i"); argv.push_back(*identity); }

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/environment.hpp"
#include "models/kubernetes_cluster_model.hpp"
#include "platform_access/operation.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// The given identity unchanged (never checked or expanded). Otherwise, when
// the cluster lists SSH keys, the project's keys are fetched and the first
// present of ~/.ssh/<name>, ~/.ssh/<name>.pem for each listed key (in the
// platform's order of the keys), then id_ed25519, id_rsa, id_ecdsa, id_dsa.
// Nothing when no file is present or the cluster lists no keys (then
// neither the platform nor HOME is asked). Fails when the key list cannot
// be fetched, or with "HOME environment variable not set".
Result<std::optional<std::string>> resolve_cluster_identity(const context::Environment& env,
                                                            const platform_access::ApiConfiguration& config,
                                                            const quorvan::models::KubernetesClusterModel& cluster,
                                                            const std::optional<std::string>& identity);

// The file search of resolve_cluster_identity within one key directory. A
// key name that is not a plain file name (empty, ".", "..", holding a "/"
// or a NUL byte) could point outside the directory: it is skipped.
std::optional<std::string> find_cluster_identity_file(const std::string& key_directory,
                                                      const std::vector<std::string>& key_names);

// True for a name that stays one entry inside the directory it is joined to.
bool is_plain_file_name(std::string_view name) noexcept;

}  // namespace zelk::commands::kubernetes
