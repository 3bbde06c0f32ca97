#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "context/context.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

struct Create {
    std::string instance_type;
    std::string region;
    std::optional<std::string> name;
    double max_price_per_hour = 0.0;
    std::int32_t num_instances = 1;
    std::optional<std::string> project;
    std::optional<std::string> k8s;
    bool wait = false;
    bool dry_run = false;
    bool watch = false;
    bool json = false;
    friend bool operator==(const Create&, const Create&) = default;
};

// Settles project, SSH keys, cluster, instance type and region, then
// submits the bid (or only summarises it with --dry-run) and reports it.
// The generated bid name and the wait for the instances read the run's clock.
Result<void> run_instance_create(context::Context& ctx, const Create& args);

}  // namespace zelk::commands::instance
