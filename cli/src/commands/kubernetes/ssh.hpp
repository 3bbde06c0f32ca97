#pragma once

#include <optional>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

struct Ssh {
    std::optional<std::string> cluster;
    bool show = false;
    std::optional<std::string> identity;
    std::vector<std::string> command;
    friend bool operator==(const Ssh&, const Ssh&) = default;
};

// Logs in to the chosen cluster's control node by replacing this process
// with `ssh` (returns only on failure), or prints that command with --show.
Result<void> run_kubernetes_ssh(context::Context& ctx, const Ssh& args);

// The arguments after "ssh": "-i" and the identity when there is one, the
// destination, then each command word as one argument, unchanged.
std::vector<std::string> build_kubernetes_ssh_arguments(const std::optional<std::string>& identity,
                                                        const std::string& destination,
                                                        const std::vector<std::string>& command);

}  // namespace zelk::commands::kubernetes
