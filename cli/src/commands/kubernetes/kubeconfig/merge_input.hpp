#pragma once
// The cluster's kubeconfig as kubectl is handed it for the merge. Some
// kubectl builds ask the current context's server for its version before
// any command, `config view` included, which runs that context's credential
// program and sends its token. Whatever context were current, that would
// run a program nobody asked for: the cluster's, with credentials nobody
// has looked at yet, or the user's own login helper, which may open a
// browser or prompt. The cluster's file comes first in KUBECONFIG, and the
// first file that names a current context decides it, so naming one that
// no file defines leaves kubectl nothing to select. The merged document's
// current context is set afterwards.

#include "commands/kubernetes/kubeconfig/model.hpp"

namespace zelk::commands::kubernetes {

// `fetched` with a current context that neither it nor `local` (null:
// there is no local file) defines: "zelk-merge-selects-nothing", numbered
// while that name is taken.
KubeConfig fetched_for_merge(KubeConfig fetched, const KubeConfig* local);

}  // namespace zelk::commands::kubernetes
