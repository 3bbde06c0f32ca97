#include "support/expected.hpp"

#include <coroutine>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An error that keeps its context messages, outermost first, as the
// command layer's error does.
struct Error {
    std::vector<std::string> messages;
    Error context(std::string outer) && {
        messages.insert(messages.begin(), std::move(outer));
        return std::move(*this);
    }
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

// Every form as the only statement of an unbraced `if` with an `else`:
// a form of several statements would not compile here, or would run its
// later statements whatever the condition.
Result<std::string> choose(bool first, bool ok) {
    std::string chosen = "none";
    if (first)
        ZELK_TRY_ASSIGN(chosen, text(ok));
    else
        ZELK_TRY_ASSIGN_CONTEXT(chosen, text(ok), "Failed to read the second");
    if (!first)
        ZELK_TRY(done(ok));
    else
        ZELK_TRY_CONTEXT(done(ok), "Failed to finish the first");
    return chosen;
}

Result<std::string> declare(bool ok) {
    ZELK_TRY_ASSIGN(auto plain, text(ok));
    ZELK_TRY_ASSIGN_CONTEXT(const auto wrapped, text(true), "never shown");
    return plain + " " + wrapped;
}

TEST(TryMacros, EachFormIsOneStatementAfterAnUnbracedIf) {
    EXPECT_EQ(choose(true, true).value(), "value");
    EXPECT_EQ(choose(false, true).value(), "value");
    // A false condition runs nothing of the form it guards.
    const auto untouched = []() -> Result<std::string> {
        std::string chosen = "none";
        if (false) ZELK_TRY_ASSIGN(chosen, text(false));
        return chosen;
    }();
    EXPECT_EQ(untouched.value(), "none");
}

TEST(TryMacros, ErrorsPassOnWithTheirContext) {
    EXPECT_EQ(choose(true, false).error().messages, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(choose(false, false).error().messages, (std::vector<std::string>{"Failed to read the second", "inner"}));
    EXPECT_EQ(declare(true).value(), "value value");
    EXPECT_EQ(declare(false).error().messages, (std::vector<std::string>{"inner"}));
    const auto finished = [](bool ok) -> Result<int> {
        ZELK_TRY_CONTEXT(done(ok), "Failed to finish");
        return 1;
    };
    EXPECT_EQ(finished(false).error().messages, (std::vector<std::string>{"Failed to finish", "inner"}));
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
