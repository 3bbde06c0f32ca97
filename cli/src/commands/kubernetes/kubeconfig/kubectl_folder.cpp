#include "commands/kubernetes/kubeconfig/kubectl_folder.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "term/outside_text.hpp"
#include "util/process.hpp"
#include "util/safe_folder.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// Why a folder cannot take kubectl's files, and what would make it pass
// ("after mkdir -m 700 /home/u/.kube"; empty where nothing simple would).
struct Unusable {
    std::string reason;
    std::string mend;
};

// Whether `mkdir` would make the folder: nothing has its name yet (a link
// pointing nowhere does) and the folder above it is one this user can make
// folders in. A path that cannot be resolved for another reason ("Not a
// directory", "Permission denied", a loop of links) has no such mend.
bool makeable(const fs::path& folder) {
    const fs::path named = folder.has_filename() ? folder : folder.parent_path();
    struct stat info {};
    if (::lstat(named.c_str(), &info) == 0 || errno != ENOENT) return false;
    const fs::path above = named.has_parent_path() ? named.parent_path() : fs::path(".");
    return ::stat(above.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, above.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string mend_of(const util::FolderFault& fault) {
    using Kind = util::FolderFault::Kind;
    const std::string folder = path_text(fault.folder);
    switch (fault.kind) {
        case Kind::Unresolved:
            return fault.error == ENOENT && makeable(fault.folder)
                       ? fmt::format("after {}", term::visible_command({"mkdir", "-m", "700"}, {folder}))
                       : std::string();
        case Kind::OpenToOthers:
            return fmt::format("after {} (or {}, to keep it shared)",
                               term::visible_command({"chmod"}, {"go-w", folder}),
                               term::visible_command({"chmod"}, {"+t", folder}));
        case Kind::OtherOwner:
            return fmt::format("once {} belongs to you or root", folder);
        case Kind::NotAFolder:
            return fmt::format("once {} is a folder", folder);
        case Kind::Unexamined:
            break;
    }
    return {};
}

// The folder's real path when the check passes and kubectl can take names
// inside it; else why not.
tl::expected<fs::path, Unusable> usable_parent(const fs::path& folder) {
    auto resolved = util::resolve_safe_folder(folder);
    if (!resolved) return tl::unexpected(Unusable{resolved.error().message(), mend_of(resolved.error())});
    if (has_list_separator(*resolved))
        return tl::unexpected(
            Unusable{fmt::format("{} holds ':', which kubectl takes as a list separator", path_text(*resolved)), {}});
    return std::move(*resolved);
}

// " The temporary folder would pass after ...", or nothing.
std::string mend_sentence(const char* which, const Unusable& unusable) {
    return unusable.mend.empty() ? std::string() : fmt::format(" {} would pass {}.", which, unusable.mend);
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
                "({}). Set TMPDIR to a folder that only you or root can write to.{}{} Nothing was fetched or "
                "written.",
                parent.error().reason, beside.error().reason, mend_sentence("The temporary folder", parent.error()),
                mend_sentence("The kubeconfig's folder", beside.error())));
        parent = std::move(beside);
    }
    auto created = util::TemporaryDirectory::create_unique(*parent / fmt::format("zelk-kubeconfig-{}-", ::getpid()));
    if (!created) return temporary_failure(*parent, created.error());
    return std::move(*created);
}

}  // namespace zelk::commands::kubernetes
