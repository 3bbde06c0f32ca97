#pragma once
// The error of a cluster whose control node has no host yet, which the
// cluster commands that reach the node (ssh, update-kubeconfig) share.

#include <string_view>

#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

// "Cluster '{name}' does not have a kube_host yet. It may still be
// provisioning." (a message alone, no cause).
CommandError make_missing_kube_host_error(std::string_view cluster_name);

}  // namespace zelk::commands::kubernetes
