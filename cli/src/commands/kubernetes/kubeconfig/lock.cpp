/*
 * Takes the kubeconfig's lock by creating "{path}.lock" through util::TemporaryFile once the
 * kubeconfig's directory exists, and hands that file back as the lock for the caller to hold. A
 * lock file already present gives a message saying another process holds it. Any other failure
 * names the lock file and the system's reason.
 */
#include "commands/kubernetes/kubeconfig/lock.hpp"

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "util/process.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

fs::path kubeconfig_lock_path(const fs::path& path) {
    // Appended with +=, not replace_extension: "config.yaml" gives "config.yaml.lock", not
    // "config.lock".
    fs::path lock = path;
    lock += ".lock";
    return lock;
}

Result<util::TemporaryFile> lock_kubeconfig(const fs::path& path) {
    // No file name: nothing can be written there (and ".lock" alone would
    // land in the working directory).
    if (path.filename().empty())
        return tl::unexpected(CommandError(util::os_error_text(ENOENT)).context("Failed to write kubeconfig"));
    if (path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            return tl::unexpected(CommandError(error.message()).context("Failed to create kubeconfig directory"));
    }
    const fs::path lock = kubeconfig_lock_path(path);
    auto file = util::TemporaryFile::create(lock);
    if (file) return std::move(*file);
    // EEXIST means the exclusive create found the lock already there. Any other error, such as a
    // denied permission, is passed on as the system's message.
    if (file.error().value() == EEXIST)
        return fail(fmt::format(
            "The kubeconfig is locked: {} exists, so kubectl or another zelk is changing it. Try again when it is "
            "done, or remove the lock file if no such process is running.",
            path_text(lock)));
    return tl::unexpected(CommandError(file.error().message())
                              .context(fmt::format("Failed to create kubeconfig lock file {}", path_text(lock))));
}

}  // namespace zelk::commands::kubernetes
