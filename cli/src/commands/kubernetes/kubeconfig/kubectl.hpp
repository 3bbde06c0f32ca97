#pragma once
// The file and process work behind `k8s update-kubeconfig`: where the user's
// kubeconfig is, reading it, fetching a cluster's kubeconfig over ssh, the
// dated backup, the merge through `kubectl config view --flatten`, writing
// the result and checking it with kubectl. Each routine blocks until its
// file operation or child has finished, prints nothing, and fails with a
// CommandError whose outermost message says which step failed.
//
// The user's kubeconfig is only ever replaced whole: the new text goes to a
// file beside it, is synced, and then renamed over it, so an interrupted run
// leaves the old file or the new one, never a mixture.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "context/environment.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// KUBECONFIG up to its first ":" (taken literally, even when empty) when it
// is set and valid UTF-8, else $HOME/.kube/config. Touches no file.
Result<std::filesystem::path> locate_kubeconfig(const context::Environment& env);

// The path as text for messages and variables; bytes that are not UTF-8
// become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// Nothing when the file is absent, else the parsed document.
Result<std::optional<KubeConfig>> read_local_kubeconfig(const std::filesystem::path& path);

// How long the fetch may send nothing at all before it is given up.
inline constexpr std::chrono::milliseconds fetch_silence_limit = std::chrono::seconds(120);

// `ssh [-i identity] -o StrictHostKeyChecking=accept-new -o ConnectTimeout=10
// ubuntu@{host} cat ~/.kube/config`, its output parsed. More than 16 MiB of
// output, or no byte for `silence_limit`, ends the fetch with an error (ssh
// killed and reaped), and so does a YAML merge key anywhere in the document
// (`refuse_merge_keys`).
Result<KubeConfig> fetch_remote_kubeconfig(const context::Environment& env, const std::string& host,
                                           const std::optional<std::string>& identity,
                                           std::chrono::milliseconds silence_limit = fetch_silence_limit);

// Copies the file's bytes to "{name}.backup.{stamp}" in its directory, the
// stamp being `when` in local time as %Y%m%d_%H%M%S, with the file's owner
// permission bits and no group or other access (the copy may hold keys that
// an earlier flatten put there). The backup is created exclusively: when
// that name is taken, ".1", ".2", ... are added, so an earlier backup is
// never replaced.
Result<std::filesystem::path> backup_kubeconfig(const std::filesystem::path& path, std::time_t when);

// Writes `fetched` to a private temporary file with a random name, lets
// kubectl merge it in front of the file at `path` (fetched entries win over
// local ones of the same name) and gives the merged document with `context`
// as its current context. `local` is that file as the caller read it (null:
// there is none, and kubectl is handed the fetched file alone). kubectl is
// handed `fetched` with a current context that selects nothing (see
// merge_input.hpp). A path
// holding ':' reaches kubectl as a link in a private directory, since
// kubectl would split it. The merged document must hold every entry of both
// files (local ones replaced by name excepted), else the merge fails. The
// temporary files are gone when this returns; a temporary file that cannot
// be made fails with a message naming its directory and the reason.
Result<KubeConfig> merge_kubeconfig_with_kubectl(const context::Environment& env, const std::filesystem::path& path,
                                                 const KubeConfig* local, const KubeConfig& fetched,
                                                 const std::string& context);

// Replaces the file at `path` (following a symbolic link to the file it
// names) with the document; a new file is created 0600, an existing one
// keeps its owner's permission bits and loses group and other access, since
// kubectl's flatten copies private keys into it. Missing directories are
// created.
Result<void> write_kubeconfig(const std::filesystem::path& path, const KubeConfig& config);

// `kubectl version --context {context} --request-timeout=5s`.
Result<void> validate_kubeconfig(const context::Environment& env, const std::string& context);

}  // namespace zelk::commands::kubernetes
