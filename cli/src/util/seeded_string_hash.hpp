#pragma once
// The hash of every map and set keyed by text in the program.

#include <cstddef>
#include <string>

namespace zelk::util {

// A string hash seeded once per process, so that nobody comes to rely on
// the order in which a map's entries are visited.
struct SeededStringHash {
    std::size_t operator()(const std::string& text) const noexcept;
};

}  // namespace zelk::util
