#pragma once

#include "cli/records.hpp"
#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_update_kubeconfig(context::Context& ctx, const cli::k8s::UpdateKubeconfig& args);

}  // namespace zelk::commands::kubernetes
