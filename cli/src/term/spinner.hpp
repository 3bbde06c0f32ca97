#pragma once
// Progress spinners: the frame cycle that progress lines share, and a
// spinner line that ticks on its own thread until finished.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace zelk::term {

inline constexpr std::array<std::string_view, 10> spinner_frames = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};

// The frame for the given count of frames already shown (cycles through ten).
inline std::string_view spinner_frame(std::uint64_t cycle) { return spinner_frames[cycle % spinner_frames.size()]; }

// Draws "{frame} {message}" on `fd`, redrawn in place every `interval` with
// the cursor hidden, until `finish` (or destruction) clears the line and
// shows the cursor again. When `fd` is not a terminal nothing moves: the
// message is written once as a line of its own.
class Spinner {
  public:
    explicit Spinner(std::string message, int fd = STDERR_FILENO,
                     std::chrono::milliseconds interval = std::chrono::milliseconds(80));
    Spinner(const Spinner&) = delete;
    Spinner& operator=(const Spinner&) = delete;
    ~Spinner();

    // Stops ticking and clears the line; later calls do nothing.
    void finish();

  private:
    void tick_until_finished();

    std::string message_;
    int fd_;
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread ticker_;
};

}  // namespace zelk::term
