#pragma once
// What the signal watcher puts right before it ends the process: child
// processes that would otherwise run on unseen, a terminal mode that a
// prompt changed, and temporary files that would otherwise stay behind.
// Callers register while the state is in effect and clear it when they have
// put things back themselves. Safe to call from any thread.

#include <functional>
#include <string>

#include <sys/types.h>
#include <termios.h>

namespace zelk::util {

// Remembers the mode to put back on `fd` if the process is ended by a signal.
// A later call replaces an earlier one.
void save_terminal_mode(int fd, const termios& mode);
void clear_terminal_mode();

// A registered directory is removed with the files directly inside it.
void register_temp_file(const std::string& path);
void unregister_temp_file(const std::string& path);

// Children that end with the process. `start` runs under the registry's
// lock and gives the new child's pid (0 or less when none started), which
// is registered before the lock is let go: a signal that comes while a
// child starts still reaches it.
pid_t start_registered_child(const std::function<pid_t()>& start);
// Reaps `pid` once it has ended and forgets it, both under the lock, so
// that the way out never signals a pid that the system may have given to
// another process. The wait for the end happens outside the lock (the child
// stays a zombie meanwhile, its pid still taken), so the way out never waits
// for a child. Without `block`, gives 0 at once while the child runs; else
// what waitpid gives, `raw_status` filled as by waitpid.
pid_t reap_registered_child(pid_t pid, int& raw_status, bool block);

// The watcher's last act: every registered child sent the same signal,
// temporary files removed, terminal mode put back, then what the output
// buffers (`output_buffer`) still hold and, when standard output is a
// terminal, the restore sequence (cursor shown, colours reset) written with
// write(2) as far as each descriptor takes them within a brief wait, then
// `_exit(128 + signal)`. A file or pipe gets no terminal codes. A buffer's
// lock that another thread holds is waited for only as long: a command
// blocked writing to a pipe nobody reads must not hold the end. Exit handlers and static
// destructors are skipped on purpose: they would run on the watcher's thread
// while the command's thread still uses what they tear down.
[[noreturn]] void end_process_for_signal(int signal_number);

}  // namespace zelk::util
