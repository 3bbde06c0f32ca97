#pragma once
// The lock that kubectl itself takes while it changes a kubeconfig: the file
// "{kubeconfig}.lock", created exclusively. Holding it around reading,
// merging and writing keeps two runs, or a run and `kubectl config
// set-context`, from losing each other's update. The lock file is removed
// when the lock is dropped, on every error, and by the signal watcher.

#include <filesystem>

#include "util/command_error.hpp"
#include "util/temporary_file.hpp"

namespace zelk::commands::kubernetes {

// "{path}.lock", the name kubectl uses.
std::filesystem::path kubeconfig_lock_path(const std::filesystem::path& path);

// Creates the kubeconfig's directory when missing ("Failed to create
// kubeconfig directory"), then the lock file. A lock file that is already
// there fails with a message naming it.
Result<util::TemporaryFile> lock_kubeconfig(const std::filesystem::path& path);

}  // namespace zelk::commands::kubernetes
