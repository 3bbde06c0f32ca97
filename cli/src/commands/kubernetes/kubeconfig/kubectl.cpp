#include "commands/kubernetes/kubeconfig/kubectl.hpp"

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/child_runs.hpp"
#include "commands/kubernetes/kubeconfig/kubectl_folder.hpp"
#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "commands/kubernetes/kubeconfig/merge_check.hpp"
#include "commands/kubernetes/kubeconfig/merge_input.hpp"
#include "commands/kubernetes/kubeconfig/validation_copy.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "support/expected.hpp"
#include "util/process.hpp"
#include "util/temporary_file.hpp"
#include "util/try_context.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// Writes `text` to `file` and closes it; a failure names `directory`.
Result<void> fill(util::TemporaryFile& file, std::string_view text, const fs::path& directory) {
    if (auto written = file.write(text); !written) return temporary_failure(directory, std::move(written.error()));
    if (auto closed = file.close(); !closed) return temporary_failure(directory, std::move(closed.error()));
    return {};
}

// Links in the run's private folder that give kubectl names without the
// list separator for files whose paths hold one.
class KubectlNames {
  public:
    explicit KubectlNames(const fs::path& folder) : folder_(folder) {}
    KubectlNames(const KubectlNames&) = delete;
    KubectlNames& operator=(const KubectlNames&) = delete;
    // Gone once kubectl is done with them; the folder goes at the run's end.
    ~KubectlNames() {
        for (const auto& link : links_) ::unlink(link.c_str());
    }

    // The file's own path when kubectl can take it, else a link to it. A
    // clean file name is reached through a link to its directory, so that
    // paths in the file relative to it still resolve there.
    Result<fs::path> name_for(const fs::path& file, std::string_view link_name) {
        if (!has_list_separator(file)) return file;
        std::error_code error;
        const fs::path absolute = fs::absolute(file, error);
        if (error) return temporary_failure(folder_, error);
        const fs::path link = folder_ / link_name;
        if (!has_list_separator(absolute.filename()) && absolute.has_parent_path()) {
            fs::create_directory_symlink(absolute.parent_path(), link, error);
            if (error) return temporary_failure(folder_, error);
            links_.push_back(link);
            return link / absolute.filename();
        }
        fs::create_symlink(absolute, link, error);
        if (error) return temporary_failure(folder_, error);
        links_.push_back(link);
        return link;
    }

  private:
    const fs::path folder_;
    std::vector<fs::path> links_;
};

}  // namespace

Result<KubeConfig> merge_kubeconfig_with_kubectl(const context::Environment& env, const fs::path& folder,
                                                 const fs::path& path, const KubeConfig* local,
                                                 const KubeConfig& fetched, const std::string& context) {
    ZELK_TRY_ASSIGN_CONTEXT(auto text, kubeconfig_to_yaml(fetched_for_merge(fetched, local)),
                            "Failed to serialize new kubeconfig");

    // Created new in the run's private folder, so nothing planted stands in
    // the way and nobody else can swap it before kubectl reads it.
    auto temporary_file = util::TemporaryFile::create(folder / "fetched.yaml", 0600);
    if (!temporary_file) return temporary_failure(folder, temporary_file.error());
    ZELK_TRY(fill(*temporary_file, text, folder));

    // The file listed first wins among entries of one name, so the fetched
    // entries replace local ones and every other local entry stays.
    KubectlNames names(folder);
    // The names go to kubectl as the bytes they are; the folder's own name
    // holds no list separator.
    std::string files = temporary_file->path().native();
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

Result<void> validate_kubeconfig(const context::Environment& env, const fs::path& folder, const fs::path& path,
                                 std::string_view written, const std::string& context) {
    ZELK_TRY_ASSIGN_CONTEXT(auto text, validation_copy(written, path, context), "Failed to copy kubeconfig");

    // The user's file may be replaced by another writer once the lock is
    // gone, and kubectl may read its file more than once: it reads a copy
    // that only this user can reach, under a name with no list separator.
    auto copy = util::TemporaryFile::create(folder / "config", 0600);
    if (!copy) return temporary_failure(folder, copy.error());
    ZELK_TRY(fill(*copy, text, folder));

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
