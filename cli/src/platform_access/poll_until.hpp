#pragma once
// The loop of the two polls (instances running, SSH answering): a cycle
// runs at once and then after every interval until it gives a value, fails,
// or a cycle would begin past the time limit. Each cycle may redraw the one
// progress line "{frame} [mm:ss] {text}" in place on the run's output.
//
//     return poll_until<Outcome>(ctx, {seconds(2), seconds(600), "Timeout ..."},
//                                [&](PollProgress& progress) -> Result<std::optional<Outcome>> {
//                                    progress.show("Open | Instances: 0/2");
//                                    return std::nullopt;  // not yet
//                                });
//
// Clock and sleep are the run's, so that a test can run a loop through
// minutes of waiting in no time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "context/context.hpp"
#include "support/expected.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

// The "mm:ss" text of whole elapsed seconds: 65 s read "01:05".
std::string format_elapsed(std::chrono::steady_clock::duration elapsed);

struct PollLimits {
    std::chrono::seconds interval;
    // Tested only when a cycle begins: a cycle that begins in time runs to
    // its end, however long it takes.
    std::chrono::seconds time_limit;
    // The error after the time limit, on a line of its own.
    std::string_view timeout_message;
};

// The progress line of one loop: the elapsed time since the loop began and
// the spinner frame, which moves on once per line drawn.
class PollProgress {
  public:
    explicit PollProgress(context::Context& ctx) : ctx_(ctx), start_(ctx.clock.now()) {}

    std::chrono::steady_clock::duration elapsed() const { return ctx_.clock.now() - start_; }

    // Redraws the line as "{frame} [mm:ss] {text}".
    void show(std::string_view text);

  private:
    context::Context& ctx_;
    std::chrono::steady_clock::time_point start_;
    std::uint64_t frames_ = 0;
};

// `cycle(progress)` gives a value to end the loop with it, nothing to go on
// after the interval, or an error that ends the loop at once.
template <class T, class Cycle>
Result<T> poll_until(context::Context& ctx, const PollLimits& limits, Cycle&& cycle) {
    PollProgress progress(ctx);
    for (;;) {
        if (progress.elapsed() > limits.time_limit) {
            ctx.out.print("\n");
            ctx.out.flush();
            return fail(std::string(limits.timeout_message));
        }
        ZELK_TRY_ASSIGN(std::optional<T> outcome, cycle(progress));
        if (outcome) return std::move(*outcome);
        ctx.clock.sleep(limits.interval);
    }
}

}  // namespace zelk::platform_access
