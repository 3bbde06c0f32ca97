/*
 * Options of the update-kubeconfig command and its entry point, which fetches a cluster's
 * kubeconfig over ssh and merges it into the local file.
 */
#pragma once

#include <optional>
#include <string>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

struct UpdateKubeconfig {
    std::optional<std::string> cluster;
    std::optional<std::string> identity;
    bool yes = false;
    bool no_backup = false;
    bool skip_validation = false;
    friend bool operator==(const UpdateKubeconfig&, const UpdateKubeconfig&) = default;
};

Result<void> run_kubernetes_update_kubeconfig(context::Context& ctx, const UpdateKubeconfig& args);

}  // namespace zelk::commands::kubernetes
