/*
 * Builds the run's clock from the real monotonic and wall clocks, with a sleep that blocks the
 * calling thread.
 */
#include "context/clock.hpp"

#include <thread>

namespace zelk::context {

Clock Clock::system() {
    return Clock{[] { return std::chrono::steady_clock::now(); },
                 [](std::chrono::steady_clock::duration pause) { std::this_thread::sleep_for(pause); },
                 [] { return std::chrono::system_clock::now(); }};
}

}  // namespace zelk::context
