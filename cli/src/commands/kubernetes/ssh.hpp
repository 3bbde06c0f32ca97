#pragma once

#include "cli/records.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_ssh(cli::k8s::Ssh args);

}  // namespace zelk::commands::kubernetes
