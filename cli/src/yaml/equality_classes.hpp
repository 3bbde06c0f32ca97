#pragma once
// The nodes of one tree numbered by their class under `==`, as
// `equality_key` tells it: two nodes get one number exactly when their
// equality keys are the same text. A collection's class is found from the
// numbers of what it holds, so each node is read once and each scalar's
// text once: a tree costs time linear in its size however deeply its
// mapping keys nest, where equality keys would copy the text below every
// level again at each level above it.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "util/keyed_string_hash.hpp"
#include "yaml/value.hpp"

namespace zelk::yaml {

class EqualityClasses {
  public:
    // Numbers `root` and every node under it, keys included. The tree must
    // stay as it is, and in place, while the numbers are asked for.
    explicit EqualityClasses(const Value& root);

    // The class of a node of the tree.
    std::uint64_t of(const Value& node) const { return classes_.at(&node); }
    // How many classes there are: every number is below it.
    std::size_t count() const { return descriptions_.size(); }

  private:
    std::uint64_t number(const Value& node);

    // Nodes by address: a number, not a text, so the keyed hash is not needed.
    std::unordered_map<const Value*, std::uint64_t> classes_;
    // Each class's description (a scalar's equality key, or a collection's
    // tag and the classes it holds) and its number.
    util::TextMap<std::uint64_t> descriptions_;
};

}  // namespace zelk::yaml
