#pragma once
// The user's kubeconfig on disk: where it is, reading it, and replacing it.
// Each routine prints nothing and fails with a CommandError whose outermost
// message says which step failed.
//
// The user's kubeconfig is only ever replaced whole: the new text goes to a
// file beside it, is synced, and then renamed over it, so an interrupted run
// leaves the old file or the new one, never a mixture.

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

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

// The folder that holds the kubeconfig at `path`, absolute and cleaned:
// where kubectl resolves the relative file paths the kubeconfig names.
std::filesystem::path kubeconfig_folder(const std::filesystem::path& path);

// Nothing when the file is absent, else the parsed document.
Result<std::optional<KubeConfig>> read_local_kubeconfig(const std::filesystem::path& path);

// Fails, naming the file, when the file at `path` (following symbolic links)
// lacks its owner's write permission: its owner made it read-only, which
// kubectl honours, and replacing it through a rename would not. Judged by
// the mode bits, so that the rule holds for a user whom the system lets
// write anyway. An absent file passes.
Result<void> refuse_read_only_kubeconfig(const std::filesystem::path& path);

// Replaces the file at `path` (following a symbolic link to the file it
// names) with the document; a new file is created 0600, an existing one
// keeps its user and group (a run that may not give them fails, see
// util::give_owner) and its owner's permission bits, and loses group and
// other access, since kubectl's flatten copies private keys into it.
// Missing directories are created. Gives the text written.
Result<std::string> write_kubeconfig(const std::filesystem::path& path, const KubeConfig& config);

// The owner's permission bits alone: kubectl's flatten copies the local
// entries' certificate and key files into the kubeconfig, so neither it nor
// a copy of it may be readable by anyone else.
mode_t owner_only(mode_t mode);

}  // namespace zelk::commands::kubernetes
