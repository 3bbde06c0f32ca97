/*
 * Starts other programs, collects what they print, reaps them, and replaces the running process
 * with another program. spawn takes the caller's environment or the current one, strips
 * own_variables, and refuses any string a NUL would cut short. It then opens close-on-exec pipes
 * for captured streams and sets the child's signals to default. The Child it returns holds the pid
 * and the read ends. wait and wait_until drain both pipes together, apply the capture and silence
 * limits, and then reap. run, run_with_timeout and run_async wrap spawn and wait, and exec_replace
 * flushes output before execvpe and undoes its changes if that returns.
 */
#include "util/process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/expected.hpp"
#include "util/descriptor_limit.hpp"
#include "util/exit_cleanup.hpp"
#include "util/output_buffer.hpp"
#include "util/runtime.hpp"

// The process's own environment block, read by current_environment; POSIX leaves its declaration
// to the program.
extern char** environ;

namespace zelk::util {

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r: may return a static text instead of filling the buffer.
    const char* text = strerror_r(error_number, buffer, sizeof buffer);
    // The text, whether in buffer or static, is copied into the returned string before buffer goes
    // out of scope.
    return text;
}

CommandError os_error(int error_number) { return CommandError(os_error_text(error_number)); }

tl::unexpected<CommandError> os_failure(int error_number) { return tl::unexpected(os_error(error_number)); }

namespace {

// Pointers into `texts` with the terminating null entry.
std::vector<char*> c_strings(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    // One slot more for the null entry that marks the end of argv and envp.
    pointers.reserve(texts.size() + 1);
    // exec and posix_spawn take char* arrays but do not write through them; the pointers stay
    // valid only while texts lives unchanged.
    for (const auto& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A raw status that is neither an exit nor a termination by signal leaves both fields at their
// ExitStatus defaults.
ExitStatus decode_status(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

// Both ends of a pipe made close-on-exec; an end not moved out is closed
// when it is dropped.
struct Pipe {
    Fd read_end;
    Fd write_end;

    // O_CLOEXEC on both ends keeps them out of any other program started meanwhile; the capturing
    // child gets its write end only through the dup2 file action.
    static Result<Pipe> open() {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) return os_failure(errno);
        return Pipe{Fd(ends[0]), Fd(ends[1])};
    }
};

// The two flags record which init calls succeeded, so every early return from spawn destroys
// exactly those objects.
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    bool attributes_ready = false;
    bool actions_ready = false;
    ~SpawnAttributes() {
        if (attributes_ready) posix_spawnattr_destroy(&attributes);
        if (actions_ready) posix_spawn_file_actions_destroy(&actions);
    }
};

// Gives 0 or the error number of the file-action call; pipe_write_end is read only for Capture.
int add_stream(posix_spawn_file_actions_t& actions, Stdio mode, int target, int pipe_write_end) {
    switch (mode) {
        case Stdio::Inherit:
            return 0;
        case Stdio::Null:
            // Standard input opens /dev/null for reading, and the two output streams open it for
            // writing.
            return posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                                    target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        case Stdio::Capture:
            // dup2 onto the standard descriptor clears close-on-exec there.
            return posix_spawn_file_actions_adddup2(&actions, pipe_write_end, target);
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

// Sets close-on-exec on every descriptor above standard error that lacks
// it, and gives those descriptors, so that a failed replacement can put
// them back as they were.
std::vector<int> mark_close_on_exec_above_stderr() {
    std::vector<int> changed;
    // When the descriptors cannot be listed, nothing is marked and nothing will be restored.
    for (int fd : open_descriptors().value_or(std::vector<int>{})) {
        if (fd <= STDERR_FILENO) continue;
        const int flags = ::fcntl(fd, F_GETFD);
        // Descriptors whose flags cannot be read, or that are already close-on-exec, are left out
        // so that a restore never clears a flag this code did not set.
        if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
        if (::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0) changed.push_back(fd);
    }
    return changed;
}

// Bytes a message may not carry to the terminal (the C0 controls and DEL,
// the NUL among them), as "\x00" escapes; the rest of a name stays as it is.
std::string escaped_controls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // For example, an escape byte 0x1b becomes the four characters \x1b.
            shown += fmt::format("\\x{:02x}", byte);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

// An empty argv passes here, because spawn and exec_replace reject it themselves before calling.
Result<void> refuse_cut_strings(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    if (argv.empty()) return {};
    auto holds_nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
    auto refusal = [&](const std::string& what) {
        return fail(fmt::format("Refused to start {}: {} holds a NUL byte and would reach the program cut short there",
                                escaped_controls(argv[0]), what));
    };
    if (holds_nul(argv[0])) return refusal("its program name");
    for (std::size_t i = 1; i < argv.size(); ++i) {
        // Arguments are numbered from 1, so the first one after the program name is reported as
        // argument 1.
        if (holds_nul(argv[i])) return refusal(fmt::format("its argument {}", i));
    }
    for (const auto& entry : environment) {
        if (!holds_nul(entry)) continue;
        // The name alone: a value may be a secret.
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        return refusal(fmt::format("the environment variable {}", escaped_controls(name)));
    }
    return {};
}

Result<Child> spawn(const SpawnOptions& options) {
    if (options.argv.empty()) return fail("no program to start");
    // Whichever environment is used, the variables in own_variables are stripped from it before
    // the child sees it.
    const auto environment = child_environment(options.environment ? *options.environment : current_environment());
    // A C string ends at its first NUL: the child would get other arguments
    // than the ones the caller checked.
    ZELK_TRY(refuse_cut_strings(options.argv, environment));
    // Only the two output streams get pipes, so this is refused before any pipe is opened.
    if (options.stdin_mode == Stdio::Capture) return fail("standard input cannot be captured");

    Pipe out_pipe;
    Pipe err_pipe;
    // A Pipe stays empty unless its stream is captured, and add_stream reads its write end only in
    // that case.
    if (options.stdout_mode == Stdio::Capture) ZELK_TRY_ASSIGN(out_pipe, Pipe::open());
    if (options.stderr_mode == Stdio::Capture) ZELK_TRY_ASSIGN(err_pipe, Pipe::open());

    SpawnAttributes spawn_attributes;
    int rc = posix_spawnattr_init(&spawn_attributes.attributes);
    // The posix_spawn calls return their error number instead of setting errno, so rc itself is
    // reported.
    if (rc != 0) return os_failure(rc);
    spawn_attributes.attributes_ready = true;
    rc = posix_spawn_file_actions_init(&spawn_attributes.actions);
    if (rc != 0) return os_failure(rc);
    spawn_attributes.actions_ready = true;

    // The child starts with every signal at its default action and none blocked, whatever handlers
    // or mask this process has set.
    sigset_t all_signals;
    sigset_t no_signals;
    sigfillset(&all_signals);
    sigemptyset(&no_signals);
    rc = posix_spawnattr_setsigdefault(&spawn_attributes.attributes, &all_signals);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&spawn_attributes.attributes, &no_signals);
    if (rc == 0) {
        rc = posix_spawnattr_setflags(&spawn_attributes.attributes,
                                      static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    }
    if (rc == 0) rc = add_stream(spawn_attributes.actions, options.stdin_mode, STDIN_FILENO, -1);
    if (rc == 0)
        rc = add_stream(spawn_attributes.actions, options.stdout_mode, STDOUT_FILENO, out_pipe.write_end.get());
    if (rc == 0)
        rc = add_stream(spawn_attributes.actions, options.stderr_mode, STDERR_FILENO, err_pipe.write_end.get());
    // Nothing but the three standard streams reaches the child: not the
    // platform connections, not the signal pipe.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&spawn_attributes.actions, STDERR_FILENO + 1);
    // The rc == 0 chain skips every later step after the first failure, and that first code is the
    // one reported here.
    if (rc != 0) return os_failure(rc);

    // These point into options.argv and environment, which both outlive the spawn call.
    auto argv = c_strings(options.argv);
    auto envp = c_strings(environment);

    pid_t pid = -1;
    // Registered as it starts, so that a signal ending zelk ends it too.
    start_registered_child([&] {
        // rc is captured by reference, so the check below sees the code that posix_spawnp
        // returned.
        rc = posix_spawnp(&pid, argv[0], &spawn_attributes.actions, &spawn_attributes.attributes, argv.data(),
                          envp.data());
        return rc == 0 ? pid : pid_t{-1};
    });
    // On failure the pipes and attributes are released by their destructors as spawn returns.
    if (rc != 0) return os_failure(rc);

    // The parent keeps only the read ends; the write ends close here.
    return Child(Child::Pid(pid), std::move(out_pipe.read_end), std::move(err_pipe.read_end), options);
}

// last_byte_ starts at construction, so the silence limit also counts from the start when the
// child never writes.
Child::Child(Pid pid, Fd out_fd, Fd err_fd, const SpawnOptions& options)
    : pid_(std::move(pid)),
      out_fd_(std::move(out_fd)),
      err_fd_(std::move(err_fd)),
      capture_limit_(options.capture_limit),
      out_sink_(options.stdout_sink),
      err_sink_(options.stderr_sink),
      silence_limit_(options.silence_limit),
      last_byte_(std::chrono::steady_clock::now()) {}

// Any child this Pid still holds is killed and reaped first; the source is left at -1, so its own
// end() does nothing.
Child::Pid& Child::Pid::operator=(Pid&& other) noexcept {
    if (this != &other) {
        end();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

// A result of 0 means the child is still running after a non-blocking try; any other result sets
// pid_ to -1, so end() will not kill or reap it again.
Result<std::optional<ExitStatus>> Child::Pid::reap(bool block) {
    int raw = 0;
    const pid_t got = reap_registered_child(pid_, raw, block);
    if (got == 0) return std::nullopt;
    // Read at once, before anything else can change errno; it is used only when got is negative.
    const int error_number = errno;
    pid_ = -1;
    if (got < 0) return os_failure(error_number);
    return decode_status(raw);
}

// Errors from kill and from the reap are ignored, and either way the pid is forgotten.
void Child::Pid::end() noexcept {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int raw = 0;
    reap_registered_child(pid_, raw, true);
    pid_ = -1;
}

void Child::kill(int signal_number) noexcept {
    // The check matters: kill with 0 or -1 would signal the whole process group or every process
    // this one may signal.
    if (pid_.get() > 0) ::kill(pid_.get(), signal_number);
}

Result<ProcessOutput> Child::wait() {
    // This wait has no deadline, but the silence limit can still end the child.
    ZELK_TRY_ASSIGN(auto done, wait_until(std::chrono::steady_clock::time_point::max()));
    if (!done) return fail("the child process did not end");
    return std::move(*done);
}

Result<std::optional<ProcessOutput>> Child::wait_until(std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    // Reaping may block only when neither a deadline nor a silence limit needs the loop to wake.
    const bool unbounded = deadline == Clock::time_point::max() && !silence_limit_;
    // The nearer of the caller's deadline and the end of the allowed silence.
    auto next_deadline = [&] { return silence_limit_ ? std::min(deadline, last_byte_ + *silence_limit_) : deadline; };
    auto silent_too_long = [&] { return silence_limit_ && Clock::now() >= last_byte_ + *silence_limit_; };
    // Waits are capped at one second: a deadline 3.5 s away is polled in waits of 1000, 1000, 1000
    // and 500 ms; -1 lets poll wait with no timeout.
    auto remaining_ms = [&]() -> int {
        const auto until = next_deadline();
        if (until == Clock::time_point::max()) return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return 0;
        return left > 1000 ? 1000 : static_cast<int>(left);
    };

    // Both pipes are drained together: a child blocked writing one of them
    // while we read the other would never end.
    while (out_fd_ || err_fd_) {
        pollfd fds[2];
        nfds_t count = 0;
        // fds packs only the pipes still open, so count is 1 or 2 here.
        if (out_fd_) fds[count++] = pollfd{out_fd_.get(), POLLIN, 0};
        if (err_fd_) fds[count++] = pollfd{err_fd_.get(), POLLIN, 0};
        int timeout = remaining_ms();
        int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        if (ready == 0) {
            // Silence is checked first, so a child silent past its limit is killed even when the
            // caller's deadline has also passed.
            if (silent_too_long()) return end_silent_child();
            // When only the caller's deadline has passed, the child is left running and the caller
            // gets nullopt.
            if (deadline != Clock::time_point::max() && Clock::now() >= deadline) return std::nullopt;
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            // Matched by descriptor, because fds holds only the open pipes and their position
            // varies.
            const bool is_out = fds[i].fd == out_fd_.get();
            Fd& fd = is_out ? out_fd_ : err_fd_;
            std::string& sink = is_out ? out_ : err_;
            const auto& handed_to = is_out ? out_sink_ : err_sink_;
            char buffer[65536];
            ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return os_failure(errno);
            }
            if (n > 0) last_byte_ = Clock::now();
            // At end of file, closing the Fd drops it from the next poll set.
            if (n == 0) {
                fd.close();
            } else if (handed_to) {
                handed_to(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else {
                sink.append(buffer, static_cast<std::size_t>(n));
                // For example, with a limit of 1000, 900 bytes held and a 200-byte read, the 1100
                // bytes are cut to 1000, the child is killed and both pipes are closed.
                if (capture_limit_ && sink.size() > *capture_limit_) {
                    sink.resize(*capture_limit_);
                    capture_exceeded_ = true;
                    kill(SIGKILL);
                    out_fd_.close();
                    err_fd_.close();
                    // break leaves the for; with both Fds closed the while ends as well, and the
                    // reap below collects the killed child.
                    break;
                }
            }
        }
    }

    if (pid_.get() <= 0) return fail("the child process was already reaped");
    for (;;) {
        // A child may still be running after both pipes close; a bounded wait tries a non-blocking
        // reap every 5 ms, so the silence and deadline checks still run.
        ZELK_TRY_ASSIGN(auto status, pid_.reap(unbounded));
        if (status) return output(*status);
        if (silent_too_long()) return end_silent_child();
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The captured bytes are moved out, so a second call gives empty strings.
ProcessOutput Child::output(ExitStatus status) {
    ProcessOutput output;
    output.status = status;
    output.stdout_bytes = std::exchange(out_, {});
    output.stderr_bytes = std::exchange(err_, {});
    output.capture_exceeded = capture_exceeded_;
    output.silence_exceeded = silence_exceeded_;
    return output;
}

// Marks the silence as exceeded so that output() reports it, then kills the child, closes both
// pipes and blocks for its status.
Result<std::optional<ProcessOutput>> Child::end_silent_child() {
    silence_exceeded_ = true;
    kill(SIGKILL);
    out_fd_.close();
    err_fd_.close();
    ZELK_TRY_ASSIGN(auto status, pid_.reap(true));
    return output(*status);
}

Result<ProcessOutput> run(const SpawnOptions& options) {
    ZELK_TRY_ASSIGN(auto child, spawn(options));
    return child.wait();
}

// Whatever was captured before the timeout is discarded along with the child.
Result<ProcessOutput> run_with_timeout(const SpawnOptions& options, std::chrono::milliseconds timeout) {
    ZELK_TRY_ASSIGN(auto child, spawn(options));
    ZELK_TRY_ASSIGN(auto done, child.wait_until(std::chrono::steady_clock::now() + timeout));
    if (!done) {
        // Dropping the child kills and reaps it.
        return fail(fmt::format("timed out after {} ms", timeout.count()));
    }
    return std::move(*done);
}

// A spawn failure becomes a future that is already ready. Otherwise the Child is shared into the
// task so it lives until wait finishes, on the current Runtime if there is one, else on a new
// thread.
std::future<Result<ProcessOutput>> run_async(const SpawnOptions& options) {
    auto child = spawn(options);
    if (!child) {
        std::promise<Result<ProcessOutput>> failed;
        failed.set_value(tl::unexpected(std::move(child.error())));
        return failed.get_future();
    }
    auto owned = std::make_shared<Child>(std::move(*child));
    auto task = [owned]() -> Result<ProcessOutput> { return owned->wait(); };
    if (auto* runtime = Runtime::current()) return runtime->spawn(std::move(task));
    return std::async(std::launch::async, std::move(task));
}

// A null environ gives an empty list.
std::vector<std::string> current_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

// The '=' in the prefix means removing PATH leaves PATHEXT untouched; the extra reserved slot is
// for the entry with_variable appends.
std::vector<std::string> without_variable(std::vector<std::string> environment, const std::string& name) {
    const std::string prefix = name + "=";
    std::vector<std::string> kept;
    kept.reserve(environment.size() + 1);
    for (auto& entry : environment) {
        if (entry.compare(0, prefix.size(), prefix) != 0) kept.push_back(std::move(entry));
    }
    return kept;
}

std::vector<std::string> child_environment(std::vector<std::string> environment) {
    for (const char* name : own_variables) environment = without_variable(std::move(environment), name);
    return environment;
}

std::vector<std::string> with_variable(std::vector<std::string> environment, const std::string& name,
                                       const std::string& value) {
    // Removing first leaves one entry for the name, with the new one last.
    auto kept = without_variable(std::move(environment), name);
    kept.push_back(name + "=" + value);
    return kept;
}

// Returns only when the program could not be started; on success this process becomes the new
// program.
CommandError exec_replace(const std::vector<std::string>& argv,
                          const std::optional<std::vector<std::string>>& environment) {
    if (argv.empty()) return CommandError("no program to start");
    const auto kept = child_environment(environment ? *environment : current_environment());
    if (auto whole = refuse_cut_strings(argv, kept); !whole) return std::move(whole.error());
    // Buffered output would be lost with the process image.
    flush_output_buffers();
    // Output is flushed at all three layers: the OutputBuffers, the iostreams, and every C stdio
    // stream.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    // Ignored signals and the blocked mask carry over across exec, so SIGPIPE goes back to default
    // and nothing stays blocked; the previous state is kept for a failed exec.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction previous_pipe {};
    sigaction(SIGPIPE, &default_action, &previous_pipe);
    sigset_t no_signals;
    sigset_t previous_mask;
    sigemptyset(&no_signals);
    pthread_sigmask(SIG_SETMASK, &no_signals, &previous_mask);

    // The new program keeps the standard streams only; the platform
    // connections and the signal pipe must not live on inside it.
    const auto opened = mark_close_on_exec_above_stderr();

    auto args = c_strings(argv);
    auto envp = c_strings(kept);
    // The search path is this process's own, as with execvp.
    ::execvpe(args[0], args.data(), envp.data());
    // Reached only when execvpe failed.
    const int error_number = errno;

    // Clears close-on-exec only on the descriptors marked above, then puts the signal mask and the
    // SIGPIPE action back as they were.
    for (int fd : opened) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    sigaction(SIGPIPE, &previous_pipe, nullptr);
    return CommandError(os_error_text(error_number));
}

}  // namespace zelk::util
