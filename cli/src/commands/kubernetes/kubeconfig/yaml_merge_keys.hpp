#pragma once
// YAML merge keys in a kubeconfig fetched from a cluster. kubectl's reader
// copies the entries of the mapping under a merge key (`<<: {tokenFile:
// ...}`) into the mapping that holds it, so a field written that way
// reaches kubectl without ever being a key of its own: the checks of
// `credentials` would not see it, and zelk writes the merge key back for
// kubectl to apply. A kubeconfig has no need of them, so a fetched document
// that holds one anywhere is refused.
//
// A mapping or a sequence used as a key is refused too: kubectl's reader
// takes no key but a scalar, so it would refuse the file only once the
// user's kubeconfig had been backed up and handed over for the merge.

#include "util/command_error.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

// Fails, before anything is written, naming the first merge key of the
// composed document (aliases followed, as kubectl's reader does): the
// cluster, context or user entry that holds it, its path and its position.
Result<void> refuse_merge_keys(const yaml::FirstDocument& document);

// Fails, before anything is written or backed up, naming the first key of
// the composed document that is a mapping or a sequence: the entry that
// holds it, the path of the mapping it is a key of, and its position.
Result<void> refuse_collection_keys(const yaml::FirstDocument& document);

}  // namespace zelk::commands::kubernetes
