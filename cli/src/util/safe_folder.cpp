/*
 * Checks a folder and each folder above it up to the root for owner and write permissions, and
 * returns the resolved path or the first FolderFault. resolve_safe_folder resolves links once with
 * realpath, then walks up by parent_path, calling lstat and folder_fault on each folder;
 * FolderFault::message puts the fault into words.
 */
#include "util/safe_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/utf8.hpp"
#include "util/process.hpp"

namespace zelk::util {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path) { return quorvan::support::to_utf8_lossy(path.native()); }

// Who may write into a folder besides its owner, as a message says it.
const char* other_writers(mode_t mode) {
    const bool group = (mode & S_IWGRP) != 0;
    const bool others = (mode & S_IWOTH) != 0;
    if (group && others) return "its group and others";
    // This is called only when group or others may write, so when the group may not, it must be
    // others.
    return group ? "its group" : "others";
}

// Why this one folder (not those above it) fails, when it does.
std::optional<FolderFault> folder_fault(const fs::path& folder, const struct stat& info, uid_t self) {
    using Kind = FolderFault::Kind;
    // Checked first, so a path that is no folder is reported as such whatever its owner or mode.
    if (!S_ISDIR(info.st_mode)) return FolderFault{.kind = Kind::NotAFolder, .folder = folder};
    // Owner 0 is accepted besides the effective user, so folders above the path that belong to
    // root, such as "/", pass.
    if (info.st_uid != 0 && info.st_uid != self)
        return FolderFault{.kind = Kind::OtherOwner, .folder = folder, .owner = info.st_uid};
    // The owner (root or this user) is the only one the sticky bit lets
    // rename what others made there.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return FolderFault{.kind = Kind::OpenToOthers, .folder = folder, .mode = info.st_mode};
    return std::nullopt;
}

}  // namespace

std::string FolderFault::message() const {
    switch (kind) {
        case Kind::Unresolved:
            return fmt::format("{} cannot be resolved: {}", shown(folder), os_error_text(error));
        case Kind::Unexamined:
            return fmt::format("{} cannot be examined: {}", shown(folder), os_error_text(error));
        case Kind::NotAFolder:
            return fmt::format("{} is not a folder", shown(folder));
        case Kind::OtherOwner:
            return fmt::format("{} belongs to user {}", shown(folder), owner);
        case Kind::OpenToOthers:
            return fmt::format("{} is writable by {} without the sticky bit", shown(folder), other_writers(mode));
    }
    return shown(folder);
}

tl::expected<fs::path, FolderFault> resolve_safe_folder(const fs::path& folder) {
    // With a null buffer, realpath allocates the result, and the unique_ptr frees it.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) {
        // errno is copied at once, before any later call can overwrite it.
        const int error = errno;
        return tl::unexpected(FolderFault{.kind = FolderFault::Kind::Unresolved, .folder = folder, .error = error});
    }
    const fs::path resolved(real.get());
    const uid_t self = ::geteuid();
    for (fs::path current = resolved;; current = current.parent_path()) {
        struct stat info {};
        // lstat does not follow links, and after realpath no part of the path is a link, so each
        // folder itself is examined.
        if (::lstat(current.c_str(), &info) != 0) {
            const int error = errno;
            return tl::unexpected(
                FolderFault{.kind = FolderFault::Kind::Unexamined, .folder = current, .error = error});
        }
        if (auto fault = folder_fault(current, info, self)) return tl::unexpected(std::move(*fault));
        // The root is its own parent, so the walk ends once "/" has been checked: for /home/u it
        // checks /home/u, then /home, then /.
        if (current == current.parent_path()) break;
    }
    return resolved;
}

}  // namespace zelk::util
