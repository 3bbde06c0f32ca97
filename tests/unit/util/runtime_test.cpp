#include "util/runtime.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zelk::util {
namespace {

using namespace std::chrono_literals;

TEST(Runtime, SpawnedTaskGivesItsResultOrItsException) {
    Runtime runtime;
    auto value = runtime.spawn([] { return 41 + 1; });
    auto failure = runtime.spawn([]() -> int { throw std::runtime_error("node 3 failed"); });
    EXPECT_EQ(value.get(), 42);
    try {
        failure.get();
        FAIL() << "the task's exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "node 3 failed");
    }
}

TEST(Runtime, CurrentIsTheRunOfTheBuildingThreadAndItsTasks) {
    EXPECT_EQ(Runtime::current(), nullptr);
    {
        Runtime outer;
        EXPECT_EQ(Runtime::current(), &outer);
        EXPECT_EQ(outer.spawn([] { return Runtime::current(); }).get(), &outer);
        std::thread foreign([&] { EXPECT_EQ(Runtime::current(), nullptr); });
        foreign.join();
        {
            Runtime inner;
            EXPECT_EQ(Runtime::current(), &inner);
        }
        EXPECT_EQ(Runtime::current(), &outer);
    }
    EXPECT_EQ(Runtime::current(), nullptr);
}

TEST(Runtime, DropJoinsEveryTaskAlsoUnawaitedAndNestedOnes) {
    std::atomic<int> finished{0};
    {
        Runtime runtime;
        // Futures dropped at once: the runtime still owns the threads.
        (void)runtime.spawn([&] {
            std::this_thread::sleep_for(50ms);
            ++finished;
        });
        (void)runtime.spawn([&] {
            (void)Runtime::current()->spawn([&] {
                std::this_thread::sleep_for(50ms);
                ++finished;
            });
            ++finished;
        });
    }
    EXPECT_EQ(finished.load(), 3);
}

TEST(Runtime, HeldResourcesOutliveTheTasksAndGoNewestFirst) {
    std::atomic<bool> task_done{false};
    std::string order;
    bool task_done_when_released = false;
    {
        Runtime runtime;
        runtime.hold(std::shared_ptr<void>(nullptr, [&](void*) {
            order += "first";
            task_done_when_released = task_done.load();
        }));
        runtime.hold(std::shared_ptr<void>(nullptr, [&](void*) { order += "second,"; }));
        (void)runtime.spawn([&] {
            std::this_thread::sleep_for(50ms);
            task_done = true;
        });
    }
    EXPECT_EQ(order, "second,first");
    EXPECT_TRUE(task_done_when_released);
}

}  // namespace
}  // namespace zelk::util
