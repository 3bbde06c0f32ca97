#pragma once
// Natural comparison of names: digit runs compare as numbers (node-2 before
// node-10), white space is ignored, everything else compares by code point.

#include <compare>
#include <string_view>

namespace zelk::output {

// Walks both texts once, character by character, allocating nothing.
// White space (the Unicode White_Space set) is skipped outside digit runs
// and ends a run inside one. Two runs of ASCII digits compare as whole
// numbers when both start with 1-9; when either starts with 0 they compare
// digit by digit from the left, the run that ends first being the smaller.
// A text that runs out first is the smaller.
std::strong_ordering compare_natural(std::string_view left, std::string_view right) noexcept;

}  // namespace zelk::output
