#pragma once
// The terminal a prompt talks to: keys come from `input`, drawing goes to
// `output`. Both must be terminals.

#include <cstddef>
#include <string_view>

#include <termios.h>
#include <unistd.h>

#include "util/command_error.hpp"

namespace zelk::term {

struct PromptTerminal {
    int input = STDIN_FILENO;
    int output = STDERR_FILENO;
};

// Size of the terminal behind `fd`; 80 columns and 24 rows when unknown.
std::size_t terminal_columns(int fd);
std::size_t terminal_rows(int fd);

// Writes the whole text, retrying interrupted and partial writes.
Result<void> write_all(int fd, std::string_view text);

// While alive: keys arrive one by one without echo, Ctrl+C still raises
// SIGINT (Ctrl+Z and Ctrl+\ are plain keys), and the cursor is hidden. The
// saved mode is handed to the signal watcher so that an interrupted prompt
// leaves a usable terminal behind. Everything is put back on destruction, on
// every path.
class RawMode {
  public:
    static Result<RawMode> enter(PromptTerminal terminal);

    RawMode(RawMode&& other) noexcept;
    RawMode& operator=(RawMode&&) = delete;
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;
    ~RawMode();

  private:
    RawMode(PromptTerminal terminal, const termios& saved) : terminal_(terminal), saved_(saved) {}

    PromptTerminal terminal_;
    termios saved_;
    bool active_ = true;
};

}  // namespace zelk::term
