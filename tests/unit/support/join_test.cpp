/*
 * Checks that join puts the separator only between parts, for no parts, one part, empty parts,
 * string_view arrays and an empty separator.
 */
#include "support/join.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace quorvan::support {
namespace {

TEST(Join, TheSeparatorGoesOnlyBetweenParts) {
    EXPECT_EQ(join(std::vector<std::string>{}, ", "), "");
    EXPECT_EQ(join(std::vector<std::string>{"a"}, ", "), "a");
    EXPECT_EQ(join(std::vector<std::string>{"a", "", "c"}, ", "), "a, , c");
    EXPECT_EQ(join(std::array<std::string_view, 3>{"ssh", "-o", "x"}, " "), "ssh -o x");
    EXPECT_EQ(join(std::vector<std::string>{"a", "b"}, ""), "ab");
}

}  // namespace
}  // namespace quorvan::support
