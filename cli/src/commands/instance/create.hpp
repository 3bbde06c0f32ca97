#pragma once

#include <chrono>
#include <functional>

#include "api/wait_instances.hpp"
#include "cli/records.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::instance {

// The time instance create reads: the wall clock for the generated bid
// name, and the clock and sleep of the wait for the instances.
struct CreateSeams {
    std::function<std::chrono::system_clock::time_point()> now;
    api::WaitClock clock;

    static CreateSeams system();
};

// Settles project, SSH keys, cluster, instance type and region, then
// submits the bid (or only summarises it with --dry-run) and reports it.
Result<void> run_instance_create(cli::instance::Create args);
Result<void> run_instance_create(cli::instance::Create args, const CreateSeams& seams);

}  // namespace zelk::commands::instance
