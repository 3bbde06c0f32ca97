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
    // What aliases add to the tree, counted as the text and tags they copy
    // plus `alias_node_cost` per node: at most `max_alias_bytes`, and at most
    // `max_alias_growth` times the size of the document itself. A few aliased
    // long scalars would otherwise turn a small text into gigabytes while
    // staying under the node count.
    std::size_t max_alias_bytes = std::size_t{4} << 20;
    std::size_t max_alias_growth = 16;
    std::size_t alias_node_cost = 16;
};

}  // namespace zelk::yaml
