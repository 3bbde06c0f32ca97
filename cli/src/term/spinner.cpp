/*
 * Shows a message with an animated frame. On a terminal, a ticker thread redraws the line every
 * interval until finish sets finished_ under the mutex. finish then wakes and joins the thread,
 * clears the line and shows the cursor again. Elsewhere the message is written once.
 */
#include "term/spinner.hpp"

#include <fmt/format.h>

#include "term/colour.hpp"
#include "term/terminal.hpp"

namespace zelk::term {

Spinner::Spinner(std::string message, int fd, std::chrono::milliseconds interval)
    : message_(std::move(message)), fd_(fd), interval_(interval) {
    if (!isatty(fd_)) {
        // A log or pipe gets the message once, without redraws.
        (void)write_all(fd_, message_ + "\n");
        finished_ = true;
        return;
    }
    (void)write_all(fd_, hide_cursor);
    ticker_ = std::thread([this] { tick_until_finished(); });
}

Spinner::~Spinner() { finish(); }

void Spinner::finish() {
    {
        std::lock_guard lock(mutex_);
        // Because finish is also called by the destructor, this check makes the cleanup happen
        // only once.
        if (finished_) return;
        finished_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    (void)write_all(fd_, fmt::format("{}{}", clear_line, show_cursor));
}

void Spinner::tick_until_finished() {
    std::uint64_t cycle = 0;
    std::unique_lock lock(mutex_);
    while (!finished_) {
        (void)write_all(fd_, fmt::format("{}{} {}", clear_line, spinner_frame(cycle++), message_));
        wake_.wait_for(lock, interval_, [this] { return finished_; });
    }
}

}  // namespace zelk::term
