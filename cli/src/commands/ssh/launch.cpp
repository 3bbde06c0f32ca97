#include "commands/ssh/launch.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <utility>

#include <fmt/format.h>

#include "commands/ssh/node_lines.hpp"
#include "support/expected.hpp"
#include "support/join.hpp"
#include "term/outside_text.hpp"
#include "util/descriptor_limit.hpp"
#include "util/process.hpp"
#include "util/runtime.hpp"
#include "util/shell_quote.hpp"
#include "util/temporary_file.hpp"

namespace zelk::commands::ssh {

namespace models = quorvan::models;

namespace {

constexpr const char* no_destination_message =
    "Instance does not have an SSH destination yet. It may still be provisioning.";

std::string target_of(std::string_view destination) { return fmt::format("ubuntu@{}", destination); }

// What zelk runs to reach a node: a login, or the user's command there.
std::vector<std::string> ssh_argv(const std::string& target, const std::vector<std::string>& command) {
    std::vector<std::string> argv{"ssh", target};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

// The ssh command line zelk would run, as a line that pastes into a shell as
// exactly these arguments (control characters shown escaped, never sent to
// the terminal).
util::PrintedCommand pasteable(const std::string& target, const std::vector<std::string>& command) {
    return term::visible_command_as_run(ssh_argv(target, command));
}

// The line must be on screen before this process becomes ssh.
Result<void> replace_with_ssh(context::Context& ctx, std::vector<std::string> argv) {
    ctx.out.flush();
    return tl::unexpected(make_ssh_exec_error(util::exec_replace(argv, ctx.env.entries())));
}

// Why a stream is incomplete, naming the file's directory as outside text.
std::string cut_reason(const util::SpilledOutput& stream, const Result<void>& read) {
    const auto directory = term::visible(stream.directory().native());
    if (!read) return fmt::format("cannot read back the temporary file in {}: {}", directory, read.error().message());
    const auto& cut = *stream.cut_short();
    const char* what = cut.reason == util::OutputCut::Reason::Ceiling ? "cannot write more" : "cannot write";
    return fmt::format("{} to a temporary file in {}: {}", what, directory, cut.cause);
}

// Prints one stream of a node as its lines through `write`; gives why the
// stream is incomplete, when it is.
std::optional<std::string> print_lines(std::size_t node_index, const util::SpilledOutput& stream,
                                       NodeLineWriter::Write write) {
    NodeLineWriter lines(node_index, std::move(write));
    std::size_t shown = 0;
    auto read = stream.read([&](std::string_view piece) {
        lines.add(piece);
        shown += piece.size();
    });
    lines.finish();
    if (read && !stream.cut_short()) return std::nullopt;
    return fmt::format("cut short after {} bytes: {}", shown, cut_reason(stream, read));
}

// "node-0, node-2"
std::string node_names(const std::vector<std::size_t>& nodes) {
    std::vector<std::string> names;
    names.reserve(nodes.size());
    for (auto node : nodes) names.push_back(fmt::format("node-{}", node));
    return quorvan::support::join(names, ", ");
}

std::string describe_exception(const std::exception_ptr& failure) {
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

Result<void> exec_ssh_session(context::Context& ctx, const models::InstanceModel& instance, std::size_t node_index,
                              std::size_t node_count, bool show) {
    if (!instance.ssh_destination) return fail(no_destination_message);
    const auto target = target_of(*instance.ssh_destination);
    const auto shown_target = term::visible(target);
    const bool several = node_count >= 2;
    if (show) {
        if (several) {
            ctx.out.print("[node-{}] {}\n", node_index, pasteable(target, {}));
        } else {
            ctx.out.print("{}\n", pasteable(target, {}));
        }
        return {};
    }
    if (several) {
        ctx.out.print("Connecting to {} (node {}/{})...\n", shown_target, node_index, node_count);
    } else {
        ctx.out.print("Connecting to {}...\n", shown_target);
    }
    return replace_with_ssh(ctx, ssh_argv(target, {}));
}

Result<void> exec_ssh_command(context::Context& ctx, const models::InstanceModel& instance, std::size_t node_index,
                              const std::vector<std::string>& command, bool show) {
    if (!instance.ssh_destination) return fail(no_destination_message);
    const auto target = target_of(*instance.ssh_destination);
    const auto shown = quorvan::support::join(command, " ");
    if (show) {
        ctx.out.print("[node-{}] {}\n", node_index, pasteable(target, command));
        return {};
    }
    ctx.out.print("[node-{}] Running: {}\n", node_index, shown);
    return replace_with_ssh(ctx, ssh_argv(target, command));
}

Result<NodeCommandResult> run_node_command(std::size_t node_index, std::string destination,
                                           std::vector<std::string> command, const context::Environment& env,
                                           util::OutputSpill& spill) {
    util::SpilledOutput out(spill);
    util::SpilledOutput err(spill);
    util::SpawnOptions options;
    options.environment = env.entries();
    options.argv = ssh_argv(target_of(destination), command);
    options.stdin_mode = util::Stdio::Inherit;
    options.stdout_mode = util::Stdio::Capture;
    options.stderr_mode = util::Stdio::Capture;
    options.stdout_sink = [&out](std::string_view bytes) { out.append(bytes); };
    options.stderr_sink = [&err](std::string_view bytes) { err.append(bytes); };
    ZELK_TRY_ASSIGN(auto ended, util::run(options));
    return NodeCommandResult{node_index, ended.status.shell_code(), std::move(out), std::move(err)};
}

std::vector<NodeJob> node_jobs(const std::vector<models::InstanceModel>& instances) {
    std::vector<NodeJob> jobs;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (instances[i].ssh_destination) jobs.push_back(NodeJob{i, *instances[i].ssh_destination});
    }
    return jobs;
}

std::vector<NodeOutcome> run_bounded(const std::vector<NodeJob>& jobs, std::size_t limit,
                                     const std::function<Result<NodeCommandResult>(const NodeJob&)>& run_one) {
    std::vector<NodeOutcome> outcomes;
    outcomes.reserve(jobs.size());
    for (const auto& job : jobs) outcomes.push_back(NodeOutcome{job.node_index, fail("not run")});

    // Each worker takes the next job as soon as its previous one ended, so at
    // most `limit` run at once and the jobs start in order. Every slot of
    // `outcomes` is written by exactly one worker.
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
            try {
                outcomes[i].result = run_one(jobs[i]);
            } catch (...) {
                outcomes[i].result =
                    tl::unexpected(CommandError("Task join error", {describe_exception(std::current_exception())}));
            }
        }
    };

    // The calling thread is one of the workers, so the jobs run even when no
    // further thread can be started; fewer threads only mean less at once.
    const std::size_t workers = std::min(std::max<std::size_t>(limit, 1), jobs.size());
    std::vector<std::future<void>> helpers;
    for (std::size_t w = 1; w < workers; ++w) {
        try {
            if (auto* runtime = util::Runtime::current()) {
                helpers.push_back(runtime->spawn(work));
            } else {
                helpers.push_back(std::async(std::launch::async, work));
            }
        } catch (...) {
            break;
        }
    }
    work();
    for (auto& helper : helpers) helper.wait();
    return outcomes;
}

Result<void> run_command_on_all_nodes(context::Context& ctx, const std::vector<models::InstanceModel>& instances,
                                      const std::vector<std::string>& command, bool show) {
    const auto shown = quorvan::support::join(command, " ");
    if (show) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const auto& destination = instances[i].ssh_destination;
            if (destination) {
                ctx.out.print("[node-{}] {}\n", i, pasteable(target_of(*destination), command));
            } else {
                ctx.out.print("[node-{}] (no SSH destination available)\n", i);
            }
        }
        return {};
    }

    ctx.out.print("Running command on {} node(s) in parallel: {}\n", instances.size(), shown);
    ctx.out.flush();
    util::OutputSpill spill(util::temporary_directory(ctx.env.get("TMPDIR")),
                            {.per_stream_in_memory = node_output_in_memory,
                             .all_in_memory = all_node_output_in_memory,
                             .all_on_disk = all_node_output_on_disk});
    std::vector<NodeOutcome> outcomes;
    {
        const util::RaisedDescriptorLimit raised;
        outcomes = run_bounded(node_jobs(instances), parallel_nodes(util::free_descriptors()), [&](const NodeJob& job) {
            return run_node_command(job.node_index, job.destination, command, ctx.env, spill);
        });
    }
    return report_node_outcomes(ctx, outcomes, instances.size());
}

std::size_t parallel_nodes(std::optional<std::size_t> free) {
    if (!free) return max_parallel_nodes;
    const std::size_t room = *free > descriptors_kept_free ? (*free - descriptors_kept_free) / descriptors_per_node : 0;
    // With no room at all one still starts: it fails as any node that
    // cannot start, and says why.
    return std::clamp<std::size_t>(room, 1, max_parallel_nodes);
}

Result<void> report_node_outcomes(context::Context& ctx, const std::vector<NodeOutcome>& outcomes,
                                  std::size_t node_count) {
    // Every node has ended before anything is printed, so lines of different
    // nodes never mix.
    std::size_t failed = 0;
    std::vector<std::size_t> cut;
    for (const auto& outcome : outcomes) {
        if (!outcome.result) {
            // The reason shows where the node's own errors would have.
            ++failed;
            ctx.err.print("[node-{}] Failed to execute ssh: {}\n", outcome.node_index,
                          outcome.result.error().message());
            continue;
        }
        const auto& result = *outcome.result;
        const auto out_cut =
            print_lines(result.node_index, result.stdout_output, [&](std::string_view text) { ctx.out.write(text); });
        const auto err_cut =
            print_lines(result.node_index, result.stderr_output, [&](std::string_view text) { ctx.err.write(text); });
        if (out_cut) ctx.err.print("[node-{}] Standard output {}\n", result.node_index, *out_cut);
        if (err_cut) ctx.err.print("[node-{}] Standard error {}\n", result.node_index, *err_cut);
        // A command that succeeded did not fail, even when its output was
        // cut: that is said apart, so the run still does not pass as whole.
        if (result.exit_status != 0) ++failed;
        if (out_cut || err_cut) cut.push_back(result.node_index);
    }
    return node_run_summary(failed, cut, node_count);
}

Result<void> node_run_summary(std::size_t failed, const std::vector<std::size_t>& cut, std::size_t node_count) {
    if (failed == 0 && cut.empty()) return {};
    if (cut.empty()) return fail(fmt::format("Command failed on {} of {} node(s)", failed, node_count));
    const auto cut_text = fmt::format("cut short on {} of {} node(s): {}", cut.size(), node_count, node_names(cut));
    if (failed == 0) return fail(fmt::format("Output {}", cut_text));
    return fail(fmt::format("Command failed on {} of {} node(s); output {}", failed, node_count, cut_text));
}

}  // namespace zelk::commands::ssh
