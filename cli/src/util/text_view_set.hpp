#pragma once
// One list of texts looked up from another: the texts of the list that is
// looked in, hashed once, so that matching the two lists takes time in
// their lengths added, not multiplied (a cluster may list hundreds of
// thousands of FIDs).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "util/keyed_string_hash.hpp"

namespace zelk::util {

// Views of texts held elsewhere, which must outlive the set. Two texts are
// one member when their bytes are equal.
using TextViewSet = std::unordered_set<std::string_view, KeyedStringHash>;

// The texts of `texts`, each once.
inline TextViewSet view_set(const std::vector<std::string>& texts) {
    TextViewSet set;
    set.reserve(texts.size());
    for (const auto& text : texts) set.insert(text);
    return set;
}
// The set views the texts: a list that would be gone before it is used is
// refused.
TextViewSet view_set(std::vector<std::string>&& texts) = delete;

}  // namespace zelk::util
