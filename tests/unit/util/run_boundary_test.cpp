#include "util/run_boundary.hpp"

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "util/runtime.hpp"

namespace zelk::util {
namespace {

using namespace std::chrono_literals;
using Kind = RunOutcome::Kind;

TEST(RunGuarded, StatusesAndCommandErrorsBecomeValues) {
    struct Case {
        const char* name;
        std::function<Result<std::int32_t>()> routine;
        Kind kind;
        std::int32_t status;
        std::string text;
    };
    const Case cases[] = {
        {"success", [] { return Result<std::int32_t>(0); }, Kind::Status, 0, ""},
        {"usage error", [] { return Result<std::int32_t>(2); }, Kind::Status, 2, ""},
        {"pass-through keeps its sign", [] { return Result<std::int32_t>(-1); }, Kind::Status, -1, ""},
        {"only the outermost message",
         []() -> Result<std::int32_t> {
             return tl::unexpected(CommandError("connection refused").context("Failed to build HTTP client"));
         },
         Kind::Failure, 0, "Failed to build HTTP client"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto outcome = run_guarded(c.routine);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
    }
}

TEST(RunGuarded, InternalFailuresAreReportedAndCaughtAfterTheRuntimeIsDropped) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        std::string text;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::out_of_range("index 7 out of range"); }, "index 7 out of range"},
        {"exception without a message", [] { throw 17; }, "internal failure without a message"},
    };
    for (const auto& c : cases) {
        std::atomic<bool> task_finished{false};
        bool runtime_gone_before_outcome = false;
        testing::internal::CaptureStderr();
        const auto outcome = run_guarded([&]() -> Result<std::int32_t> {
            (void)Runtime::current()->spawn([&] {
                std::this_thread::sleep_for(30ms);
                task_finished = true;
            });
            c.thrower();
            return 0;
        });
        runtime_gone_before_outcome = task_finished.load() && Runtime::current() == nullptr;
        const auto err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome.kind, Kind::Panic) << c.name;
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_NE(err.find(c.text), std::string::npos) << c.name << ": " << err;
        EXPECT_TRUE(runtime_gone_before_outcome) << c.name;
    }
}

// Running out of memory anywhere in a run, on its own thread or in a task
// it waited for, ends it with the plain message, not an internal failure.
TEST(RunGuarded, AnAllocationFailureEndsTheRunWithTheOutOfMemoryMessage) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
    };
    const Case cases[] = {
        {"on the run's thread", [] { throw std::bad_alloc(); }},
        {"an array too long to allocate", [] { throw std::bad_array_new_length(); }},
        {"in a spawned task", [] { Runtime::current()->spawn([]() -> int { throw std::bad_alloc(); }).get(); }},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto outcome = run_guarded([&]() -> Result<std::int32_t> {
            c.thrower();
            return 0;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(outcome.kind, Kind::Failure) << c.name;
        EXPECT_EQ(outcome.text, out_of_memory_message) << c.name;
    }
}

}  // namespace
}  // namespace zelk::util
