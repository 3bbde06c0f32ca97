#pragma once
// Whether a folder is one where no other user can rename, replace or remove
// what this process puts there. Renaming inside a folder needs nothing but
// write access to it, so a file made in a folder another user may write to
// (or owns: the owner of a sticky folder may rename anything in it) can be
// swapped for theirs between this process writing it and another program
// reading it by name. The same holds for every folder above it.

#include <filesystem>
#include <string>

#include <sys/types.h>

#include <tl/expected.hpp>

namespace zelk::util {

// Why a folder fails, kept apart so that a caller can say what would mend it.
struct FolderFault {
    enum class Kind {
        Unresolved,    // the path asked about cannot be resolved (`error`)
        Unexamined,    // a folder on the way cannot be examined (`error`)
        NotAFolder,    // the path is no folder
        OtherOwner,    // a folder belongs to another user (`owner`)
        OpenToOthers,  // a folder is writable by its group or others without the sticky bit (`mode`)
    };
    Kind kind;
    // The path asked about when it cannot be resolved, else the first
    // folder on the way up that fails.
    std::filesystem::path folder;
    int error = 0;
    uid_t owner = 0;
    mode_t mode = 0;

    // "/tmp/x is writable by others without the sticky bit", "/srv/t
    // belongs to user 1001", "/x cannot be resolved: No such file or
    // directory".
    std::string message() const;
};

// The folder's real path (links resolved) when it and every folder above it
// up to "/" belong to root or to this process's effective user, and none is
// writable by its group or by others unless it has the sticky bit. Else the
// fault of the first folder that fails, or that the path cannot be resolved
// or is not a folder.
tl::expected<std::filesystem::path, FolderFault> resolve_safe_folder(const std::filesystem::path& folder);

}  // namespace zelk::util
