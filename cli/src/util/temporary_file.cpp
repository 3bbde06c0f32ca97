/*
 * Creates temporary files and directories and registers each path with the exit clean-up once
 * creation has succeeded. Dropping one removes it and unregisters it. `TemporaryFile` keeps
 * `owned_`, which decides whether `remove` unlinks; `keep` and a successful `rename_to` clear it,
 * and moving hands it to the new object. `TemporaryDirectory` treats an empty path as nothing to
 * remove. `remove_flat_directory` removes entries one level deep, then the directory.
 */
#include "util/temporary_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/expected.hpp"
#include "util/exit_cleanup.hpp"
#include "util/file.hpp"
#include "util/process.hpp"

namespace zelk::util {

namespace fs = std::filesystem;

namespace {

// Must be called right after the failing call, before anything else can change errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

fs::path temporary_directory(const std::optional<std::string>& tmpdir) {
    // Example: TMPDIR set to "" gives "/tmp", just as an unset TMPDIR does.
    return tmpdir && !tmpdir->empty() ? fs::path(*tmpdir) : fs::path("/tmp");
}

tl::expected<TemporaryFile, std::error_code> TemporaryFile::create(const fs::path& path, mode_t mode) {
    // O_CREAT with O_EXCL fails when anything exists at `path`, and O_NOFOLLOW refuses a symbolic
    // link there.
    Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) return tl::unexpected(last_error());
    // Registered only once it is ours: a signal in between may leave it
    // behind, but never removes a file that another process made (a lock).
    register_temp_file(path.native());
    return TemporaryFile(std::move(fd), path);
}

tl::expected<TemporaryFile, std::error_code> TemporaryFile::create_unique(const fs::path& prefix,
                                                                          std::string_view suffix) {
    std::string pattern = prefix.native() + "XXXXXX" + std::string(suffix);
    // The suffix length tells mkostemps that the X's come just before the suffix. On success,
    // `pattern` holds the created name.
    Fd fd(::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC));
    if (!fd) return tl::unexpected(last_error());
    register_temp_file(pattern);
    return TemporaryFile(std::move(fd), fs::path(pattern));
}

TemporaryFile::TemporaryFile(Fd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)), owned_(true) {}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::move(other.fd_)), path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        // The file this object held is removed before it takes over the other's.
        remove();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { remove(); }

void TemporaryFile::remove() noexcept {
    // The descriptor is closed even for a kept file; only the unlink depends on `owned_`.
    fd_.close();
    if (!owned_) return;
    ::unlink(path_.c_str());
    unregister_temp_file(path_.native());
    owned_ = false;
}

Result<void> TemporaryFile::write(std::string_view bytes) { return write_fd(fd_.get(), bytes); }

Result<void> TemporaryFile::sync() {
    if (::fsync(fd_.get()) != 0) return os_failure(errno);
    return {};
}

Result<void> TemporaryFile::close() {
    // A close failure can report a write error that appeared late, so it is passed on.
    if (!fd_.close()) return os_failure(errno);
    return {};
}

void TemporaryFile::keep() noexcept {
    if (owned_) unregister_temp_file(path_.native());
    owned_ = false;
}

Result<void> TemporaryFile::rename_to(const fs::path& target) {
    // Closes before renaming. If the rename fails, `owned_` stays true, so the file is still
    // removed when dropped.
    ZELK_TRY(close());
    if (::rename(path_.c_str(), target.c_str()) != 0) return os_failure(errno);
    // Kept only after the rename succeeds, so the file now at `target` is not unlinked later.
    keep();
    return {};
}

tl::expected<TemporaryDirectory, std::error_code> TemporaryDirectory::create_unique(const fs::path& prefix) {
    std::string pattern = prefix.native() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return tl::unexpected(last_error());
    register_temp_file(pattern);
    return TemporaryDirectory(fs::path(pattern));
}

TemporaryDirectory::TemporaryDirectory(fs::path path) : path_(std::move(path)) {}

TemporaryDirectory::TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::move(other.path_)) {
    // An empty path marks the moved-from object, whose `remove` then does nothing.
    other.path_.clear();
}

TemporaryDirectory& TemporaryDirectory::operator=(TemporaryDirectory&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TemporaryDirectory::~TemporaryDirectory() { remove(); }

void TemporaryDirectory::remove() noexcept {
    // An empty path belongs to a moved-from or already removed directory.
    if (path_.empty()) return;
    remove_flat_directory(path_);
    unregister_temp_file(path_.native());
    path_.clear();
}

void remove_flat_directory(const fs::path& path) noexcept {
    // If the directory cannot be opened, rmdir is still tried.
    if (DIR* dir = ::opendir(path.c_str())) {
        const int dir_fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            ::unlinkat(dir_fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

}  // namespace zelk::util
