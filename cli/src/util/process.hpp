#pragma once
// Child processes and process replacement.
//
// Children are started with `posix_spawnp` and an explicit environment (the
// caller's own list, or a snapshot of this process's environment taken at the
// call), with every signal disposition reset to default and an empty signal
// mask: the host interpreter ignores SIGPIPE, and a child must not inherit
// that. Pipes are made close-on-exec, so children started at the same time
// from several threads never hold each other's pipe ends (which would keep a
// reader from ever seeing the end of its output). Children and the replacing
// program get the three standard streams and no other descriptor: the
// platform's connections and the signal pipe stay with this process.
//
// Process replacement flushes the output buffers (`output_buffer`) and C
// stdio first, resets SIGPIPE and the signal mask, and puts them back when
// the replacement fails.
//
// Neither a child nor the replacing program ever gets zelk's own settings
// (`own_variables`: the platform API key and its address, which may carry
// a user name and password): they are taken out of whatever environment
// they are handed. ssh and kubectl have no use for them, and whatever they
// start in turn (a ProxyCommand, a credential plugin named by a kubeconfig)
// would inherit them.
//
// An argument, program name or environment entry that holds a NUL byte
// starts nothing: the child would see it cut at the NUL, which is not what
// the caller checked (`refuse_cut_strings`).
//
// Failures are `CommandError`s whose message is the operating system's own
// text for the failing call (strerror), with no context added: callers wrap
// it where their command wants a context.

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "util/command_error.hpp"
#include "util/fd.hpp"

namespace zelk::util {

enum class Stdio {
    Inherit,  // the child shares this process's stream
    Capture,  // a pipe; the bytes come back in `ProcessOutput`
    Null,     // /dev/null
};

struct SpawnOptions {
    // argv[0] is the program, looked up on the search path of this process
    // (not of `environment`) when it has no slash. Must not be empty.
    std::vector<std::string> argv;
    // "NAME=value" entries; none means a snapshot of this process's
    // environment at the time of the spawn. zelk's own settings are dropped
    // either way.
    std::optional<std::vector<std::string>> environment;
    Stdio stdin_mode = Stdio::Inherit;
    Stdio stdout_mode = Stdio::Inherit;
    Stdio stderr_mode = Stdio::Inherit;
    // At most this many bytes are kept of each captured stream: a child that
    // writes more is killed, its output ends there and `capture_exceeded`
    // is set, so output from outside cannot grow without bound.
    std::optional<std::size_t> capture_limit;
    // When set, a captured stream's bytes are handed here as they arrive
    // instead of being kept in `ProcessOutput` (whose text for that stream
    // then stays empty, and `capture_limit` does not apply to it), so the
    // caller decides where they are kept.
    std::function<void(std::string_view)> stdout_sink;
    std::function<void(std::string_view)> stderr_sink;
    // A child that writes no byte on its captured streams for this long is
    // killed and reaped, and `silence_exceeded` is set: a peer that stops
    // answering cannot keep the wait going for ever.
    std::optional<std::chrono::milliseconds> silence_limit;
};

struct ExitStatus {
    // The exit code when the child exited, none when a signal ended it.
    std::optional<int> code;
    // The signal that ended the child, 0 when it exited.
    int signal = 0;

    bool success() const noexcept { return code && *code == 0; }
    // The shell's convention: the code, or 128 + the signal.
    int shell_code() const noexcept { return code ? *code : 128 + signal; }
};

struct ProcessOutput {
    ExitStatus status;
    std::string stdout_bytes;       // empty unless captured
    std::string stderr_bytes;       // empty unless captured
    bool capture_exceeded = false;  // a stream passed the capture limit
    bool silence_exceeded = false;  // the child was silent past the limit
};

// A started child. Move-only. Dropping a child that was not waited for
// kills it (SIGKILL) and reaps it, so no zombie or stray process is left.
// Every child is registered with the exit clean-up from its start to its
// reaping, so a signal that ends zelk ends it too.
class Child {
  public:
    Child(Child&&) noexcept = default;
    Child& operator=(Child&&) noexcept = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() = default;

    pid_t pid() const noexcept { return pid_.get(); }

    // Reads the captured streams to their end and waits for the exit (or
    // until the child was silent past its limit).
    Result<ProcessOutput> wait();

    // As `wait`, but gives up at `deadline`: then the result holds nothing
    // and the child is still running (call `kill`, or wait again).
    // Bytes read before the deadline are kept for the next wait.
    Result<std::optional<ProcessOutput>> wait_until(std::chrono::steady_clock::time_point deadline);

    // Sends `signal_number` to a child that has not been reaped.
    void kill(int signal_number) noexcept;

  private:
    // The child's pid from its start until it is reaped; dropping it kills
    // the child and reaps it.
    class Pid {
      public:
        explicit Pid(pid_t pid) noexcept : pid_(pid) {}
        Pid(Pid&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
        Pid& operator=(Pid&& other) noexcept;
        Pid(const Pid&) = delete;
        Pid& operator=(const Pid&) = delete;
        ~Pid() { end(); }

        pid_t get() const noexcept { return pid_; }
        // Reaps the child once it has ended; nothing while it still runs
        // and `block` is false.
        Result<std::optional<ExitStatus>> reap(bool block);
        // Kills the child (SIGKILL) and reaps it.
        void end() noexcept;

      private:
        pid_t pid_ = -1;
    };

    friend Result<Child> spawn(const SpawnOptions& options);
    Child(Pid pid, Fd out_fd, Fd err_fd, const SpawnOptions& options);
    // What the reaped child wrote, and how it ended.
    ProcessOutput output(ExitStatus status);
    Result<std::optional<ProcessOutput>> end_silent_child();

    // Declared first, so the pipes are closed before the child is ended.
    Pid pid_;
    Fd out_fd_;
    Fd err_fd_;
    std::string out_;
    std::string err_;
    std::optional<std::size_t> capture_limit_;
    bool capture_exceeded_ = false;
    std::function<void(std::string_view)> out_sink_;
    std::function<void(std::string_view)> err_sink_;
    std::optional<std::chrono::milliseconds> silence_limit_;
    // When the child last wrote a byte (at first: when it started).
    std::chrono::steady_clock::time_point last_byte_;
    bool silence_exceeded_ = false;
};

Result<Child> spawn(const SpawnOptions& options);

// Spawns and waits.
Result<ProcessOutput> run(const SpawnOptions& options);

// Spawns and waits at most `timeout`; a child still running then is killed,
// reaped, and the run fails with "timed out after {n} ms".
Result<ProcessOutput> run_with_timeout(const SpawnOptions& options, std::chrono::milliseconds timeout);

// Spawns now and waits on a task of the current runtime (see Runtime). The
// spawn itself happens on the calling thread, so a failure to start shows in
// the future's value like any other failure.
std::future<Result<ProcessOutput>> run_async(const SpawnOptions& options);

// A snapshot of this process's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

// `environment` with NAME set to `value` (replacing every earlier entry of
// that name, or appended).
std::vector<std::string> with_variable(std::vector<std::string> environment, const std::string& name,
                                       const std::string& value);

// Replaces the process with `argv` (argv[0] looked up on the search path),
// keeping the environment unless one is given (zelk's own settings are
// dropped either way). Only returns on failure, with the operating system's text; SIGPIPE
// and the signal mask are then as they were before the call.
CommandError exec_replace(const std::vector<std::string>& argv,
                          const std::optional<std::vector<std::string>>& environment = std::nullopt);

// `environment` without any entry of NAME.
std::vector<std::string> without_variable(std::vector<std::string> environment, const std::string& name);

// zelk's own settings, read from the environment of a run; children never
// see them.
inline constexpr const char* api_key_variable = "QUORVAN_API_KEY";
inline constexpr const char* api_url_variable = "QUORVAN_API_URL";
inline constexpr std::array<const char*, 2> own_variables{api_key_variable, api_url_variable};

// `environment` without zelk's own settings: what a child is handed.
std::vector<std::string> child_environment(std::vector<std::string> environment);

// Fails when a string of `argv` or `environment` holds a NUL byte, naming
// the program and which string (an environment entry by its name alone):
// what `spawn` and `exec_replace` refuse, for a caller that wraps their
// failures in a context of its own and must not hide this one.
Result<void> refuse_cut_strings(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

// The text of an errno value, as the failures above report it.
std::string os_error_text(int error_number);
// An error with that text, for a caller that adds its own context.
CommandError os_error(int error_number);
// A failure with that text.
tl::unexpected<CommandError> os_failure(int error_number);

}  // namespace zelk::util
