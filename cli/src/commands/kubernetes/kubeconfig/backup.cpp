/*
 * Copies a kubeconfig to a timestamped backup beside it. Local time gives a "%Y%m%d_%H%M%S" stamp,
 * the file is read whole, and the copy is created exclusively under an unused name. The copy then
 * gets the original's owner and a mode made by owner_only from the original's mode, and is synced
 * and closed before it is kept.
 */
#include "commands/kubernetes/kubeconfig/backup.hpp"

#include <cerrno>
#include <string>

#include <sys/stat.h>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "support/expected.hpp"
#include "support/utf8.hpp"
#include "util/file.hpp"
#include "util/file_owner.hpp"
#include "util/process.hpp"
#include "util/temporary_file.hpp"
#include "util/try_context.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// Backups of one second: "{name}.backup.{stamp}", then ".1", ".2", ...
constexpr int kMaxBackupNumber = 1000;

tl::unexpected<CommandError> os_failure(int error_number, std::string context) {
    return tl::unexpected(util::os_error(error_number).context(std::move(context)));
}

}  // namespace

Result<fs::path> backup_kubeconfig(const fs::path& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    // The stamp is 15 characters, well within the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string name = quorvan::support::to_utf8_lossy(path.filename().native());
    // A bare file name has no parent, so the backup path is relative to the current directory.
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path();
    const fs::path backup = parent / fmt::format("{}.backup.{}", name, stamp);

    struct stat info {};
    // stat comes first because its owner and mode are copied onto the backup.
    if (::stat(path.c_str(), &info) != 0) return os_failure(errno, "Failed to create backup");
    ZELK_TRY_ASSIGN_CONTEXT(auto bytes, util::read_file(path), "Failed to create backup");

    // An earlier backup is never replaced: a name that is taken gets a
    // numbered suffix, and each is created exclusively.
    for (int number = 0; number < kMaxBackupNumber; ++number) {
        fs::path candidate = backup;
        if (number > 0) candidate += fmt::format(".{}", number);
        auto file = util::TemporaryFile::create(candidate);
        // A taken name moves on to the next suffix, so "config.backup.STAMP" leads to
        // "config.backup.STAMP.1"; any other error ends the search.
        if (!file && file.error().value() == EEXIST) continue;
        if (!file) return os_failure(file.error().value(), "Failed to create backup");
        auto written = file->write(bytes);
        // Each step runs only if the previous one succeeded, so the first error is the one
        // ZELK_TRY_CONTEXT reports.
        if (written) written = util::give_owner(file->fd(), util::owner_of(info));
        if (written && ::fchmod(file->fd(), owner_only(info.st_mode)) != 0)
            written = tl::unexpected(util::os_error(errno));
        if (written) written = file->sync();
        if (written) written = file->close();
        ZELK_TRY_CONTEXT(written, "Failed to create backup");
        // Reached only after write, owner, mode, sync and close have all succeeded.
        file->keep();
        return candidate;
    }
    // Reached only when numbers 0 through 999 are all taken.
    return os_failure(EEXIST, "Failed to create backup");
}

}  // namespace zelk::commands::kubernetes
