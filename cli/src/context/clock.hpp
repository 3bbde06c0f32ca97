#pragma once
// What a run knows of time: a monotonic clock and a sleep for the polling
// loops, and the wall clock for names and backup stamps. Tests hand in a
// clock that only moves when the loop sleeps.

#include <chrono>
#include <functional>

namespace zelk::context {

struct Clock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::steady_clock::duration)> sleep;
    std::function<std::chrono::system_clock::time_point()> wall_now;

    // The real clocks and a real sleep of the calling thread.
    static Clock system();
};

}  // namespace zelk::context
