#pragma once
// Whole-file reads and writes. Failures are CommandErrors whose message is
// the operating system's text for the failing call; callers add the context
// their command wants.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "util/command_error.hpp"
#include "util/file_owner.hpp"

namespace zelk::util {

// Whether the file system reports the path's metadata, following symbolic
// links: a directory counts, a dangling link does not, and any error of the
// query counts as absent. No file is opened.
bool path_exists(const std::filesystem::path& path);

// The whole content of the file at `path`.
Result<std::string> read_file(const std::filesystem::path& path);

// The whole content of an open descriptor, read to its end.
Result<std::string> read_fd(int fd);

// Writes every byte, going on after short writes and interruptions.
Result<void> write_fd(int fd, std::string_view bytes);

// Makes `bytes` the whole content of `target` with permission bits `mode`
// (and, when given, that owner: see give_owner, which fails the write):
// written to a new file in the same directory, synced, then renamed over
// the target, so a reader or an interrupted run sees the old content or the
// new, never a mixture. A symbolic link at `target` is replaced, not
// followed.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                                   const std::optional<FileOwner>& owner = std::nullopt);

}  // namespace zelk::util
