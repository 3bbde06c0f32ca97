#include "commands/kubernetes/kubeconfig/kubectl_folder.hpp"

#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "util/process.hpp"
#include "util/safe_folder.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// The folder's real path when the check passes and kubectl can take names
// inside it; else why not.
Result<fs::path> usable_parent(const fs::path& folder) {
    auto resolved = util::resolve_safe_folder(folder);
    if (resolved && has_list_separator(*resolved))
        return fail(fmt::format("{} holds ':', which kubectl takes as a list separator", path_text(*resolved)));
    return resolved;
}

}  // namespace

bool has_list_separator(const fs::path& path) { return path.native().find(':') != std::string::npos; }

tl::unexpected<CommandError> temporary_failure(const fs::path& folder, CommandError cause) {
    std::string message =
        fmt::format("Failed to write temporary kubeconfig in {}: {}", path_text(folder), cause.message());
    return tl::unexpected(std::move(cause).context(std::move(message)));
}

tl::unexpected<CommandError> temporary_failure(const fs::path& folder, const std::error_code& error) {
    return temporary_failure(folder, util::os_error(error.value()));
}

Result<util::TemporaryDirectory> make_kubectl_folder(const context::Environment& env, const fs::path& kubeconfig) {
    const fs::path temporary = util::temporary_directory(env.get("TMPDIR"));
    auto parent = usable_parent(has_list_separator(temporary) ? fs::path("/tmp") : temporary);
    if (!parent) {
        // The user's own folder: kubectl reads the kubeconfig there anyway.
        auto beside = usable_parent(kubeconfig_folder(kubeconfig));
        if (!beside)
            return fail(fmt::format(
                "Refusing to update the kubeconfig: kubectl would read zelk's files from a folder where another "
                "user could replace them. The temporary folder fails ({}), and so does the kubeconfig's folder "
                "({}). Set TMPDIR to a folder that only you or root can write to. Nothing was fetched or written.",
                parent.error().message(), beside.error().message()));
        parent = std::move(beside);
    }
    auto created = util::TemporaryDirectory::create_unique(*parent / fmt::format("zelk-kubeconfig-{}-", ::getpid()));
    if (!created) return temporary_failure(*parent, created.error());
    return std::move(*created);
}

}  // namespace zelk::commands::kubernetes
