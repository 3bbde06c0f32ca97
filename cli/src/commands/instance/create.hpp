#pragma once

#include "cli/records.hpp"
#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

// Settles project, SSH keys, cluster, instance type and region, then
// submits the bid (or only summarises it with --dry-run) and reports it.
// The generated bid name and the wait for the instances read the run's clock.
Result<void> run_instance_create(context::Context& ctx, const cli::instance::Create& args);

}  // namespace zelk::commands::instance
