#include "util/exit_cleanup.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/output_buffer.hpp"
#include "util/temporary_file.hpp"

namespace zelk::util {

namespace {

struct SavedMode {
    int fd;
    termios mode;
};

struct CleanupState {
    std::mutex mutex;
    std::optional<SavedMode> terminal;
    std::vector<std::string> temp_files;
};

// Never destroyed: the watcher may still use it while the process exits.
CleanupState& state() {
    static auto* s = new CleanupState;
    return *s;
}

// Its own lock: a child starts and is reaped under it, and the way out
// takes it for good.
struct ChildRegistry {
    std::mutex mutex;
    std::vector<pid_t> live;
};

ChildRegistry& children() {
    static auto* registry = new ChildRegistry;
    return *registry;
}

constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view reset_attributes = "\x1b[0m";

// How long the way out waits, in all, for a descriptor to take bytes: a
// reader that has stopped reading (a paused pager) must not hold the end.
constexpr std::chrono::milliseconds write_patience{100};

// Writes as much of `bytes` as `fd` takes before `deadline`, without ever
// blocking past it. A pipe is written with RWF_NOWAIT, so a reader that
// drains only part of it cannot catch the write in the kernel; terminals and
// files get a plain write once poll says they take more (a file never waits
// for a reader, and a file system may refuse RWF_NOWAIT only to say "later").
void write_within(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    struct stat info {};
    const bool pipe = fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    while (!bytes.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{fd, POLLOUT, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (pfd.revents & POLLOUT) == 0) return;
        ssize_t n = -1;
        if (pipe) {
            iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
            n = pwritev2(fd, &piece, 1, -1, RWF_NOWAIT);
        }
        // Kernels without RWF_NOWAIT for pipes: poll has just said there is room.
        if (!pipe || (n < 0 && (errno == EOPNOTSUPP || errno == EINVAL))) n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Prompts draw on standard error; when standard output goes elsewhere (a file,
// a pipe) the cursor they hid must be shown on standard error as well.
void show_cursor_on_prompt_terminal(std::chrono::steady_clock::time_point deadline) {
    struct stat out {
    }, err{};
    if (!isatty(STDERR_FILENO) || fstat(STDERR_FILENO, &err) != 0) return;
    if (isatty(STDOUT_FILENO) && fstat(STDOUT_FILENO, &out) == 0 && out.st_rdev == err.st_rdev) return;
    write_within(STDERR_FILENO, show_cursor, deadline);
}

}  // namespace

void save_terminal_mode(int fd, const termios& mode) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.terminal = SavedMode{fd, mode};
}

void clear_terminal_mode() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.terminal.reset();
}

void register_temp_file(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.temp_files.push_back(path);
}

void unregister_temp_file(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = std::find(s.temp_files.begin(), s.temp_files.end(), path);
    if (it != s.temp_files.end()) s.temp_files.erase(it);
}

pid_t start_registered_child(const std::function<pid_t()>& start) {
    auto& registry = children();
    std::lock_guard lock(registry.mutex);
    const pid_t pid = start();
    if (pid > 0) registry.live.push_back(pid);
    return pid;
}

pid_t reap_registered_child(pid_t pid, int& raw_status, bool block) {
    siginfo_t info{};
    int waited = -1;
    do {
        waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    } while (waited < 0 && errno == EINTR);
    // A failure is the reap's to report (the child is gone, or not ours).
    if (waited == 0 && info.si_pid != pid) return 0;
    auto& registry = children();
    pid_t got = -1;
    int error_number = 0;
    {
        std::lock_guard lock(registry.mutex);
        std::erase(registry.live, pid);
        do {
            got = waitpid(pid, &raw_status, 0);
        } while (got < 0 && errno == EINTR);
        error_number = errno;
    }
    errno = error_number;
    return got;
}

void end_process_for_signal(int signal_number) {
    {
        // Taken for good: no child starts or is reaped from here on, so
        // every pid signalled is still the child it was.
        auto& registry = children();
        registry.mutex.lock();
        for (const pid_t pid : registry.live) kill(pid, signal_number);
    }
    auto& s = state();
    std::optional<SavedMode> terminal;
    std::vector<std::string> temp_files;
    {
        std::lock_guard lock(s.mutex);
        terminal = s.terminal;
        temp_files = s.temp_files;
    }
    // Files first: nothing below may wait long, but they matter most. Newest
    // first: the files of a temporary directory go before it.
    for (auto it = temp_files.rbegin(); it != temp_files.rend(); ++it) {
        if (unlink(it->c_str()) != 0 && errno == EISDIR) remove_flat_directory(*it);
    }
    const auto deadline = std::chrono::steady_clock::now() + write_patience;
    if (terminal) {
        tcsetattr(terminal->fd, TCSANOW, &terminal->mode);
        show_cursor_on_prompt_terminal(deadline);
    }
    // What the run's buffers still hold comes out before the restore
    // sequence; a buffer whose writer is blocked past the deadline is left.
    std::string restore;
    for (auto& held : claim_held_output(deadline)) {
        if (held.fd == STDOUT_FILENO) {
            restore += held.bytes;
        } else {
            write_within(held.fd, held.bytes, deadline);
        }
    }
    if (isatty(STDOUT_FILENO)) {
        restore += show_cursor;
        restore += reset_attributes;
    }
    write_within(STDOUT_FILENO, restore, deadline);
    _exit(128 + signal_number);
}

}  // namespace zelk::util
