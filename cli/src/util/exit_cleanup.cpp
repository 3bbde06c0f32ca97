#include "util/exit_cleanup.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// Prompts draw on standard error; when standard output goes elsewhere (a file,
// a pipe) the cursor they hid must be shown on standard error as well.
void show_cursor_on_prompt_terminal() {
    struct stat out {
    }, err{};
    if (!isatty(STDERR_FILENO) || fstat(STDERR_FILENO, &err) != 0) return;
    if (isatty(STDOUT_FILENO) && fstat(STDOUT_FILENO, &out) == 0 && out.st_rdev == err.st_rdev) return;
    static constexpr char show_cursor[] = "\x1b[?25h";
    [[maybe_unused]] auto written = write(STDERR_FILENO, show_cursor, sizeof show_cursor - 1);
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

void restore_terminal() {
    static constexpr char show_cursor[] = "\x1b[?25h";
    static constexpr char reset_attributes[] = "\x1b[0m";
    std::fwrite(show_cursor, 1, sizeof show_cursor - 1, stdout);
    std::fwrite(reset_attributes, 1, sizeof reset_attributes - 1, stdout);
    std::fflush(stdout);
}

void end_process_for_signal(int signal_number) {
    auto& s = state();
    std::optional<SavedMode> terminal;
    std::vector<std::string> temp_files;
    {
        std::lock_guard lock(s.mutex);
        terminal = s.terminal;
        temp_files = s.temp_files;
    }
    if (terminal) {
        tcsetattr(terminal->fd, TCSANOW, &terminal->mode);
        show_cursor_on_prompt_terminal();
    }
    restore_terminal();
    std::fflush(stderr);
    // Newest first: the files of a temporary directory go before it.
    for (auto it = temp_files.rbegin(); it != temp_files.rend(); ++it) {
        if (unlink(it->c_str()) != 0 && errno == EISDIR) remove_flat_directory(*it);
    }
    _exit(128 + signal_number);
}

}  // namespace zelk::util
