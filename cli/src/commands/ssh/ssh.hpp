/*
 * Holds the parsed arguments of `ssh` and `instance ssh` and declares run_ssh, which acts on them.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::ssh {

// `ssh` and `instance ssh` read the same record.
struct Ssh {
    std::optional<std::string> bid_name;
    // Signed, so a negative --node reaches run_ssh, which rejects it.
    std::optional<std::int32_t> node;
    bool show = false;
    bool no_wait = false;
    std::vector<std::string> command;
    friend bool operator==(const Ssh&, const Ssh&) = default;
};

Result<void> run_ssh(context::Context& ctx, const Ssh& args);

}  // namespace zelk::commands::ssh
