#pragma once
// The merge through `kubectl config view --flatten` and the check of the
// written kubeconfig with `kubectl version`. Each blocks until kubectl has
// finished, prints nothing, and fails with a CommandError whose outermost
// message says which step failed.

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "context/environment.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// Writes `fetched` to a new file in `folder` (the run's private folder, see
// kubectl_folder.hpp), lets kubectl merge it in front of the file at `path`
// (fetched entries win over local ones of the same name) and gives the
// merged document with `context` as its current context. `local` is that
// file as the caller read it (null: there is none, and kubectl is handed the
// fetched file alone). kubectl is handed `fetched` with a current context
// that selects nothing (see merge_input.hpp). A `path` holding ':' reaches
// kubectl as a link in `folder`, since kubectl would split it. The merged
// document must hold every entry of both files (local ones replaced by name
// excepted), else the merge fails. The file and links are gone when this
// returns; one that cannot be made fails with a message naming the folder
// and the reason.
Result<KubeConfig> merge_kubeconfig_with_kubectl(const context::Environment& env, const std::filesystem::path& folder,
                                                 const std::filesystem::path& path, const KubeConfig* local,
                                                 const KubeConfig& fetched, const std::string& context);

// `kubectl version --context {context} --request-timeout=5s` over a copy, in
// `folder` and named alone by KUBECONFIG, of what `written` (the text just
// written at `path`) gives that context (see validation_copy.hpp): kubectl
// reads what zelk wrote, not the user's file (which another writer may have
// replaced by then), nor the other files the user's KUBECONFIG lists. The
// copy is gone when this returns, and on a termination signal. An argument
// holding a NUL (which kubectl would see cut short) fails with the refusal,
// kubectl not started.
Result<void> validate_kubeconfig(const context::Environment& env, const std::filesystem::path& folder,
                                 const std::filesystem::path& path, std::string_view written,
                                 const std::string& context);

}  // namespace zelk::commands::kubernetes
