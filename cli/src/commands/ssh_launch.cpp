/*
 * Starts ssh for an instance. exec_ssh_session and exec_ssh_command print a line, flush stdout and
 * replace this process with ssh. run_command_on_all_nodes starts one captured ssh per node with a
 * destination through spawn_node_command. report_node_outcomes then waits for them all and prints
 * each node's output as prefixed lines cut by split_output_lines. In show mode each function
 * prints the ssh command line instead of running it.
 */
#include "commands/ssh_launch.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "support/utf8.hpp"
#include "util/process.hpp"
#include "util/runtime.hpp"

namespace zelk::commands::ssh {

namespace models = quorvan::models;

namespace {

constexpr const char* no_destination_message =
    "Instance does not have an SSH destination yet. It may still be provisioning.";

std::string target_of(std::string_view destination) { return fmt::format("ubuntu@{}", destination); }

std::string join_words(const std::vector<std::string>& words) { return fmt::format("{}", fmt::join(words, " ")); }

// The line must be on screen before this process becomes ssh.
Result<void> replace_with_ssh(std::vector<std::string> argv) {
    std::fflush(stdout);
    // Whatever exec_replace returns is treated as a failure and wrapped as one.
    return tl::unexpected(make_ssh_exec_error(util::exec_replace(argv)));
}

void print_node_lines(std::FILE* stream, std::size_t node_index, const std::string& bytes) {
    // The bytes are decoded lossily before splitting, e.g. "a\r\nb" prints "[node-N] a" and
    // "[node-N] b".
    for (const auto& line : split_output_lines(quorvan::support::to_utf8_lossy(bytes))) {
        fmt::print(stream, "[node-{}] {}\n", node_index, line);
    }
}

std::string describe_exception(const std::exception_ptr& failure) {
    // Rethrows to read what() from a std::exception; any other thrown value gets a fixed message.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "the task ended abnormally";
    }
}

}  // namespace

CommandError make_ssh_exec_error(CommandError error) {
    auto message = fmt::format("Failed to execute ssh: {}", error.message());
    return std::move(error).context(std::move(message));
}

Result<void> exec_ssh_session(const models::InstanceModel& instance, std::size_t node_index, std::size_t node_count,
                              bool show) {
    if (!instance.ssh_destination) return fail(no_destination_message);
    const auto target = target_of(*instance.ssh_destination);
    // Two or more nodes add a node label, e.g. node 1 of 3 prints "Connecting to
    // ubuntu@{destination} (node 1/3)...".
    const bool several = node_count >= 2;
    if (show) {
        if (several) {
            fmt::print("[node-{}] ssh {}\n", node_index, target);
        } else {
            fmt::print("ssh {}\n", target);
        }
        return {};
    }
    if (several) {
        fmt::print("Connecting to {} (node {}/{})...\n", target, node_index, node_count);
    } else {
        fmt::print("Connecting to {}...\n", target);
    }
    return replace_with_ssh({"ssh", target});
}

Result<void> exec_ssh_command(const models::InstanceModel& instance, std::size_t node_index,
                              const std::vector<std::string>& command, bool show) {
    if (!instance.ssh_destination) return fail(no_destination_message);
    const auto target = target_of(*instance.ssh_destination);
    const auto shown = join_words(command);
    if (show) {
        fmt::print("[node-{}] ssh {} {}\n", node_index, target, shown);
        return {};
    }
    fmt::print("[node-{}] Running: {}\n", node_index, shown);
    std::vector<std::string> argv{"ssh", target};
    argv.insert(argv.end(), command.begin(), command.end());
    return replace_with_ssh(std::move(argv));
}

Result<NodeCommandResult> run_node_command(std::size_t node_index, std::string destination,
                                           std::vector<std::string> command) {
    util::SpawnOptions options;
    options.argv = {"ssh", target_of(destination)};
    options.argv.insert(options.argv.end(), std::make_move_iterator(command.begin()),
                        std::make_move_iterator(command.end()));
    // stdin is shared with this process, while stdout and stderr are captured so they can be
    // printed later in node order.
    options.stdin_mode = util::Stdio::Inherit;
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    auto ended = util::run(options);
    // Only a failure to run ssh itself is an error here; the remote exit code is just kept in
    // exit_status.
    if (!ended) return tl::unexpected(std::move(ended.error()));
    return NodeCommandResult{node_index, ended->status.shell_code(), std::move(ended->stdout_bytes),
                             std::move(ended->stderr_bytes)};
}

std::optional<std::future<Result<NodeCommandResult>>> spawn_node_command(std::size_t node_index,
                                                                         const models::InstanceModel& instance,
                                                                         const std::vector<std::string>& command) {
    if (!instance.ssh_destination) return std::nullopt;
    // The lambda keeps its own copies of the destination and the command, so the task never refers
    // to the caller's instance or vector.
    auto task = [node_index, destination = *instance.ssh_destination, words = command]() mutable {
        return run_node_command(node_index, std::move(destination), std::move(words));
    };
    try {
        // Uses the current runtime's spawn when there is one, otherwise a new thread through
        // std::async.
        if (auto* runtime = util::Runtime::current()) return runtime->spawn(std::move(task));
        return std::async(std::launch::async, std::move(task));
    } catch (...) {
        // No thread for this node: its outcome is a failed task, reported
        // in node order like any other.
        std::promise<Result<NodeCommandResult>> failed;
        // get() on this future rethrows, and report_node_outcomes turns that into "Task join
        // error".
        failed.set_exception(std::current_exception());
        return failed.get_future();
    }
}

Result<void> run_command_on_all_nodes(const std::vector<models::InstanceModel>& instances,
                                      const std::vector<std::string>& command, bool show) {
    const auto shown = join_words(command);
    if (show) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const auto& destination = instances[i].ssh_destination;
            if (destination) {
                fmt::print("[node-{}] ssh ubuntu@{} {}\n", i, *destination, shown);
            } else {
                fmt::print("[node-{}] (no SSH destination available)\n", i);
            }
        }
        return {};
    }

    fmt::print("Running command on {} node(s) in parallel: {}\n", instances.size(), shown);
    // The header reaches the screen while the nodes run, before any output is reported.
    std::fflush(stdout);
    std::vector<std::future<Result<NodeCommandResult>>> runs;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        auto run = spawn_node_command(i, instances[i], command);
        // A node without a destination gets no run and prints nothing in the report.
        if (run) runs.push_back(std::move(*run));
    }
    return report_node_outcomes(std::move(runs));
}

Result<void> report_node_outcomes(std::vector<std::future<Result<NodeCommandResult>>> runs) {
    // Every node ends before anything is printed, so lines of different
    // nodes never mix.
    for (auto& run : runs) run.wait();

    for (auto& run : runs) {
        // A placeholder that get() overwrites.
        Result<NodeCommandResult> outcome = fail("");
        try {
            outcome = run.get();
        } catch (...) {
            return tl::unexpected(CommandError("Task join error", {describe_exception(std::current_exception())}));
        }
        // The first failed run ends the report, so later nodes' output is not printed.
        if (!outcome) return tl::unexpected(std::move(outcome.error()));
        print_node_lines(stdout, outcome->node_index, outcome->stdout_bytes);
        // Each stream is flushed before the other is written, so a node's stdout lines show before
        // its stderr lines.
        std::fflush(stdout);
        print_node_lines(stderr, outcome->node_index, outcome->stderr_bytes);
        std::fflush(stderr);
    }
    return {};
}

std::vector<std::string> split_output_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty text gives no lines, and text ending in "\n" gives no empty last line, while "\n"
    // alone gives one empty line.
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        auto line = text.substr(start, end - start);
        // Only one "\r" is removed, so "a\r\r\n" gives "a\r".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace zelk::commands::ssh
