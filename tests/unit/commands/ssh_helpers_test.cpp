/*
 * Tests the ssh command's helpers one at a time. They cover splitting node output into lines,
 * reporting per-node outcomes gathered from futures, choosing which instances the picker shows and
 * how its items read, and the checks made before ssh is launched. The futures are ready before
 * report_node_outcomes sees them, so no threads run. Its prints go straight to the process's
 * standard output and error, which the test captures.
 */
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ssh_launch.hpp"
#include "commands/ssh_picker.hpp"

namespace zelk::commands::ssh {
namespace {

namespace models = quorvan::models;
using models::InstanceStatus;

// Only \n ends a line, and a \r just before it is dropped with it. Any other \r stays in the text,
// and a last line with no ending is still returned.
TEST(SshNodeOutput, LinesSplitLikeTheNodeWroteThem) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\n", {"a"}},
        {"\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"x\ry\n\n", {"x\ry", ""}},
        {"last\r", {"last\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_output_lines(c.text), c.lines);
    }
}

// Returns a future that already holds the given result, as a finished node run would.
std::future<Result<NodeCommandResult>> ended(Result<NodeCommandResult> outcome) {
    std::promise<Result<NodeCommandResult>> promise;
    promise.set_value(std::move(outcome));
    return promise.get_future();
}

// Returns a future whose get rethrows a runtime_error, as a run whose task threw would.
std::future<Result<NodeCommandResult>> crashed(const char* what) {
    std::promise<Result<NodeCommandResult>> promise;
    promise.set_exception(std::make_exception_ptr(std::runtime_error(what)));
    return promise.get_future();
}

// Node 0 comes first, then the failing run in the failing cases, then node 3; the printing must
// stop at the first failure.
TEST(SshNodeOutput, OutcomesPrintInNodeOrderUntilTheFirstFailure) {
    struct Case {
        const char* name;
        const char* error;
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        {"failed run", "Argument list too long", {}},
        {"failed task", "Task join error", {"worker crashed"}},
        {"none fails", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::future<Result<NodeCommandResult>>> runs;
        // The fields are node, exit status, output and error output. Node 0 exits with 1, yet the
        // case with no failing run still succeeds, so a non-zero status alone does not fail this
        // report.
        runs.push_back(ended(NodeCommandResult{0, 1, "a\r\nb", "warn\n"}));
        const std::string name = c.name;
        if (name == "failed run") runs.push_back(ended(fail("Argument list too long")));
        // A thrown exception surfaces as "Task join error", with the exception's text as its
        // chain.
        if (name == "failed task") runs.push_back(crashed("worker crashed"));
        runs.push_back(ended(NodeCommandResult{3, 0, "late\n", "late error\n"}));

        // Capture is needed because this report_node_outcomes writes to the process streams, not
        // to a sink.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto reported = report_node_outcomes(std::move(runs));
        const auto out = testing::internal::GetCapturedStdout();
        const auto err = testing::internal::GetCapturedStderr();
        if (c.error == nullptr) {
            ASSERT_TRUE(reported) << reported.error().message();
            EXPECT_EQ(out, "[node-0] a\n[node-0] b\n[node-3] late\n");
            EXPECT_EQ(err, "[node-0] warn\n[node-3] late error\n");
            continue;
        }
        ASSERT_FALSE(reported);
        EXPECT_EQ(reported.error().message(), c.error);
        EXPECT_EQ(reported.error().chain(), c.chain);
        // What came before the failure is printed, nothing after it.
        EXPECT_EQ(out, "[node-0] a\n[node-0] b\n");
        EXPECT_EQ(err, "[node-0] warn\n");
    }
}

// Builds a picker candidate in project "proj". When running is set, the status is forced to
// StatusRunning; otherwise the given status, stopped by default, is used.
SshCandidate candidate(std::string name, std::string created_at, bool running,
                       InstanceStatus status = InstanceStatus::StatusStopped) {
    models::InstanceModel instance;
    instance.name = std::move(name);
    instance.created_at = std::move(created_at);
    instance.created_by = "user_ada";
    instance.instance_type = "it_gpu";
    instance.status = running ? InstanceStatus::StatusRunning : status;
    return SshCandidate{std::move(instance), "proj", running};
}

// Only candidates that are not running and were created strictly before the cutoff count as old.
// Index 0 equals the cutoff, index 2 is running, and index 3's time cannot be parsed. Index 4 is
// one second before the cutoff written with a +02:00 offset, and index 5 is a fraction of a second
// before it.
TEST(SshPicker, OldUnavailableIsStrictlyBeforeTheCutoff) {
    const auto cutoff = *output::parse_rfc3339("2024-05-01T10:00:00Z");
    const std::vector<SshCandidate> candidates = {
        candidate("at-cutoff", "2024-05-01T10:00:00Z", false),
        candidate("second-before", "2024-05-01T09:59:59Z", false),
        candidate("running-old", "2020-01-01T00:00:00Z", true),
        candidate("unparsable", "long ago", false),
        candidate("offset-before", "2024-05-01T11:59:59+02:00", false),
        candidate("fraction-before", "2024-05-01T09:59:59.999Z", false),
    };
    const auto old = collect_old_unavailable_indices(candidates, cutoff);
    EXPECT_EQ(old, (std::vector<std::size_t>{1, 4, 5}));
    // Without the show-all flag the old indices are hidden; with it, all six are visible in their
    // original order.
    EXPECT_EQ(collect_visible_indices(6, false, old), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(collect_visible_indices(6, true, old), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

// Error and terminated statuses are dropped and recorded in the set. Preempted is kept but marked
// not running, and the kept entry carries its project. Names come out in the set's order, which
// puts terminated before error.
TEST(SshPicker, ClassifyDropsTerminatedAndFailed) {
    std::set<InstanceStatus> dropped;
    auto entry = [](InstanceStatus status) {
        api::ProjectInstance e;
        e.instance.status = status;
        e.project = "proj_a";
        return e;
    };
    EXPECT_FALSE(classify_ssh_candidate(entry(InstanceStatus::StatusError), dropped));
    EXPECT_FALSE(classify_ssh_candidate(entry(InstanceStatus::StatusTerminated), dropped));
    auto kept = classify_ssh_candidate(entry(InstanceStatus::StatusPreempted), dropped);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->running);
    EXPECT_EQ(kept->project_fid, "proj_a");
    EXPECT_TRUE(classify_ssh_candidate(entry(InstanceStatus::StatusRunning), dropped)->running);
    EXPECT_EQ(format_status_names(dropped), (std::vector<std::string>{"StatusTerminated", "StatusError"}));
}

TEST(SshPicker, ItemTexts) {
    api::InstanceTypeMap types;
    models::InstanceTypeModel gpu;
    gpu.fid = "it_gpu";
    gpu.num_gpus = 8;
    gpu.gpu_type = "H100";
    types.emplace("it_gpu", gpu);
    models::InstanceTypeModel cpu;
    cpu.fid = "it_cpu";
    types.emplace("it_cpu", cpu);
    // now is 2 days and 2 hours after the running candidate's creation time, which gives "2d 2h
    // ago".
    const auto now = std::chrono::sys_days{std::chrono::year{2024} / 5 / 3} + std::chrono::hours{12};

    auto running = candidate("a", "2024-05-01T10:00:00Z", true);
    running.instance.region = "us-east";
    // The GPU type shows its count and model, and the region appears because it is set.
    EXPECT_EQ(format_ssh_instance_item(running, types, now),
              "a | it_gpu | 8x H100 | us-east | StatusRunning | user_ada | 2d 2h ago");
    auto stopped = candidate("b", "not a time", false);
    stopped.instance.instance_type = "it_cpu";
    // An unavailable item is wrapped in red ANSI codes and ends with [unavailable]; an unparsable
    // creation time reads "unknown age".
    EXPECT_EQ(format_ssh_instance_item(stopped, types, now),
              "\x1b[31mb | it_cpu | unknown | StatusStopped | user_ada | unknown age [unavailable]\x1b[0m");
    stopped.instance.instance_type = "it_unknown";
    // A type missing from the map prints the same as the type with no GPU fields set.
    EXPECT_EQ(format_ssh_instance_item(stopped, types, now),
              "\x1b[31mb | it_unknown | unknown | StatusStopped | user_ada | unknown age [unavailable]\x1b[0m");
}

// With no ssh destination, both launchers fail with the same message whether show is set or not,
// and spawn_node_command returns nothing. make_ssh_exec_error prefixes the cause's message and
// keeps that message as its chain.
TEST(SshLaunch, ShowAndDestinationChecks) {
    models::InstanceModel without;
    const std::vector<std::string> words = {"echo", "a b"};
    for (bool show : {true, false}) {
        auto session = exec_ssh_session(without, 0, 1, show);
        ASSERT_FALSE(session);
        EXPECT_EQ(session.error().message(),
                  "Instance does not have an SSH destination yet. It may still be provisioning.");
        auto command = exec_ssh_command(without, 1, words, show);
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error().message(), session.error().message());
    }
    EXPECT_FALSE(spawn_node_command(0, without, words).has_value());
    auto error = make_ssh_exec_error(CommandError("No such file or directory"));
    EXPECT_EQ(error.message(), "Failed to execute ssh: No such file or directory");
    EXPECT_EQ(error.chain(), std::vector<std::string>{"No such file or directory"});
}

}  // namespace
}  // namespace zelk::commands::ssh
