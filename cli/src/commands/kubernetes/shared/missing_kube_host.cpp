/*
 * Builds the error returned when a cluster has no kube_host, passing the cluster name through
 * term::visible.
 */
#include "commands/kubernetes/shared/missing_kube_host.hpp"

#include <fmt/format.h>

#include "term/outside_text.hpp"

namespace zelk::commands::kubernetes {

CommandError make_missing_kube_host_error(std::string_view cluster_name) {
    return CommandError(fmt::format("Cluster '{}' does not have a kube_host yet. It may still be provisioning.",
                                    term::visible(cluster_name)));
}

}  // namespace zelk::commands::kubernetes
