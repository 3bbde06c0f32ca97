/*
 * Checks that size_text names the largest binary unit that divides the byte count exactly, and
 * falls back to bytes otherwise.
 */
#include "support/size_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(SizeText, NamesTheLargestUnitThatDividesExactly) {
    // 1536 KiB is 1.5 MiB, so it stays in KiB; 2^30 + 1 is not a multiple of 1024, so it shows in
    // bytes.
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1000, "1000 bytes"},
        {1024, "1 KiB"},
        {100 * 1024, "100 KiB"},
        {1536 * 1024, "1536 KiB"},
        {std::uint64_t{256} << 20, "256 MiB"},
        {std::uint64_t{1} << 30, "1 GiB"},
        {(std::uint64_t{1} << 30) + 1, "1073741825 bytes"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(quorvan::support::size_text(bytes), text) << bytes;
}

}  // namespace
