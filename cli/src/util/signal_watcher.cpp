/*
 * Turns SIGINT, SIGTERM and SIGHUP into single bytes on a process-wide non-blocking pipe, which
 * one watcher thread reads before handing the chosen signal to `end_process_for_signal`.
 * `SignalWatch` objects count their users in a shared state under its mutex. The first user
 * creates the pipe, installs the handlers and starts the thread. The last user puts the earlier
 * handlers back, writes a stop byte, joins the thread and empties the pipe. The handler keeps
 * `errno` and only loads the descriptor and writes one byte.
 */
#include "util/signal_watcher.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include "util/exit_cleanup.hpp"

namespace zelk::util {

namespace {

struct Watched {
    int number;
    const char* name;
};
// The index into this table is shared by `previous`, by `restore_previous` (which works backwards
// through it) and by the cyclic order of `pick_signal`.
constexpr std::array<Watched, 3> watched{{{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}};

// Written by the stop request; no signal has the number 0.
constexpr unsigned char stop_byte = 0;

// The pipe lives as long as the process, so a handler still running on some
// thread while a run ends can never write into a reused descriptor.
std::atomic<int> pipe_write_end{-1};
int pipe_read_end = -1;

struct WatcherState {
    std::mutex mutex;
    int users = 0;
    bool running = false;
    std::thread thread;
    // `previous[i]` holds the action that `watched[i]` had before `start`, so `restore_previous`
    // can put exactly that one back.
    std::array<struct sigaction, 3> previous{};
};

WatcherState& state() {
    // Allocated and never deleted, so a `SignalWatch` that ends during static destruction still
    // finds the mutex and the counters.
    static auto* s = new WatcherState;
    return *s;
}

extern "C" void on_termination_signal(int number) {
    const int saved_errno = errno;
    // Only the low byte is sent; the three watched signal numbers fit in it, and none is 0, which
    // keeps 0 free for the stop byte.
    const auto byte = static_cast<unsigned char>(number);
    // The descriptor stays -1 until `ensure_pipe` succeeds, and the handlers are installed only
    // after that, so this check covers a handler that is entered before then.
    const int fd = pipe_write_end.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // The pipe is non-blocking, so a full pipe drops this byte instead of blocking inside the
        // handler; the bytes already queued are enough to end the process.
        ssize_t written = write(fd, &byte, 1);
        (void)written;
    }
    errno = saved_errno;
}

void report_setup_failure(const char* signal_name, int error) {
    std::fprintf(stderr, "Failed to setup %s handler: %s\n", signal_name, std::strerror(error));
    std::fflush(stderr);
}

// 0 on success, else the errno of the failure.
int ensure_pipe() {
    // The pipe is made once and kept, so every later `start` reuses the same two descriptors.
    if (pipe_read_end >= 0) return 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
    pipe_read_end = fds[0];
    pipe_write_end.store(fds[1]);
    return 0;
}

void drain_pipe() {
    unsigned char buffer[64];
    // Reads until the pipe is empty (read then fails with EAGAIN), so bytes left over from an
    // earlier run are not taken as new deliveries.
    while (read(pipe_read_end, buffer, sizeof buffer) > 0) {
    }
}

// A fresh start index for each check; the clock stands in should the
// kernel's generator not answer at once.
unsigned random_start() {
    unsigned value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // The clock value only has to vary between checks; it does not have to be unpredictable.
        value = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return value % watched.size();
}

void watch_termination_signals() {
    for (;;) {
        pollfd pfd{pipe_read_end, POLLIN, 0};
        // Waits with no timeout. EINTR goes back to waiting; any other poll error ends the thread
        // without a report.
        if (poll(&pfd, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Everything delivered since the last check is looked at together.
        unsigned char bytes[64];
        const ssize_t n = read(pipe_read_end, bytes, sizeof bytes);
        if (n > 0) {
            const std::vector<int> delivered(bytes, bytes + n);
            // Example: the read gives {SIGTERM, 0}. SIGTERM is handed on first, and the stop byte
            // (0) is only acted on below, so a signal in the same read is never lost to the stop.
            if (const int number = pick_signal(delivered, random_start()); number != 0) {
                end_process_for_signal(number);
            }
            if (std::find(delivered.begin(), delivered.end(), stop_byte) != delivered.end()) return;
            continue;
        }
        // End of file means no write end is open any more, so nothing can arrive.
        if (n == 0) return;
        // EAGAIN and EINTR mean there were no bytes this time, so the loop goes back to poll.
        if (errno != EAGAIN && errno != EINTR) return;
    }
}

void restore_previous(WatcherState& s, std::size_t count) {
    // Works backwards from `count - 1`, so the order is the reverse of installation. Example:
    // count 2 restores SIGTERM, then SIGINT.
    for (std::size_t i = count; i-- > 0;) sigaction(watched[i].number, &s.previous[i], nullptr);
}

bool start(WatcherState& s) {
    if (const int error = ensure_pipe(); error != 0) {
        // A failure to create the pipe is reported under the first signal's name, because no
        // handler was involved.
        report_setup_failure(watched[0].name, error);
        return false;
    }
    drain_pipe();
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    // SA_RESTART lets system calls interrupted by these signals on other threads resume instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < watched.size(); ++i) {
        if (sigaction(watched[i].number, &action, &s.previous[i]) != 0) {
            const int error = errno;
            // Only the `i` handlers already installed are put back, so the signals are left as
            // they were.
            restore_previous(s, i);
            report_setup_failure(watched[i].name, error);
            return false;
        }
    }
    try {
        // The thread starts only after all three handlers are in place. If it cannot be created,
        // all of them are put back.
        s.thread = std::thread(watch_termination_signals);
    } catch (const std::system_error& e) {
        restore_previous(s, watched.size());
        report_setup_failure(watched[0].name, e.code().value());
        return false;
    }
    return true;
}

void stop(WatcherState& s) {
    // The old handlers go back before the stop byte, so these handlers queue no new signal bytes
    // after the stop.
    restore_previous(s, watched.size());
    const int fd = pipe_write_end.load();
    for (;;) {
        const ssize_t n = write(fd, &stop_byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // A full pipe holds signal bytes, which end the process anyway.
            std::this_thread::yield();
            continue;
        }
        break;
    }
    // Joins first and drains after, so the next `start` finds an empty pipe.
    s.thread.join();
    drain_pipe();
}

}  // namespace

// Example: delivered {SIGTERM, SIGINT} and start 1. With k 0 the check is `watched[1]`, which is
// SIGTERM, found, so SIGTERM is returned. With start 0 the same input gives SIGINT.
int pick_signal(const std::vector<int>& delivered, unsigned start) {
    for (std::size_t k = 0; k < watched.size(); ++k) {
        const int number = watched[(start + k) % watched.size()].number;
        if (std::find(delivered.begin(), delivered.end(), number) != delivered.end()) return number;
    }
    return 0;
}

SignalWatch::SignalWatch() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Only the first user tries to start. If that fails, every later user gets `active_` false
    // until the count drops back to 0.
    if (s.users == 0) s.running = start(s);
    ++s.users;
    active_ = s.running;
}

SignalWatch::~SignalWatch() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Each destructor takes one user away, but only the last one stops the watcher, and only if
    // the watcher is running.
    if (--s.users == 0 && s.running) {
        stop(s);
        s.running = false;
    }
}

}  // namespace zelk::util
