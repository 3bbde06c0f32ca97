#pragma once
// YAML merge keys in a kubeconfig fetched from a cluster. kubectl's reader
// copies the entries of the mapping under a merge key (`<<: {tokenFile:
// ...}`) into the mapping that holds it, so a field written that way
// reaches kubectl without ever being a key of its own: the checks of
// `credentials` would not see it, and zelk writes the merge key back for
// kubectl to apply. A kubeconfig has no need of them, so a fetched document
// that holds one anywhere is refused.

#include "util/command_error.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

// Fails, before anything is written, naming the first merge key of the
// composed document (aliases followed, as kubectl's reader does): the
// cluster, context or user entry that holds it, its path and its position.
Result<void> refuse_merge_keys(const yaml::FirstDocument& document);

}  // namespace zelk::commands::kubernetes
