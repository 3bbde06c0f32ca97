#include "util/safe_folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>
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
    return group ? "its group" : "others";
}

// Why this one folder (not those above it) fails; empty when it passes.
std::string folder_fault(const fs::path& folder, const struct stat& info, uid_t self) {
    if (!S_ISDIR(info.st_mode)) return fmt::format("{} is not a folder", shown(folder));
    if (info.st_uid != 0 && info.st_uid != self) return fmt::format("{} belongs to user {}", shown(folder), info.st_uid);
    // The owner (root or this user) is the only one the sticky bit lets
    // rename what others made there.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return fmt::format("{} is writable by {} without the sticky bit", shown(folder), other_writers(info.st_mode));
    return {};
}

}  // namespace

Result<fs::path> resolve_safe_folder(const fs::path& folder) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real) {
        const int error = errno;
        return fail(fmt::format("{} cannot be resolved: {}", shown(folder), os_error_text(error)));
    }
    const fs::path resolved(real.get());
    const uid_t self = ::geteuid();
    for (fs::path current = resolved;; current = current.parent_path()) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            const int error = errno;
            return fail(fmt::format("{} cannot be examined: {}", shown(current), os_error_text(error)));
        }
        if (auto fault = folder_fault(current, info, self); !fault.empty()) return fail(std::move(fault));
        if (current == current.parent_path()) break;
    }
    return resolved;
}

}  // namespace zelk::util
