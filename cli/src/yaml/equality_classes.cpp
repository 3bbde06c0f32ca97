#include "yaml/equality_classes.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zelk::yaml {

namespace {

// A class number as eight bytes: the numbers of a collection then read
// back one way only.
void append_number(std::string& out, std::uint64_t number) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((number >> shift) & 0xffu);
}

// The tag as `equality_key` begins with it, so that no two tags, nor a tag
// and what follows it, give one text.
void append_tag(std::string& out, const std::string& tag) {
    out += std::to_string(tag.size());
    out += ':';
    out += tag;
}

}  // namespace

EqualityClasses::EqualityClasses(const Value& root) { number(root); }

std::uint64_t EqualityClasses::number(const Value& node) {
    std::string description;
    switch (node.kind()) {
        case Kind::Sequence:
            append_tag(description, node.tag);
            description += '[';
            for (const auto& item : node.items) append_number(description, number(item));
            break;
        case Kind::Mapping: {
            // Entry order does not matter to ==; repeated entries do, as they
            // do to equality keys.
            std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
            entries.reserve(node.entries.size());
            for (const auto& entry : node.entries) entries.emplace_back(number(entry.key), number(entry.value));
            std::sort(entries.begin(), entries.end());
            append_tag(description, node.tag);
            description += '{';
            for (const auto& [key, value] : entries) {
                append_number(description, key);
                append_number(description, value);
            }
            break;
        }
        default:
            // A scalar's equality key holds nothing but its own text.
            description = equality_key(node);
            break;
    }
    const auto [found, added] = descriptions_.try_emplace(std::move(description), descriptions_.size());
    classes_.emplace(&node, found->second);
    return found->second;
}

}  // namespace zelk::yaml
