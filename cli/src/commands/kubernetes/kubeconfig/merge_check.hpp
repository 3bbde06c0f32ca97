#pragma once
// The check of kubectl's merge before anything is written: a merge that
// lost entries (a KUBECONFIG list that kubectl split where it should not
// have, a file it could not read) must never replace the user's file.

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// Fails, naming the first one missing, unless the merged document holds a
// cluster, context and user of every name that the fetched document has,
// and of every name that the local document has (none when `local` is null).
Result<void> check_merged_kubeconfig(const KubeConfig* local, const KubeConfig& fetched, const KubeConfig& merged);

}  // namespace zelk::commands::kubernetes
