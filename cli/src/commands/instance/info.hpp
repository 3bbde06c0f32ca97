#pragma once

#include "cli/records.hpp"
#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_info(context::Context& ctx, const cli::instance::Info& args);

}  // namespace zelk::commands::instance
