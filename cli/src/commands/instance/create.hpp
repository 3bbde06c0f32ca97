#pragma once

#include "cli/records.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

Result<void> run_instance_create(cli::instance::Create args);

}  // namespace zelk::commands::instance
