#pragma once
// Whether a folder is one where no other user can rename, replace or remove
// what this process puts there. Renaming inside a folder needs nothing but
// write access to it, so a file made in a folder another user may write to
// (or owns: the owner of a sticky folder may rename anything in it) can be
// swapped for theirs between this process writing it and another program
// reading it by name. The same holds for every folder above it.

#include <filesystem>

#include "util/command_error.hpp"

namespace zelk::util {

// The folder's real path (links resolved) when it and every folder above it
// up to "/" belong to root or to this process's effective user, and none is
// writable by its group or by others unless it has the sticky bit. Else the
// reason, naming the first folder that fails: "/tmp/x is writable by others
// without the sticky bit", "/srv/t belongs to user 1001", or that the path
// cannot be resolved or is not a folder.
Result<std::filesystem::path> resolve_safe_folder(const std::filesystem::path& folder);

}  // namespace zelk::util
