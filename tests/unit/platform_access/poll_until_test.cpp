#include "platform_access/poll_until.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/run_context.hpp"

namespace zelk::platform_access {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

TEST(FormatElapsed, MinutesAndSeconds) {
    EXPECT_EQ(format_elapsed(seconds(0)), "00:00");
    EXPECT_EQ(format_elapsed(seconds(65)), "01:05");
    EXPECT_EQ(format_elapsed(seconds(600)), "10:00");
    EXPECT_EQ(format_elapsed(std::chrono::milliseconds(1999)), "00:01");
    EXPECT_EQ(format_elapsed(seconds(6000)), "100:00");
}

// The limit is tested only when a cycle begins: a cycle that begins in time
// runs to its end and may still end the loop, however long it took; the
// next cycle is not begun.
TEST(PollUntil, TheLimitIsTestedOnlyWhenACycleBegins) {
    const PollLimits limits{seconds(2), seconds(10), "Timeout waiting"};
    for (const bool ends_late : {true, false}) {
        zelk_test::FakeTime time(seconds(0));
        zelk_test::TestRun run({.clock = time.clock()});
        int cycles = 0;
        auto result = poll_until<int>(run.ctx, limits, [&](PollProgress& progress) -> Result<std::optional<int>> {
            ++cycles;
            progress.show("busy");
            time.now += seconds(11);  // the cycle itself outlasts the limit
            if (ends_late) return 7;
            return std::nullopt;
        });
        if (ends_late) {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, 7);
            EXPECT_EQ(run.sink.text, "\r\x1b[K⠋ [00:00] busy");
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), "Timeout waiting");
            EXPECT_EQ(run.sink.text, "\r\x1b[K⠋ [00:00] busy\n");
        }
        EXPECT_EQ(cycles, 1);
        EXPECT_EQ(time.sleeps, std::vector<Clock::duration>(ends_late ? 0 : 1, seconds(2)));
    }
}

}  // namespace
}  // namespace zelk::platform_access
