#pragma once
// YAML merge keys, and mappings or sequences used as keys, in a kubeconfig
// fetched from a cluster, looked for in the composed document (aliases
// followed, as kubectl's reader does): the model drops the keys of list
// entries that it does not read, and the tags of the keys it keeps. Why
// either is refused: `fetched_refusals`.

#include "util/command_error.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

// Fails, before anything is written or backed up, naming the first merge key
// of the composed document: the cluster, context or user entry that holds
// it, its path and its position.
Result<void> refuse_merge_keys(const yaml::FirstDocument& document);

// Fails, before anything is written or backed up, naming the first key of
// the composed document that is a mapping or a sequence: the entry that
// holds it, the path of the mapping it is a key of, and its position.
Result<void> refuse_collection_keys(const yaml::FirstDocument& document);

}  // namespace zelk::commands::kubernetes
