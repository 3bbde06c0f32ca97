#pragma once
// How a command body (or a helper it calls) ended, checked against a case
// table's column: success, or a failure with exactly this message.
//
//     struct Case { ...; std::optional<std::string> error; };
//     zelk_test::expect_outcome(run_kubernetes_info(run.ctx, args), c.error);

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "util/command_error.hpp"

namespace zelk_test {

template <class T>
void expect_outcome(const zelk::Result<T>& result, const std::optional<std::string>& error) {
    if (!error) {
        EXPECT_TRUE(result) << result.error().message();
        return;
    }
    ASSERT_FALSE(result) << "succeeded, expected: " << *error;
    EXPECT_EQ(result.error().message(), *error);
}

}  // namespace zelk_test
