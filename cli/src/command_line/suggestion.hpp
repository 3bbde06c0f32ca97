#pragma once
// "Did you mean" for near misses: the most similar candidate, when it is
// similar enough to be a likely typo.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::command_line {

// Jaro similarity in [0, 1] over bytes.
double jaro_similarity(std::string_view a, std::string_view b);

// The candidate most similar to `typed` with a similarity above 0.7; the
// first such candidate wins a tie.
std::optional<std::string> closest_match(std::string_view typed, const std::vector<std::string>& candidates);

}  // namespace zelk::command_line
