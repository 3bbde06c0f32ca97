#pragma once
// Files and directories that one run creates and removes again. Each is
// created new (never an existing file, never through a link), private unless
// a mode is given, and registered with the exit clean-up, so a termination
// signal removes it as well; dropping it removes it and unregisters it,
// unless it was kept.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

#include <tl/expected.hpp>

#include "util/command_error.hpp"
#include "util/fd.hpp"

namespace zelk::util {

class TemporaryFile {
  public:
    // Creates exactly `path`; fails with EEXIST when anything is there.
    static tl::expected<TemporaryFile, std::error_code> create(const std::filesystem::path& path, mode_t mode = 0600);
    // Creates "{prefix}XXXXXX{suffix}" with a fresh random part.
    static tl::expected<TemporaryFile, std::error_code> create_unique(const std::filesystem::path& prefix,
                                                                      std::string_view suffix);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const noexcept { return path_; }
    int fd() const noexcept { return fd_.get(); }

    // Writes all of `bytes`; then, when asked, syncs them to disk.
    Result<void> write(std::string_view bytes);
    Result<void> sync();
    // Closes the descriptor, reporting a failed close (a late write error).
    Result<void> close();

    // The file stays: it is no longer removed, at the end or on a signal.
    void keep() noexcept;
    // Removes the file now rather than when dropped.
    void remove() noexcept;
    // Closes it, renames it over `target` and keeps it there.
    Result<void> rename_to(const std::filesystem::path& target);

  private:
    TemporaryFile(Fd fd, std::filesystem::path path);

    Fd fd_;
    std::filesystem::path path_;
    bool owned_ = false;
};

// A private (0700) directory; dropping it removes the files and links
// directly inside it, then the directory.
class TemporaryDirectory {
  public:
    // Creates "{prefix}XXXXXX" with a fresh random part.
    static tl::expected<TemporaryDirectory, std::error_code> create_unique(const std::filesystem::path& prefix);

    TemporaryDirectory(TemporaryDirectory&& other) noexcept;
    TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::filesystem::path& path() const noexcept { return path_; }

  private:
    explicit TemporaryDirectory(std::filesystem::path path);
    void remove() noexcept;

    std::filesystem::path path_;
};

// The system's temporary directory, given the value of TMPDIR: that value
// when it is set and not empty, else "/tmp".
std::filesystem::path temporary_directory(const std::optional<std::string>& tmpdir);

// Removes a directory's files and links (one level), then the directory.
void remove_flat_directory(const std::filesystem::path& path) noexcept;

}  // namespace zelk::util
