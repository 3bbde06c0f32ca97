/*
 * Entry point of the ssh command, given the context and parsed arguments.
 */
#pragma once

#include "cli/records.hpp"
#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::ssh {

Result<void> run_ssh(context::Context& ctx, const cli::SshArgs& args);

}  // namespace zelk::commands::ssh
