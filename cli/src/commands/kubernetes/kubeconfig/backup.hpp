#pragma once
// The dated copy of the user's kubeconfig taken before it is replaced.

#include <ctime>
#include <filesystem>

#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// Copies the file's bytes to "{name}.backup.{stamp}" in its directory, the
// stamp being `when` in local time as %Y%m%d_%H%M%S, with the file's user
// and group (util::give_owner), its owner permission bits and no group or
// other access (the copy may hold keys that an earlier flatten put there).
// The backup is created exclusively: when that name is taken, ".1", ".2",
// ... are added, so an earlier backup is never replaced.
Result<std::filesystem::path> backup_kubeconfig(const std::filesystem::path& path, std::time_t when);

}  // namespace zelk::commands::kubernetes
