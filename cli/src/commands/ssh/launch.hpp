#pragma once
// Turning a chosen instance into ssh: a login or a one-node command that
// replace this process with ssh, and one command run on every node of a bid
// (a bounded number at a time), its output printed node by node when all
// have ended. Each has a show mode that prints the ssh command line instead.
//
// The nodes' output waits for its turn mostly outside memory: each stream
// keeps a little in memory and the rest in an unnamed temporary file (see
// util/spilled_output.hpp), so nodes that print without end take disk, not
// memory, and that file has a ceiling, so they cannot take all of the disk
// either.
//
// Every line logs in as "ubuntu@{ssh_destination}"; the fixed user in front
// means a destination can never be read by ssh as one of its options.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "models/instance_model.hpp"
#include "util/command_error.hpp"
#include "util/spilled_output.hpp"

namespace zelk::commands::ssh {

// What one node's run gave back.
struct NodeCommandResult {
    std::size_t node_index = 0;
    int exit_status = 0;  // the shell's form: the code, or 128 + the signal
    util::SpilledOutput stdout_output;
    util::SpilledOutput stderr_output;
};

// One node of a run on every node: its index and its destination.
struct NodeJob {
    std::size_t node_index = 0;
    std::string destination;
};

// How one node's run ended: its result, or why there is none (ssh could not
// be started, its output or its end could not be collected, or the task
// itself failed: "Task join error" over the cause).
struct NodeOutcome {
    std::size_t node_index = 0;
    Result<NodeCommandResult> result;
};

// At most this many ssh children run at once: a large bid would otherwise
// start one child (and several descriptors) per instance together.
inline constexpr std::size_t max_parallel_nodes = 64;

// Fewer run at once when the descriptor limit leaves less room: a child
// holds up to this many while it starts (both ends of its two pipes) ...
inline constexpr std::size_t descriptors_per_node = 4;
// ... and this many stay free for the rest of the process: the platform
// connections, the signal pipe, the output file, the caller's own.
inline constexpr std::size_t descriptors_kept_free = 16;

// Bytes of one node's standard output, and of its standard error, kept in
// memory until they are printed; the rest waits in a temporary file.
inline constexpr std::size_t node_output_in_memory = std::size_t{1} << 20;
// Bytes kept in memory for all nodes together.
inline constexpr std::size_t all_node_output_in_memory = std::size_t{32} << 20;
// Bytes of the temporary file, for all nodes together: past it, the stream
// that needed room is cut short (its node's command still runs to its end).
inline constexpr std::uint64_t all_node_output_on_disk = std::uint64_t{1} << 30;

// Login. Returns only with a failure, or with success in show mode.
Result<void> exec_ssh_session(context::Context& ctx, const quorvan::models::InstanceModel& instance,
                              std::size_t node_index, std::size_t node_count, bool show);

// `command` on one node. Returns like exec_ssh_session.
Result<void> exec_ssh_command(context::Context& ctx, const quorvan::models::InstanceModel& instance,
                              std::size_t node_index, const std::vector<std::string>& command, bool show);

// "Failed to execute ssh: {}" over the failed replacement.
CommandError make_ssh_exec_error(CommandError error);

// `command` on every node that has a destination, at most
// `max_parallel_nodes` at a time (fewer when descriptors are short, with the
// soft descriptor limit raised to the hard one meanwhile); output printed in
// node order once the last node has ended. Fails as `node_run_summary` says
// when any node's ssh could not run, ended with a non-zero status or had its
// output cut short.
Result<void> run_command_on_all_nodes(context::Context& ctx,
                                      const std::vector<quorvan::models::InstanceModel>& instances,
                                      const std::vector<std::string>& command, bool show);

// The nodes of `instances` that have a destination, in order.
std::vector<NodeJob> node_jobs(const std::vector<quorvan::models::InstanceModel>& instances);

// Runs `run_one` for every job, at most `limit` at once, starting them in
// job order and the next one as soon as one ends. Gives every outcome in job
// order once all have ended. An exception out of `run_one` becomes that
// node's "Task join error".
std::vector<NodeOutcome> run_bounded(const std::vector<NodeJob>& jobs, std::size_t limit,
                                     const std::function<Result<NodeCommandResult>(const NodeJob&)>& run_one);

// How many nodes run at once with `free` descriptors left (none: unknown).
std::size_t parallel_nodes(std::optional<std::size_t> free);

// Prints each node's output lines in the order given, stdout lines on stdout
// and then stderr lines on stderr, each as "[node-{index}] {line}"; a node
// without a result shows why on stderr in the same form, and so does a
// stream that was cut short. Then fails as `node_run_summary` says:
// `node_count` is m, a node without a result or with a non-zero status is
// failed, one with a stream cut short is cut.
Result<void> report_node_outcomes(context::Context& ctx, const std::vector<NodeOutcome>& outcomes,
                                  std::size_t node_count);

// How a run on `node_count` nodes ends: success when no node failed and no
// output was cut; else "Command failed on {n} of {m} node(s)", "Output cut
// short on {k} of {m} node(s): node-0, node-2", or both as "Command failed
// on {n} of {m} node(s); output cut short on {k} of {m} node(s): ...". A cut
// alone is no failed command, yet the run does not pass as whole.
Result<void> node_run_summary(std::size_t failed, const std::vector<std::size_t>& cut, std::size_t node_count);

// The body of a node's run: ssh with stdout and stderr kept in `spill`.
Result<NodeCommandResult> run_node_command(std::size_t node_index, std::string destination,
                                           std::vector<std::string> command, const context::Environment& env,
                                           util::OutputSpill& spill);

}  // namespace zelk::commands::ssh
