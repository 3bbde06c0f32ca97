#pragma once

#include "cli/records.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::ssh {

Result<void> run_ssh(cli::SshArgs args);

}  // namespace zelk::commands::ssh
