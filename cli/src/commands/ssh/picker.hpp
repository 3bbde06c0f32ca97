#pragma once
// `ssh` without a bid name: every instance of every project, newest first,
// in a picker. Terminated and failed instances are left out; instances that
// are not running are shown in red and refused when chosen, and those of
// them older than seven days wait behind a toggle item at the end.

#include <chrono>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "models/instance_model.hpp"
#include "output/age.hpp"
#include "platform_access/account_lists.hpp"
#include "platform_access/operation.hpp"
#include "platform_access/project_lists.hpp"

namespace zelk::commands::ssh {

struct SshCandidate {
    quorvan::models::InstanceModel instance;
    std::string project_fid;
    bool running = false;
};

// Fetches, picks and logs in to the chosen instance as node 0 of 1 (or
// prints its ssh line in show mode).
Result<void> run_instance_picker(context::Context& ctx, const platform_access::ApiConfiguration& config, bool show);

// Nothing for a terminated or failed instance (its status is added to
// `filtered_out`); otherwise the candidate.
std::optional<SshCandidate> classify_ssh_candidate(platform_access::ProjectInstance entry,
                                                   std::set<quorvan::models::InstanceStatus>& filtered_out);

// The statuses' debug names, in the order the statuses are declared.
std::vector<std::string> format_status_names(const std::set<quorvan::models::InstanceStatus>& statuses);

// Positions of candidates that are not running and were created strictly
// before `cutoff`; a creation time that does not parse is never old.
std::vector<std::size_t> collect_old_unavailable_indices(const std::vector<SshCandidate>& candidates,
                                                         output::UtcTimestamp cutoff);

// Every position when `show_old_unavailable`, else those not in `old`.
std::vector<std::size_t> collect_visible_indices(std::size_t candidate_count, bool show_old_unavailable,
                                                 const std::vector<std::size_t>& old);

// "{name} | {type}{ | Nx GPU} | {region} | {status} | {created_by} | {age}",
// red with " [unavailable]" for a candidate that is not running.
std::string format_ssh_instance_item(const SshCandidate& candidate, const platform_access::InstanceTypeMap& types,
                                     std::chrono::system_clock::time_point now);

}  // namespace zelk::commands::ssh
