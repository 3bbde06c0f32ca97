/*
 * Compares an open file's user and group with the wanted pair and changes them only where they
 * differ.
 */
#include "util/file_owner.hpp"

#include <cerrno>

#include <unistd.h>

#include "util/process.hpp"

namespace zelk::util {

FileOwner owner_of(const struct stat& info) { return FileOwner{info.st_uid, info.st_gid}; }

Result<void> give_owner(int fd, const FileOwner& owner) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return os_failure(errno);
    if (owner_of(info) == owner) return {};
    if (::fchown(fd, owner.user, owner.group) == 0) return {};
    // Saved at once, before another call can overwrite errno; a matching user below turns this
    // failure into success.
    const int error = errno;
    if (info.st_uid == owner.user) return {};
    return os_failure(error);
}

}  // namespace zelk::util
