#include "term/terminal.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/ioctl.h>

#include "support/expected.hpp"
#include "term/colour.hpp"
#include "util/exit_cleanup.hpp"

namespace zelk::term {
namespace {

winsize window_size(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return winsize{};
    return size;
}

CommandError system_error(const char* what) { return CommandError(std::string(what) + ": " + std::strerror(errno)); }

}  // namespace

std::size_t terminal_columns(int fd) {
    const auto size = window_size(fd);
    return size.ws_col > 0 ? size.ws_col : 80;
}

std::size_t terminal_rows(int fd) {
    const auto size = window_size(fd);
    return size.ws_row > 0 ? size.ws_row : 24;
}

Result<void> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return tl::unexpected(system_error("Failed to write to the terminal"));
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<RawMode> RawMode::enter(PromptTerminal terminal) {
    if (!isatty(terminal.input) || !isatty(terminal.output)) {
        return fail("The terminal is not interactive");
    }
    termios saved{};
    if (tcgetattr(terminal.input, &saved) != 0) {
        return tl::unexpected(system_error("Failed to read the terminal mode"));
    }
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    raw.c_lflag |= ISIG;  // Ctrl+C must stay a signal for the watcher
    // Only Ctrl+C: a stop (Ctrl+Z) would leave the terminal raw under the
    // shell and the prompt cooked on return, and a quit (Ctrl+\) would end
    // the run without putting the mode back.
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IXON));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    // Registered before the change, so a signal at any moment finds it.
    util::save_terminal_mode(terminal.input, saved);
    if (tcsetattr(terminal.input, TCSANOW, &raw) != 0) {
        auto error = system_error("Failed to set the terminal mode");
        util::clear_terminal_mode();
        return tl::unexpected(std::move(error));
    }
    RawMode mode(terminal, saved);
    ZELK_TRY(write_all(terminal.output, hide_cursor));
    return mode;
}

RawMode::RawMode(RawMode&& other) noexcept : terminal_(other.terminal_), saved_(other.saved_), active_(other.active_) {
    other.active_ = false;
}

RawMode::~RawMode() {
    if (!active_) return;
    (void)write_all(terminal_.output, show_cursor);
    tcsetattr(terminal_.input, TCSANOW, &saved_);
    util::clear_terminal_mode();
}

}  // namespace zelk::term
