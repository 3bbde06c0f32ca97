/*
 * Whole-file reads and writes over raw descriptors. They retry on EINTR and on partial writes, and
 * report failures through os_failure(errno). write_file_atomically writes into a dot-prefixed
 * temporary file beside the target, then sets its owner and mode and syncs it. Only after that
 * does it rename the file over the target, so the target's name always points at complete
 * contents.
 */
#include "util/file.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/expected.hpp"
#include "util/fd.hpp"
#include "util/process.hpp"
#include "util/temporary_file.hpp"

namespace zelk::util {

namespace fs = std::filesystem;

// stat follows symbolic links, so a dangling link, or any stat failure such as a denied search,
// gives false.
bool path_exists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Result<std::string> read_fd(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        // A read of zero means end of file; an empty file yields an empty string.
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

Result<std::string> read_file(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return os_failure(errno);
    return read_fd(fd.get());
}

Result<void> write_fd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes, mode_t mode,
                                   const std::optional<FileOwner>& owner) {
    // A path such as "dir/" has no file name to build a temporary name from.
    if (target.filename().empty()) return os_failure(ENOENT);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto created = TemporaryFile::create_unique(directory / ("." + target.filename().native() + ".zelk-"), ".tmp");
    if (!created) return os_failure(created.error().value());
    TemporaryFile& file = *created;
    ZELK_TRY(file.write(bytes));
    // The owner before the mode: a change of owner may clear set-id bits.
    if (owner) ZELK_TRY(give_owner(file.fd(), *owner));
    // fchmod applies the exact mode, unaffected by the umask.
    if (::fchmod(file.fd(), mode) != 0) return os_failure(errno);
    ZELK_TRY(file.sync());
    ZELK_TRY(file.rename_to(target));

    // The rename itself reaches the disk with the directory.
    Fd directory_fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to open or sync the directory is not reported, because the rename has already
    // taken place.
    if (directory_fd) ::fsync(directory_fd.get());
    return {};
}

}  // namespace zelk::util
