/*
 * Finds, reads, fetches, merges and writes kubeconfig files. The path is the first entry of
 * KUBECONFIG, else ~/.kube/config under HOME. `read_local_kubeconfig` parses that file when it
 * exists, and `fetch_remote_kubeconfig` reads ubuntu@host's own file over ssh.
 * `merge_kubeconfig_with_kubectl` has `kubectl config view --flatten` lay the fetched config over
 * the local one through a private temporary file. `write_kubeconfig` and `backup_kubeconfig` both
 * go through `replace_file_atomically`, and every temporary file stays registered for cleanup at
 * exit while it exists.
 */
#include "commands/kubernetes/kubeconfig_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig_yaml.hpp"
#include "support/utf8.hpp"
#include "util/exit_cleanup.hpp"
#include "util/process.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// Turns an errno value into the operating system's text; `os_failure` adds a context line on top
// of it.
CommandError os_error(int error_number) { return CommandError(util::os_error_text(error_number)); }

tl::unexpected<CommandError> os_failure(int error_number, std::string context) {
    return tl::unexpected(os_error(error_number).context(std::move(context)));
}

// Reads the whole file; the error is the operating system's text.
Result<std::string> read_file(const fs::path& path) {
    // O_CLOEXEC keeps the descriptor from leaking into the ssh or kubectl children started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return tl::unexpected(os_error(errno));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close, which may overwrite it.
            const int error_number = errno;
            ::close(fd);
            return tl::unexpected(os_error(error_number));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Loops because write may take fewer bytes than asked. An interrupted write is retried, and any
// other failure returns false with errno left for the caller.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string child_error_text(const util::ProcessOutput& output) {
    // Standard error is decoded lossily, so a child's message is always valid UTF-8 text.
    return quorvan::support::to_utf8_lossy(output.stderr_bytes);
}

// A captured run of `argv` with an empty standard input.
Result<util::ProcessOutput> run_captured(std::vector<std::string> argv,
                                         std::optional<std::vector<std::string>> environment = std::nullopt) {
    util::SpawnOptions options;
    options.argv = std::move(argv);
    options.environment = std::move(environment);
    // With standard input on the null device, a child that asks for input, such as a password
    // prompt, reads end of file at once instead of waiting.
    options.stdin_mode = util::Stdio::Null;
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    return util::run(options);
}

// The file a symbolic link finally names, so that replacing it keeps the
// link (a kubeconfig kept elsewhere and linked in stays where it is).
fs::path follow_links(fs::path path) {
    // Follows at most 40 links, so a loop of links ends, and any error returns the path reached so
    // far. A relative target resolves from the link's directory: ~/.kube/config pointing to
    // ../conf/kube gives ~/.kube/../conf/kube.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error) return path;
        fs::path target = fs::read_symlink(path, error);
        if (error) return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

fs::path temporary_directory() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir ? fs::path(tmpdir) : fs::path("/tmp");
}

}  // namespace

Result<fs::path> locate_kubeconfig_in(const char* kubeconfig, const char* home) {
    // Only the first colon-separated entry is used, so "a:b" gives "a". A KUBECONFIG that is not
    // UTF-8 is treated as unset, and HOME is used instead.
    if (kubeconfig && quorvan::support::is_valid_utf8(kubeconfig)) {
        const std::string_view value(kubeconfig);
        return fs::path(std::string(value.substr(0, value.find(':'))));
    }
    if (!home)
        return tl::unexpected(
            CommandError("environment variable not found").context("HOME environment variable not set"));
    if (!quorvan::support::is_valid_utf8(home))
        return tl::unexpected(
            CommandError("environment variable was not valid unicode").context("HOME environment variable not set"));
    return fs::path(home) / ".kube" / "config";
}

Result<fs::path> locate_kubeconfig() { return locate_kubeconfig_in(std::getenv("KUBECONFIG"), std::getenv("HOME")); }

bool path_exists(const fs::path& path) {
    // Any stat failure counts as absent, and a link that points nowhere counts as absent too,
    // because stat follows links.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string path_text(const fs::path& path) { return quorvan::support::to_utf8_lossy(path.native()); }

Result<std::optional<KubeConfig>> read_local_kubeconfig(const fs::path& path) {
    // A missing file is not an error: the empty optional lets the caller start from no local
    // config.
    if (!path_exists(path)) return std::optional<KubeConfig>{};
    auto bytes = read_file(path);
    if (!bytes) return tl::unexpected(std::move(bytes.error()).context("Failed to read local kubeconfig"));
    // The UTF-8 check comes before parsing so that this failure gets its own message.
    if (!quorvan::support::is_valid_utf8(*bytes))
        return tl::unexpected(
            CommandError("stream did not contain valid UTF-8").context("Failed to read local kubeconfig"));
    auto config = parse_kubeconfig(*bytes);
    if (!config) return tl::unexpected(std::move(config.error()).context("Failed to parse local kubeconfig"));
    return std::optional<KubeConfig>(std::move(*config));
}

Result<KubeConfig> fetch_remote_kubeconfig(const std::string& host, const std::optional<std::string>& identity) {
    std::vector<std::string> argv{"ssh"};
    if (identity) {
        argv.emplace_back("-i");
        argv.push_back(*identity);
    }
    // The destination always starts with the user name, so no host text
    // can be taken for an option of ssh.
    for (const char* word : {"-o", "StrictHostKeyChecking=accept-new", "-o", "ConnectTimeout=10"})
        argv.emplace_back(word);
    argv.push_back(fmt::format("ubuntu@{}", host));
    // The argv never passes through a local shell, so `~` reaches the remote side unexpanded and
    // the remote shell expands it there.
    argv.emplace_back("cat");
    argv.emplace_back("~/.kube/config");

    auto output = run_captured(std::move(argv));
    if (!output) return tl::unexpected(std::move(output.error()).context("Failed to execute SSH command"));
    // A non-zero exit reports the child's standard error as the reason.
    if (!output->status.success())
        return fail(fmt::format("Failed to fetch kubeconfig via SSH: {}", child_error_text(*output)));
    auto config = parse_kubeconfig(output->stdout_bytes);
    if (!config) return tl::unexpected(std::move(config.error()).context("Failed to parse remote kubeconfig as YAML"));
    return std::move(*config);
}

Result<fs::path> backup_kubeconfig_at(const fs::path& path, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string name = quorvan::support::to_utf8_lossy(path.filename().native());
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path();
    const fs::path backup = parent / fmt::format("{}.backup.{}", name, stamp);

    struct stat info {};
    // stat runs first so the backup gets the original's permission bits, setuid, setgid and sticky
    // bits included.
    if (::stat(path.c_str(), &info) != 0) return os_failure(errno, "Failed to create backup");
    auto bytes = read_file(path);
    if (!bytes) return tl::unexpected(std::move(bytes.error()).context("Failed to create backup"));
    auto written = replace_file_atomically(backup, *bytes, info.st_mode & 07777);
    if (!written) return tl::unexpected(std::move(written.error()).context("Failed to create backup"));
    return backup;
}

Result<fs::path> backup_kubeconfig(const fs::path& path) { return backup_kubeconfig_at(path, std::time(nullptr)); }

Result<KubeConfig> merge_kubeconfig_with_kubectl(const fs::path& path, const KubeConfig& fetched,
                                                 const std::string& context) {
    // The name carries the process id, so each process has its own temporary file; O_EXCL below
    // makes a leftover file of that name fail the call rather than be reused.
    const fs::path temporary = temporary_directory() / fmt::format("zelk-kubeconfig-{}.yaml", ::getpid());
    auto text = kubeconfig_to_yaml(fetched);
    if (!text) return tl::unexpected(std::move(text.error()).context("Failed to serialize new kubeconfig"));

    // Created new and private: a file or link already there is never used.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return os_failure(errno, "Failed to write temporary kubeconfig");
    // The file is registered for cleanup at exit; `remove_temporary` deletes it and unregisters it
    // on every later path.
    util::register_temp_file(temporary.native());
    auto remove_temporary = [&temporary] {
        ::unlink(temporary.c_str());
        util::unregister_temp_file(temporary.native());
    };
    if (!write_all(fd, *text)) {
        const int error_number = errno;
        ::close(fd);
        remove_temporary();
        return os_failure(error_number, "Failed to write temporary kubeconfig");
    }
    if (::close(fd) != 0) {
        const int error_number = errno;
        remove_temporary();
        return os_failure(error_number, "Failed to write temporary kubeconfig");
    }

    // The file listed first wins among entries of one name, so the fetched
    // entries replace local ones and every other local entry stays.
    std::string files = path_text(temporary);
    // Only an existing local file is listed, giving for example
    // KUBECONFIG=/tmp/zelk-kubeconfig-123.yaml:/home/u/.kube/config.
    if (path_exists(path)) files = fmt::format("{}:{}", files, path_text(path));
    auto environment = util::with_variable(util::current_environment(), "KUBECONFIG", files);
    auto output = run_captured({"kubectl", "config", "view", "--flatten"}, std::move(environment));
    // The temporary file is removed before the outcome is checked, so it is gone whether kubectl
    // ran or not.
    remove_temporary();

    if (!output)
        return tl::unexpected(std::move(output.error()).context("Failed to execute kubectl. Is kubectl installed?"));
    if (!output->status.success())
        return fail(fmt::format("kubectl config view failed: {}", child_error_text(*output)));
    auto merged = parse_kubeconfig(output->stdout_bytes);
    if (!merged)
        return tl::unexpected(std::move(merged.error()).context("Failed to parse merged kubeconfig from kubectl"));
    // The current context becomes the caller's context, whatever the merged output chose.
    merged->current_context = context;
    return std::move(*merged);
}

Result<void> replace_file_atomically(const fs::path& target, std::string_view bytes, mode_t mode) {
    // A path without a file name, such as one ending in a slash, fails as ENOENT.
    if (target.filename().empty()) return tl::unexpected(os_error(ENOENT));
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file sits in the target's own directory so the rename stays on one file
    // system; for a target "config" and pid 42 it is ".config.zelk-42.tmp".
    const fs::path temporary =
        directory /
        fmt::format(".{}.zelk-{}.tmp", quorvan::support::to_utf8_lossy(target.filename().native()), ::getpid());

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return tl::unexpected(os_error(errno));
    util::register_temp_file(temporary.native());
    auto abandon = [&](int error_number) {
        ::unlink(temporary.c_str());
        util::unregister_temp_file(temporary.native());
        return tl::unexpected(os_error(error_number));
    };
    // Mode and data are set and synced before the rename, so the target never shows partial
    // contents or the temporary 0600 mode. fchmod is not affected by the umask.
    if (!write_all(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int error_number = errno;
        ::close(fd);
        return abandon(error_number);
    }
    if (::close(fd) != 0) return abandon(errno);
    // The rename swaps the file in one step, so readers see either the old file or the new one.
    // After it, the temporary name no longer exists and only needs unregistering.
    if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
    util::unregister_temp_file(temporary.native());

    // The rename itself reaches the disk with the directory.
    const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the directory cannot be opened, its sync is skipped, since the file has already been
    // replaced.
    if (directory_fd >= 0) {
        ::fsync(directory_fd);
        ::close(directory_fd);
    }
    return {};
}

Result<void> write_kubeconfig(const fs::path& path, const KubeConfig& config) {
    if (path.has_parent_path()) {
        std::error_code error;
        // Missing parent directories are created first, so a first write to ~/.kube/config works.
        fs::create_directories(path.parent_path(), error);
        if (error)
            return tl::unexpected(CommandError(error.message()).context("Failed to create kubeconfig directory"));
    }
    auto text = kubeconfig_to_yaml(config);
    if (!text) return tl::unexpected(std::move(text.error()).context("Failed to serialize kubeconfig"));

    // The link's final target is replaced, so a linked-in kubeconfig stays a link.
    const fs::path target = follow_links(path);
    struct stat info {};
    // An existing file keeps its permission bits; a new file gets 0600.
    const mode_t mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0600;
    auto written = replace_file_atomically(target, *text, mode);
    if (!written) return tl::unexpected(std::move(written.error()).context("Failed to write kubeconfig"));
    return {};
}

Result<void> validate_kubeconfig(const std::string& context) {
    // The 5 s request timeout bounds how long a cluster that does not answer holds the check;
    // success is judged only by kubectl's exit status.
    auto output = run_captured({"kubectl", "version", "--context", context, "--request-timeout=5s"});
    if (!output) return tl::unexpected(std::move(output.error()).context("Failed to execute kubectl"));
    if (!output->status.success()) return fail(fmt::format("kubectl validation failed: {}", child_error_text(*output)));
    return {};
}

}  // namespace zelk::commands::kubernetes
