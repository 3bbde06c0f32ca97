#pragma once
// Turning a chosen instance into ssh: a login or a one-node command that
// replace this process with ssh, and one command run on every node of a bid
// at once, its output printed node by node when all have ended. Each has a
// show mode that prints the ssh command line instead.
//
// Every line logs in as "ubuntu@{ssh_destination}"; the fixed user in front
// means a destination can never be read by ssh as one of its options.

#include <cstddef>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/instance_model.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::ssh {

// What one node's run gave back. The exit status is kept but does not
// change what the command reports.
struct NodeCommandResult {
    std::size_t node_index = 0;
    int exit_status = 0;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// Login. Returns only with a failure, or with success in show mode.
Result<void> exec_ssh_session(const quorvan::models::InstanceModel& instance, std::size_t node_index,
                              std::size_t node_count, bool show);

// `command` on one node. Returns like exec_ssh_session.
Result<void> exec_ssh_command(const quorvan::models::InstanceModel& instance, std::size_t node_index,
                              const std::vector<std::string>& command, bool show);

// "Failed to execute ssh: {}" over the failed replacement.
CommandError make_ssh_exec_error(CommandError error);

// `command` on every node that has a destination, all at once; output
// printed in node order once the last node has ended. A node's failing
// remote command is no failure of this run.
Result<void> run_command_on_all_nodes(const std::vector<quorvan::models::InstanceModel>& instances,
                                      const std::vector<std::string>& command, bool show);

// Waits for every run, then prints each node's output lines in the order
// given, stdout lines on stdout and then stderr lines on stderr, each as
// "[node-{index}] {line}". Stops at the first failed run with its error, or
// with "Task join error" when the task itself failed.
Result<void> report_node_outcomes(std::vector<std::future<Result<NodeCommandResult>>> runs);

// Starts the node's run as a task of the current runtime; nothing for an
// instance without a destination. When no thread can be started the
// future holds that failure.
std::optional<std::future<Result<NodeCommandResult>>> spawn_node_command(std::size_t node_index,
                                                                         const quorvan::models::InstanceModel& instance,
                                                                         const std::vector<std::string>& command);

// The body of a node's task: ssh with stdout and stderr captured.
Result<NodeCommandResult> run_node_command(std::size_t node_index, std::string destination,
                                           std::vector<std::string> command);

// Lines of a node's output: cut after each "\n", which is dropped with one
// "\r" just before it; a last piece without "\n" is a line when not empty.
std::vector<std::string> split_output_lines(std::string_view text);

}  // namespace zelk::commands::ssh
