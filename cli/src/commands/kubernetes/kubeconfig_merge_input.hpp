#pragma once
// The cluster's kubeconfig as kubectl is handed it for the merge. Some
// kubectl builds ask the current context's server for its version before
// any command, `config view` included, which runs that context's credential
// program and sends its token. The cluster's file comes first in KUBECONFIG
// and its entries win, so while kubectl reads it no current context may
// lead to them: that would reach the cluster with credentials nobody has
// looked at yet. The merged document's current context is set afterwards.

#include "commands/kubernetes/kubeconfig_model.hpp"

namespace zelk::commands::kubernetes {

// `fetched` with a current context that selects none of its entries: none
// at all, so that the local file's own current context applies (`local`
// null: there is no local file); or, when that local context is one of the
// fetched names or uses a fetched cluster or user, a context name that
// neither document defines, so that nothing is selected.
KubeConfig fetched_for_merge(KubeConfig fetched, const KubeConfig* local);

}  // namespace zelk::commands::kubernetes
