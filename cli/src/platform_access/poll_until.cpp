/*
 * Draws the progress line that poll_until's cycles redraw in place, moving the spinner one frame
 * for each line drawn.
 */
#include "platform_access/poll_until.hpp"

#include <fmt/format.h>

#include "term/spinner.hpp"

namespace zelk::platform_access {

std::string format_elapsed(std::chrono::steady_clock::duration elapsed) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // A clock that reads earlier than the start shows 00:00.
    if (seconds < 0) seconds = 0;
    return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
}

void PollProgress::show(std::string_view text) {
    const auto frame = term::spinner_frame(frames_++);
    ctx_.out.status_line(fmt::format("{} [{}] {}", frame, format_elapsed(elapsed()), text));
}

}  // namespace zelk::platform_access
