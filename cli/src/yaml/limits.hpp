#pragma once
// Bounds on what one document may make the composer build: aliases can
// multiply a small text into a huge tree, and deep nesting would exhaust
// the stack.

#include <cstddef>

namespace zelk::yaml {

struct Limits {
    // Nodes in the composed tree, those copied for aliases included.
    std::size_t max_nodes = 100000;
    // Collections inside collections.
    std::size_t max_depth = 128;
};

}  // namespace zelk::yaml
