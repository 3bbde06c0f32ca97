#include "support/expected.hpp"

#include <coroutine>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An error that keeps its messages, as the command layer's error does.
struct Error {
    std::vector<std::string> messages;
};

template <class T>
using Result = tl::expected<T, Error>;

Result<std::string> text(bool ok) {
    if (ok) return std::string("value");
    return tl::unexpected(Error{{"inner"}});
}

Result<void> done(bool ok) {
    if (ok) return {};
    return tl::unexpected(Error{{"inner"}});
}

// Each form as the only statement of an unbraced `if` with an `else`: a form
// of several statements would not compile here, or would run its later
// statements whatever the condition. The forms that add a context message
// are tested beside the command layer's error.
Result<std::string> choose(bool first, bool ok) {
    std::string chosen = "none";
    if (first)
        ZELK_TRY_ASSIGN(chosen, text(ok));
    else
        ZELK_TRY(done(ok));
    return chosen;
}

TEST(TryMacros, EachFormIsOneStatementAfterAnUnbracedIfAndPassesTheErrorOn) {
    EXPECT_EQ(choose(true, true).value(), "value");
    EXPECT_EQ(choose(false, true).value(), "none");
    EXPECT_EQ(choose(true, false).error().messages, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(choose(false, false).error().messages, (std::vector<std::string>{"inner"}));
}

// A coroutine that runs to its end when called and keeps its result.
template <class T>
struct Eager {
    struct promise_type {
        std::optional<T> result;
        Eager get_return_object() { return Eager{Handle::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(T value) { result.emplace(std::move(value)); }
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;
    explicit Eager(Handle h) : handle(h) {}
    Eager(Eager&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Eager& operator=(Eager&&) = delete;
    ~Eager() {
        if (handle) handle.destroy();
    }
    T take() { return std::move(*handle.promise().result); }
    Handle handle;
};

Eager<Result<std::string>> co_choose(bool first, bool ok) {
    std::string chosen = "none";
    if (first)
        ZELK_CO_TRY_ASSIGN(chosen, text(ok));
    else
        ZELK_CO_TRY(done(ok));
    co_return chosen;
}

TEST(TryMacros, CoroutineFormsReturnTheErrorThroughCoReturn) {
    EXPECT_EQ(co_choose(true, true).take().value(), "value");
    EXPECT_EQ(co_choose(false, true).take().value(), "none");
    EXPECT_EQ(co_choose(true, false).take().error().messages, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(co_choose(false, false).take().error().messages, (std::vector<std::string>{"inner"}));
}

}  // namespace
