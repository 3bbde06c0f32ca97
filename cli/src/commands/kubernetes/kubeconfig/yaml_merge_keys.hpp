#pragma once
// YAML merge keys, and mappings or sequences used as keys, in a kubeconfig
// fetched from a cluster, looked for in the composed document (aliases
// followed, as kubectl's reader does): the model drops the keys of list
// entries that it does not read, and the tags of the keys it keeps. Why
// either is refused, and the refusals themselves: `fetched_refusals`.

#include <optional>
#include <string>
#include <string_view>

#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

// Where a key stands: the cluster, context or user entry that holds it
// (`entry_kind` empty when it stands outside them, or in an entry without
// a name), and the path of keys and indexes down to it, each key cut to
// its start.
struct KeyPlace {
    const yaml::Value* key = nullptr;
    std::string_view entry_kind;
    std::string entry_name;
    std::string path;
};

// The first merge key of the composed document, in document order.
std::optional<KeyPlace> find_merge_key(const yaml::FirstDocument& document);

// The first key of the composed document that is a mapping or a sequence;
// its path leads to the mapping it is a key of, since a collection has no
// label of its own.
std::optional<KeyPlace> find_collection_key(const yaml::FirstDocument& document);

}  // namespace zelk::commands::kubernetes
