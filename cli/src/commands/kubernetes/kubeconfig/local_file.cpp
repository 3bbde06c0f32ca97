#include "commands/kubernetes/kubeconfig/local_file.hpp"

#include <optional>
#include <system_error>

#include <sys/stat.h>

#include <fmt/format.h>

#include "commands/kubernetes/home_directory.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "support/expected.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"
#include "util/file.hpp"
#include "util/file_owner.hpp"
#include "util/try_context.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// The file a symbolic link finally names, so that replacing it keeps the
// link (a kubeconfig kept elsewhere and linked in stays where it is).
fs::path follow_links(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error) return path;
        fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace

mode_t owner_only(mode_t mode) { return mode & 07700; }

Result<fs::path> locate_kubeconfig(const context::Environment& env) {
    const auto kubeconfig = env.get("KUBECONFIG");
    const auto home = env.get("HOME");
    if (kubeconfig && quorvan::support::is_valid_utf8(*kubeconfig)) {
        const std::string_view value(*kubeconfig);
        return fs::path(std::string(value.substr(0, value.find(':'))));
    }
    ZELK_TRY_ASSIGN(auto directory, home_directory(home));
    return fs::path(directory) / ".kube" / "config";
}

std::string path_text(const fs::path& path) { return quorvan::support::to_utf8_lossy(path.native()); }

fs::path kubeconfig_folder(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal().parent_path();
}

Result<std::optional<KubeConfig>> read_local_kubeconfig(const fs::path& path) {
    if (!util::path_exists(path)) return std::optional<KubeConfig>{};
    ZELK_TRY_ASSIGN_CONTEXT(auto bytes, util::read_file(path), "Failed to read local kubeconfig");
    if (!quorvan::support::is_valid_utf8(bytes))
        return tl::unexpected(
            CommandError("stream did not contain valid UTF-8").context("Failed to read local kubeconfig"));
    ZELK_TRY_ASSIGN_CONTEXT(auto config, parse_kubeconfig(bytes), "Failed to parse local kubeconfig");
    return std::optional<KubeConfig>(std::move(config));
}

Result<void> refuse_read_only_kubeconfig(const fs::path& path) {
    struct stat info {};
    // Only a file: anything else at the path fails where it is read, with
    // what it is, not with advice to chmod it.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IWUSR) != 0) return {};
    return fail(
        fmt::format("The kubeconfig {} is read-only (mode {:04o}), and zelk does not replace a file its owner "
                    "made read-only: make it writable (chmod u+w) to update it. Nothing was written or backed "
                    "up.",
                    term::visible(path_text(path)), info.st_mode & 07777));
}

Result<std::string> write_kubeconfig(const fs::path& path, const KubeConfig& config) {
    if (path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            return tl::unexpected(CommandError(error.message()).context("Failed to create kubeconfig directory"));
    }
    ZELK_TRY_ASSIGN_CONTEXT(auto text, kubeconfig_to_yaml(config), "Failed to serialize kubeconfig");

    const fs::path target = follow_links(path);
    struct stat info {};
    const bool replacing = ::stat(target.c_str(), &info) == 0;
    const mode_t mode = replacing ? owner_only(info.st_mode) : 0600;
    // Its owner too, as kubectl's write in place keeps it: root running with
    // the user's HOME must not leave the user a file they cannot read.
    const auto owner = replacing ? std::optional(util::owner_of(info)) : std::nullopt;
    ZELK_TRY_CONTEXT(util::write_file_atomically(target, text, mode, owner), "Failed to write kubeconfig");
    return text;
}

}  // namespace zelk::commands::kubernetes
