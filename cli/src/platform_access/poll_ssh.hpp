#pragma once
// Polling an instance until it answers SSH: a short non-interactive login
// is tried every two seconds, with one progress line redrawn in place on
// the run's output, for at most two minutes.
//
//     ZELK_TRY(poll_ssh_until_ready(ctx, *instance.ssh_destination));

#include <string>
#include <vector>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::platform_access {

// The probe's argument vector: a bounded connection attempt that never
// prompts, accepts the key of a host met for the first time and refuses a
// host whose recorded key differs, then runs `true`.
std::vector<std::string> ssh_probe_argv(const std::string& destination);

// Succeeds once a probe exits with status 0. A probe that cannot be started
// or fails counts as not ready; its output is never shown. Fails after two
// minutes. `destination` is the host without the user part.
Result<void> poll_ssh_until_ready(context::Context& ctx, const std::string& destination);

}  // namespace zelk::platform_access
