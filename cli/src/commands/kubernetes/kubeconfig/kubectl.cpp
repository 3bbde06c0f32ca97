#include "commands/kubernetes/kubeconfig/kubectl.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "commands/kubernetes/home_directory.hpp"
#include "commands/kubernetes/kubeconfig/merge_check.hpp"
#include "commands/kubernetes/kubeconfig/merge_input.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "commands/kubernetes/kubeconfig/yaml_merge_keys.hpp"
#include "support/expected.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"
#include "util/exit_cleanup.hpp"
#include "util/file.hpp"
#include "util/process.hpp"
#include "util/temporary_file.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// Far more than any kubeconfig; a cluster that sends more is refused
// rather than read into memory without end.
constexpr std::size_t kMaxFetchedBytes = std::size_t{16} << 20;

// Backups of one second: "{name}.backup.{stamp}", then ".1", ".2", ...
constexpr int kMaxBackupNumber = 1000;

CommandError os_error(int error_number) { return CommandError(util::os_error_text(error_number)); }

// The owner's permission bits alone: kubectl's flatten copies the local
// entries' certificate and key files into the kubeconfig, so neither it nor
// a copy of it may be readable by anyone else.
mode_t owner_only(mode_t mode) { return mode & 07700; }

tl::unexpected<CommandError> os_failure(int error_number, std::string context) {
    return tl::unexpected(os_error(error_number).context(std::move(context)));
}

// What the program said, kept to its lines: the cluster's side of `ssh` and
// a fetched file's contents reach kubectl's messages.
std::string child_error_text(const util::ProcessOutput& output) {
    return term::visible_lines(quorvan::support::to_utf8_lossy(output.stderr_bytes));
}

// A captured run of `argv` with an empty standard input.
Result<util::ProcessOutput> run_captured(std::vector<std::string> argv,
                                         std::optional<std::vector<std::string>> environment = std::nullopt,
                                         std::optional<std::size_t> capture_limit = std::nullopt,
                                         std::optional<std::chrono::milliseconds> silence_limit = std::nullopt) {
    util::SpawnOptions options;
    options.argv = std::move(argv);
    options.environment = std::move(environment);
    options.capture_limit = capture_limit;
    options.silence_limit = silence_limit;
    options.stdin_mode = util::Stdio::Null;
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    return util::run(options);
}

// "120 s", or "250 ms" for a limit that is no whole number of seconds.
std::string limit_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return fmt::format("{} s", limit.count() / 1000);
    return fmt::format("{} ms", limit.count());
}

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

fs::path temporary_directory(const context::Environment& env) { return util::temporary_directory(env.get("TMPDIR")); }

// Names the directory and what the system said, since only this message
// reaches the user.
tl::unexpected<CommandError> temporary_failure(const fs::path& directory, CommandError cause) {
    std::string message =
        fmt::format("Failed to write temporary kubeconfig in {}: {}", path_text(directory), cause.message());
    return tl::unexpected(std::move(cause).context(std::move(message)));
}

tl::unexpected<CommandError> temporary_failure(const fs::path& directory, const std::error_code& error) {
    return temporary_failure(directory, os_error(error.value()));
}

// kubectl splits KUBECONFIG at ':' and has no way to quote it.
bool has_list_separator(const fs::path& path) { return path.native().find(':') != std::string::npos; }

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
            const fs::path temporary = temporary_directory(env_);
            const fs::path root = has_list_separator(temporary) ? fs::path("/tmp") : temporary;
            auto created =
                util::TemporaryDirectory::create_unique(root / fmt::format("zelk-kubeconfig-{}-", ::getpid()));
            if (!created) return temporary_failure(root, created.error());
            links_ = std::move(*created);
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

Result<std::optional<KubeConfig>> read_local_kubeconfig(const fs::path& path) {
    if (!util::path_exists(path)) return std::optional<KubeConfig>{};
    ZELK_TRY_ASSIGN_CONTEXT(auto bytes, util::read_file(path), "Failed to read local kubeconfig");
    if (!quorvan::support::is_valid_utf8(bytes))
        return tl::unexpected(
            CommandError("stream did not contain valid UTF-8").context("Failed to read local kubeconfig"));
    ZELK_TRY_ASSIGN_CONTEXT(auto config, parse_kubeconfig(bytes), "Failed to parse local kubeconfig");
    return std::optional<KubeConfig>(std::move(config));
}

Result<KubeConfig> fetch_remote_kubeconfig(const context::Environment& env, const std::string& host,
                                           const std::optional<std::string>& identity,
                                           std::chrono::milliseconds silence_limit) {
    std::vector<std::string> argv{"ssh"};
    if (identity) {
        argv.emplace_back("-i");
        argv.push_back(*identity);
    }
    // The destination always starts with the user name, so no host text
    // can be taken for an option of ssh.
    for (const char* word : {"-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10"})
        argv.emplace_back(word);
    const std::string destination = fmt::format("ubuntu@{}", host);
    argv.push_back(destination);
    argv.emplace_back("cat");
    argv.emplace_back("~/.kube/config");

    ZELK_TRY_ASSIGN_CONTEXT(auto output, run_captured(std::move(argv), env.entries(), kMaxFetchedBytes, silence_limit),
                            "Failed to execute SSH command");
    if (output.silence_exceeded)
        return fail(
            fmt::format("Failed to fetch kubeconfig via SSH: the fetch from {} sent nothing for {} and was ended",
                        term::visible(destination), limit_text(silence_limit)));
    if (output.capture_exceeded)
        return fail(fmt::format("Failed to fetch kubeconfig via SSH: the cluster sent more than {} MiB",
                                kMaxFetchedBytes >> 20));
    if (!output.status.success())
        return fail(fmt::format("Failed to fetch kubeconfig via SSH: {}", child_error_text(output)));
    // Composed once for both: the merge keys are looked for in the tree,
    // since the model drops the keys of list entries that it does not read,
    // and the tags of the keys it keeps.
    constexpr const char* unreadable = "Failed to parse remote kubeconfig as YAML";
    ZELK_TRY_ASSIGN_CONTEXT(auto document, yaml::compose_first_document(output.stdout_bytes), unreadable);
    ZELK_TRY_ASSIGN_CONTEXT(auto config, read_kubeconfig(document), unreadable);
    ZELK_TRY(refuse_merge_keys(document));
    return config;
}

Result<fs::path> backup_kubeconfig(const fs::path& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string name = quorvan::support::to_utf8_lossy(path.filename().native());
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path();
    const fs::path backup = parent / fmt::format("{}.backup.{}", name, stamp);

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return os_failure(errno, "Failed to create backup");
    ZELK_TRY_ASSIGN_CONTEXT(auto bytes, util::read_file(path), "Failed to create backup");

    // An earlier backup is never replaced: a name that is taken gets a
    // numbered suffix, and each is created exclusively.
    for (int number = 0; number < kMaxBackupNumber; ++number) {
        fs::path candidate = backup;
        if (number > 0) candidate += fmt::format(".{}", number);
        auto file = util::TemporaryFile::create(candidate);
        if (!file && file.error().value() == EEXIST) continue;
        if (!file) return os_failure(file.error().value(), "Failed to create backup");
        auto written = file->write(bytes);
        if (written && ::fchmod(file->fd(), owner_only(info.st_mode)) != 0) written = tl::unexpected(os_error(errno));
        if (written) written = file->sync();
        if (written) written = file->close();
        ZELK_TRY_CONTEXT(written, "Failed to create backup");
        file->keep();
        return candidate;
    }
    return os_failure(EEXIST, "Failed to create backup");
}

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
    if (auto written = temporary_file->write(text); !written)
        return temporary_failure(directory, std::move(written.error()));
    if (auto closed = temporary_file->close(); !closed) return temporary_failure(directory, std::move(closed.error()));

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

Result<void> write_kubeconfig(const fs::path& path, const KubeConfig& config) {
    if (path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error)
            return tl::unexpected(CommandError(error.message()).context("Failed to create kubeconfig directory"));
    }
    ZELK_TRY_ASSIGN_CONTEXT(auto text, kubeconfig_to_yaml(config), "Failed to serialize kubeconfig");

    const fs::path target = follow_links(path);
    struct stat info {};
    const mode_t mode = ::stat(target.c_str(), &info) == 0 ? owner_only(info.st_mode) : 0600;
    ZELK_TRY_CONTEXT(util::write_file_atomically(target, text, mode), "Failed to write kubeconfig");
    return {};
}

Result<void> validate_kubeconfig(const context::Environment& env, const std::string& context) {
    ZELK_TRY_ASSIGN_CONTEXT(
        auto output, run_captured({"kubectl", "version", "--context", context, "--request-timeout=5s"}, env.entries()),
        "Failed to execute kubectl");
    if (!output.status.success()) return fail(fmt::format("kubectl validation failed: {}", child_error_text(output)));
    return {};
}

}  // namespace zelk::commands::kubernetes
