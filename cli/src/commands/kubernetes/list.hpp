#pragma once

#include "cli/records.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

Result<void> run_k8s_list(cli::k8s::List args);

}  // namespace zelk::commands::kubernetes
