#include "commands/kubernetes/kubeconfig/kubectl.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/child_runs.hpp"
#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "commands/kubernetes/kubeconfig/merge_check.hpp"
#include "commands/kubernetes/kubeconfig/merge_input.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "support/expected.hpp"
#include "util/process.hpp"
#include "util/temporary_file.hpp"
#include "util/try_context.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

fs::path temporary_directory(const context::Environment& env) { return util::temporary_directory(env.get("TMPDIR")); }

// Names the directory and what the system said, since only this message
// reaches the user.
tl::unexpected<CommandError> temporary_failure(const fs::path& directory, CommandError cause) {
    std::string message =
        fmt::format("Failed to write temporary kubeconfig in {}: {}", path_text(directory), cause.message());
    return tl::unexpected(std::move(cause).context(std::move(message)));
}

tl::unexpected<CommandError> temporary_failure(const fs::path& directory, const std::error_code& error) {
    return temporary_failure(directory, util::os_error(error.value()));
}

// kubectl splits KUBECONFIG at ':' and has no way to quote it.
bool has_list_separator(const fs::path& path) { return path.native().find(':') != std::string::npos; }

// A new private directory for kubectl's files, where no name holds the
// list separator.
Result<util::TemporaryDirectory> private_directory(const context::Environment& env) {
    const fs::path temporary = temporary_directory(env);
    const fs::path root = has_list_separator(temporary) ? fs::path("/tmp") : temporary;
    auto created = util::TemporaryDirectory::create_unique(root / fmt::format("zelk-kubeconfig-{}-", ::getpid()));
    if (!created) return temporary_failure(root, created.error());
    return std::move(*created);
}

// Writes `text` to `file` and closes it; a failure names `directory`.
Result<void> fill(util::TemporaryFile& file, std::string_view text, const fs::path& directory) {
    if (auto written = file.write(text); !written) return temporary_failure(directory, std::move(written.error()));
    if (auto closed = file.close(); !closed) return temporary_failure(directory, std::move(closed.error()));
    return {};
}

// Links in a private directory that give kubectl names without the list
// separator for files whose paths hold one.
class KubectlNames {
  public:
    explicit KubectlNames(const context::Environment& env) : env_(env) {}

    // The file's own path when kubectl can take it, else a link to it. A
    // clean file name is reached through a link to its directory, so that
    // paths in the file relative to it still resolve there.
    Result<fs::path> name_for(const fs::path& file, std::string_view link_name) {
        if (!has_list_separator(file)) return file;
        if (!links_) {
            ZELK_TRY_ASSIGN(links_, private_directory(env_));
        }
        std::error_code error;
        const fs::path absolute = fs::absolute(file, error);
        if (error) return temporary_failure(links_->path(), error);
        const fs::path link = links_->path() / link_name;
        if (!has_list_separator(absolute.filename()) && absolute.has_parent_path()) {
            fs::create_directory_symlink(absolute.parent_path(), link, error);
            if (error) return temporary_failure(links_->path(), error);
            return link / absolute.filename();
        }
        fs::create_symlink(absolute, link, error);
        if (error) return temporary_failure(links_->path(), error);
        return link;
    }

  private:
    const context::Environment& env_;
    std::optional<util::TemporaryDirectory> links_;
};

}  // namespace

Result<KubeConfig> merge_kubeconfig_with_kubectl(const context::Environment& env, const fs::path& path,
                                                 const KubeConfig* local, const KubeConfig& fetched,
                                                 const std::string& context) {
    ZELK_TRY_ASSIGN_CONTEXT(auto text, kubeconfig_to_yaml(fetched_for_merge(fetched, local)),
                            "Failed to serialize new kubeconfig");

    // Created new and private under a name no one can guess, so nothing
    // planted in a shared directory is used or stands in the way.
    const fs::path directory = temporary_directory(env);
    auto temporary_file = util::TemporaryFile::create_unique(directory / "zelk-kubeconfig-", ".yaml");
    if (!temporary_file) return temporary_failure(directory, temporary_file.error());
    ZELK_TRY(fill(*temporary_file, text, directory));

    // The file listed first wins among entries of one name, so the fetched
    // entries replace local ones and every other local entry stays.
    KubectlNames names(env);
    // The names go to kubectl as the bytes they are.
    ZELK_TRY_ASSIGN(const fs::path fetched_name, names.name_for(temporary_file->path(), "fetched"));
    std::string files = fetched_name.native();
    if (local) {
        ZELK_TRY_ASSIGN(const fs::path local_name, names.name_for(path, "local"));
        files = fmt::format("{}:{}", files, local_name.native());
    }
    auto environment = util::with_variable(env.entries(), "KUBECONFIG", files);
    auto output = run_captured({"kubectl", "config", "view", "--flatten"}, std::move(environment));
    // Removed as soon as kubectl is done with it.
    temporary_file->remove();

    ZELK_TRY_CONTEXT(output, "Failed to execute kubectl. Is kubectl installed?");
    if (!output->status.success())
        return fail(fmt::format("kubectl config view failed: {}", child_error_text(*output)));
    ZELK_TRY_ASSIGN_CONTEXT(auto merged, parse_kubeconfig(output->stdout_bytes),
                            "Failed to parse merged kubeconfig from kubectl");
    ZELK_TRY(check_merged_kubeconfig(local, fetched, merged));
    merged.current_context = context;
    return merged;
}

Result<void> validate_kubeconfig(const context::Environment& env, const KubeConfig& written,
                                 const std::string& context) {
    ZELK_TRY_ASSIGN_CONTEXT(auto text, kubeconfig_to_yaml(written), "Failed to serialize kubeconfig");

    // The user's file may be replaced by another writer once the lock is
    // gone, and kubectl may read its file more than once: it reads a copy
    // that only this user can reach, under a name with no list separator.
    ZELK_TRY_ASSIGN(const auto folder, private_directory(env));
    auto copy = util::TemporaryFile::create(folder.path() / "config", 0600);
    if (!copy) return temporary_failure(folder.path(), copy.error());
    ZELK_TRY(fill(*copy, text, folder.path()));

    std::vector<std::string> argv{"kubectl", "version", "--context", context, "--request-timeout=5s"};
    auto environment = util::with_variable(env.entries(), "KUBECONFIG", copy->path().native());
    // Said as it is: kubectl was not started, whatever it would have read.
    ZELK_TRY(util::refuse_cut_strings(argv, environment));
    ZELK_TRY_ASSIGN_CONTEXT(auto output, run_captured(std::move(argv), std::move(environment)),
                            "Failed to execute kubectl");
    if (!output.status.success()) return fail(fmt::format("kubectl validation failed: {}", child_error_text(output)));
    return {};
}

}  // namespace zelk::commands::kubernetes
