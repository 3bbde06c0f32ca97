// The TRY forms that wrap the error they pass on in a context message.

#include "util/try_context.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zelk {
namespace {

// The messages of an error, outermost first.
std::vector<std::string> messages(const CommandError& error) {
    std::vector<std::string> all{error.message()};
    all.insert(all.end(), error.chain().begin(), error.chain().end());
    return all;
}

// The value of a result that must hold one (`value()` would copy the error,
// which a CommandError does not allow).
template <class T>
T value_of(Result<T> result) {
    if (!result) {
        ADD_FAILURE() << "failed: " << result.error().message();
        return T{};
    }
    return std::move(*result);
}

Result<std::string> text(bool ok) {
    if (ok) return std::string("value");
    return fail("inner");
}

Result<void> done(bool ok) {
    if (ok) return {};
    return fail("inner");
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

TEST(TryContext, EachFormIsOneStatementAfterAnUnbracedIf) {
    EXPECT_EQ(value_of(choose(true, true)), "value");
    EXPECT_EQ(value_of(choose(false, true)), "value");
    // A false condition runs nothing of the form it guards.
    auto untouched = []() -> Result<std::string> {
        std::string chosen = "none";
        if (false) ZELK_TRY_ASSIGN(chosen, text(false));
        return chosen;
    }();
    EXPECT_EQ(value_of(std::move(untouched)), "none");
}

TEST(TryContext, ErrorsPassOnWithTheirContext) {
    EXPECT_EQ(messages(choose(true, false).error()), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(messages(choose(false, false).error()), (std::vector<std::string>{"Failed to read the second", "inner"}));
    EXPECT_EQ(value_of(declare(true)), "value value");
    EXPECT_EQ(messages(declare(false).error()), (std::vector<std::string>{"inner"}));
    const auto finished = [](bool ok) -> Result<int> {
        ZELK_TRY_CONTEXT(done(ok), "Failed to finish");
        return 1;
    };
    EXPECT_EQ(messages(finished(false).error()), (std::vector<std::string>{"Failed to finish", "inner"}));
}

}  // namespace
}  // namespace zelk
