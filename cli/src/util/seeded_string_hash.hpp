#pragma once
// The hash of every map and set keyed by text in the program.

#include <cstddef>
#include <string_view>

namespace zelk::util {

// A string hash seeded once per process, so that nobody comes to rely on
// the order in which a map's entries are visited. It takes a view, so that
// a std::string and a view of the same bytes hash alike.
struct SeededStringHash {
    std::size_t operator()(std::string_view text) const noexcept;
};

}  // namespace zelk::util
