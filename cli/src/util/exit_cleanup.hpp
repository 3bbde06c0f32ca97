#pragma once
// What the signal watcher puts right before it ends the process: a terminal
// mode that a prompt changed, and temporary files that would otherwise stay
// behind. Callers register while the state is in effect and clear it when
// they have put things back themselves. Safe to call from any thread.

#include <string>

#include <termios.h>

namespace zelk::util {

// Remembers the mode to put back on `fd` if the process is ended by a signal.
// A later call replaces an earlier one.
void save_terminal_mode(int fd, const termios& mode);
void clear_terminal_mode();

// A registered directory is removed with the files directly inside it.
void register_temp_file(const std::string& path);
void unregister_temp_file(const std::string& path);

// The watcher's last act: temporary files removed, terminal mode put back,
// then what stdout's buffer still holds and the restore sequence (cursor
// shown, colours reset) written with write(2) as far as standard output
// takes them within a brief wait, then `_exit(128 + signal)`. It never takes
// a stdio lock that another thread holds: a command blocked writing to a
// pipe nobody reads must not hold the end. Exit handlers and static
// destructors are skipped on purpose: they would run on the watcher's thread
// while the command's thread still uses what they tear down.
[[noreturn]] void end_process_for_signal(int signal_number);

}  // namespace zelk::util
