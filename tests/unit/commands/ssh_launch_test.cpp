/*
 * Tests the fan-out of ssh across nodes. NodeLineWriter turns a node's byte stream, fed in
 * arbitrary pieces, into lines prefixed with "[node-N] ", replacing ill-formed UTF-8. run_bounded
 * runs node jobs with a concurrency limit and returns outcomes in job order. report_node_outcomes
 * prints every node's output and summarises failures and cut output with node_run_summary's
 * wording. The last test runs a scripted ssh through run_node_command with an OutputSpill whose
 * ceiling cuts both nodes' output.
 */
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/ssh/launch.hpp"
#include "commands/ssh/node_lines.hpp"
#include "test_support/run_context.hpp"
#include "util/temporary_file.hpp"

namespace zelk::commands::ssh {
namespace {

namespace models = quorvan::models;
using models::InstanceStatus;

// Feeds bytes to a node-3 writer in pieces split at the given ascending offsets, then calls finish
// so that a last line with no ending is written. For example, cuts {1, 3} on "a\r\nb" give the
// pieces "a", "\r\n" and "b".
std::string written_lines(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    std::string text;
    NodeLineWriter lines(3, [&](std::string_view piece) { text.append(piece); });
    std::size_t from = 0;
    for (auto cut : cuts) {
        lines.add(bytes.substr(from, cut - from));
        from = cut;
    }
    lines.add(bytes.substr(from));
    lines.finish();
    return text;
}

// Adds cases beyond split_output_lines: a lone \r is a line of its own, and a \r before \r\n stays
// in the line. A piece that ends in \r makes the writer wait for the next byte before deciding.
TEST(SshNodeOutput, LinesSplitLikeTheNodeWroteThemWhereverThePiecesAreCut) {
    struct Case {
        std::string bytes;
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
        {"\r", {"\r"}},
        {"\r\r\n\r", {"\r", "\r"}},
        // Characters of two, three and four bytes; ill-formed sequences, one
        // U+FFFD each, also where a lead byte is followed by a line end.
        {"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\n", {"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"}},
        {"\xe2\x82"
         "A\xff\xfe\x80\n\xf0\x9d\x84",
         {"\xef\xbf\xbd"
          "A\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
          "\xef\xbf\xbd"}},
        {"\xe0\x80\xbf\xc3\r\n\xf4\x90\x80\x80",
         {"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::string expected;
        for (const auto& line : c.lines) expected += "[node-3] " + line + "\n";
        // Whole, and cut into three pieces at every pair of places.
        EXPECT_EQ(written_lines(c.bytes, {}), expected);
        // Cutting at every pair of offsets, including two cuts at the same place that leave an
        // empty piece, splits each \r\n and each multi-byte character at every point. A string of
        // n bytes gives (n+1)(n+2)/2 runs, and ASSERT stops at the first wrong one.
        for (std::size_t first = 0; first <= c.bytes.size(); ++first) {
            for (std::size_t second = first; second <= c.bytes.size(); ++second) {
                ASSERT_EQ(written_lines(c.bytes, {first, second}), expected) << first << " " << second;
            }
        }
    }
    // A line longer than any piece is written in pieces and stays one line.
    const std::string long_line(300'000, 'z');
    // The \r\n falls after the second cut, so the 300,000-byte line spans all three pieces and
    // must still come out as one line.
    EXPECT_EQ(written_lines(long_line + "\r\nend", {70'000, 200'000}), "[node-3] " + long_line + "\n[node-3] end\n");
}

TEST(SshNodeOutput, EveryNodePrintsInOrderAndFailuresAreCounted) {
    // Wraps a finished run of the given node, with its output and error output held in
    // SpilledOutput.
    auto ran = [](std::size_t node, int status, std::string out, std::string err) {
        return NodeOutcome{node, NodeCommandResult{node, status, util::SpilledOutput(std::move(out)),
                                                   util::SpilledOutput(std::move(err))}};
    };
    struct Case {
        const char* name;
        std::string out;
        std::string err;
        const char* error;  // none: success
    };
    // In the failing case, node 0's exit 1 and node 3's exit 143 count as failures, as do node 1's
    // failed start and node 4's task error, giving 4. The total of 6 is passed separately, so node
    // 5, which has no outcome, still counts in the denominator.
    const Case cases[] = {
        {"all succeed", "[node-0] a\n[node-0] b\n[node-3] late\n", "[node-0] warn\n", nullptr},
        {"non-zero statuses, a signal and nodes that could not run", "[node-0] a\n[node-2] ok\n",
         "[node-0] e\n[node-1] Failed to execute ssh: Argument list too long\n"
         "[node-4] Failed to execute ssh: Task join error\n",
         "Command failed on 4 of 6 node(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NodeOutcome> outcomes;
        if (c.error == nullptr) {
            outcomes.push_back(ran(0, 0, "a\r\nb", "warn\n"));
            outcomes.push_back(ran(3, 0, "late\n", ""));
        } else {
            outcomes.push_back(ran(0, 1, "a\n", "e\n"));
            outcomes.push_back(NodeOutcome{1, fail("Argument list too long")});
            outcomes.push_back(ran(2, 0, "ok\n", ""));
            outcomes.push_back(ran(3, 143, "", ""));
            // Only the message "Task join error" reaches the printed line, not the chain, and it
            // gets the same "Failed to execute ssh: " prefix as node 1.
            outcomes.push_back(NodeOutcome{4, tl::unexpected(CommandError("Task join error", {"worker crashed"}))});
        }
        zelk_test::TestRun run;
        auto reported = report_node_outcomes(run.ctx, outcomes, 6);
        // Every node's output is printed, whatever failed before it.
        EXPECT_EQ(run.sink.text, c.out);
        EXPECT_EQ(run.err_sink.text, c.err);
        if (c.error == nullptr) {
            EXPECT_TRUE(reported) << reported.error().message();
        } else {
            ASSERT_FALSE(reported);
            EXPECT_EQ(reported.error().message(), c.error);
        }
    }
}

// Runs 23 jobs with node indices 0, 2, ..., 44 under a limit of 4. run_one records how many jobs
// run at once and fails two of them, one by throwing.
TEST(SshNodeRuns, AtMostTheLimitRunAtOnceAndOutcomesKeepJobOrder) {
    constexpr std::size_t limit = 4;
    std::vector<NodeJob> jobs;
    for (std::size_t i = 0; i < 23; ++i) jobs.push_back(NodeJob{i * 2, "host-" + std::to_string(i)});

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    std::size_t most = 0;
    bool filled = false;
    std::vector<std::size_t> started;
    // run_one is called from the pool's threads, so every shared counter is read and written under
    // mutex.
    auto run_one = [&](const NodeJob& job) -> Result<NodeCommandResult> {
        std::unique_lock lock(mutex);
        started.push_back(job.node_index);
        most = std::max(most, ++running);
        if (running == limit) filled = true;
        changed.notify_all();
        // The first jobs hold until the limit is reached once (bounded, so a
        // broken pool cannot hang the test); later ones stay briefly so that
        // too many at once would show.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return filled; });
        lock.unlock();
        // Sleeping unlocked lets other jobs start while this one still counts as running, so a
        // pool that exceeded the limit would push most above 4.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.lock();
        --running;
        // Node index 6 is job 3 and index 8 is job 4; running is decremented before these fail, so
        // the count stays balanced.
        if (job.node_index == 6) throw std::runtime_error("worker crashed");
        if (job.node_index == 8) return fail("Argument list too long");
        return NodeCommandResult{job.node_index, 0, util::SpilledOutput(job.destination), {}};
    };

    // Checks that the peak equals the limit exactly and that every job started once. Each outcome
    // must sit at its job's position, and the thrown exception must become "Task join error" with
    // its text as the chain.
    const auto outcomes = run_bounded(jobs, limit, run_one);
    EXPECT_EQ(most, limit);
    EXPECT_EQ(started.size(), jobs.size());
    ASSERT_EQ(outcomes.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].node_index, jobs[i].node_index);
        if (jobs[i].node_index == 6) {
            ASSERT_FALSE(outcomes[i].result);
            EXPECT_EQ(outcomes[i].result.error().message(), "Task join error");
            EXPECT_EQ(outcomes[i].result.error().chain(), std::vector<std::string>{"worker crashed"});
        } else if (jobs[i].node_index == 8) {
            ASSERT_FALSE(outcomes[i].result);
            EXPECT_EQ(outcomes[i].result.error().message(), "Argument list too long");
        } else {
            ASSERT_TRUE(outcomes[i].result);
            std::string out;
            // A successful job returns its destination as output, so reading it back ties each
            // outcome to the job that produced it.
            EXPECT_TRUE(outcomes[i].result->stdout_output.read([&](std::string_view piece) { out.append(piece); }));
            EXPECT_EQ(out, jobs[i].destination);
        }
    }
    // An empty job list gives an empty outcome list.
    EXPECT_TRUE(run_bounded({}, limit, run_one).empty());
}

// Repeats the destination checks with a context. node_jobs skips instances with no destination but
// keeps one whose destination is an empty string, so the only job has index 1, its position in the
// list.
TEST(SshLaunch, ShowAndDestinationChecks) {
    models::InstanceModel without;
    const std::vector<std::string> words = {"echo", "a b"};
    zelk_test::TestRun run;
    for (bool show : {true, false}) {
        auto session = exec_ssh_session(run.ctx, without, 0, 1, show);
        ASSERT_FALSE(session);
        EXPECT_EQ(session.error().message(),
                  "Instance does not have an SSH destination yet. It may still be provisioning.");
        auto command = exec_ssh_command(run.ctx, without, 1, words, show);
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error().message(), session.error().message());
    }
    // A node without a destination is passed over: nothing runs for it.
    models::InstanceModel with;
    with.ssh_destination = "";
    const auto jobs = node_jobs({without, with, without});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].node_index, 1u);
    auto error = make_ssh_exec_error(CommandError("No such file or directory"));
    EXPECT_EQ(error.message(), "Failed to execute ssh: No such file or directory");
    EXPECT_EQ(error.chain(), std::vector<std::string>{"No such file or directory"});
}

// node_run_summary takes the failure count, the indices of cut nodes and the total. It reports
// either part alone, or both joined by "; " with the second part starting in lower case, and lists
// cut nodes by name in the order given.
TEST(SshNodeRuns, TheRunEndsByWhatFailedAndWhatWasCut) {
    struct Case {
        std::size_t failed;
        std::vector<std::size_t> cut;
        const char* error;  // none: success
    };
    const Case cases[] = {
        {0, {}, nullptr},
        {2, {}, "Command failed on 2 of 5 node(s)"},
        {0, {0, 2}, "Output cut short on 2 of 5 node(s): node-0, node-2"},
        {0, {4}, "Output cut short on 1 of 5 node(s): node-4"},
        {1, {0, 3}, "Command failed on 1 of 5 node(s); output cut short on 2 of 5 node(s): node-0, node-3"},
    };
    for (const auto& c : cases) {
        auto summary = node_run_summary(c.failed, c.cut, 5);
        if (c.error == nullptr) {
            EXPECT_TRUE(summary) << summary.error().message();
        } else {
            ASSERT_FALSE(summary) << c.error;
            EXPECT_EQ(summary.error().message(), c.error);
        }
    }
}

// Prints endless lines naming its target up to $size bytes, then leaves a
// mark that it got to its end; the node "ubuntu@n1" then fails.
constexpr const char* printing_ssh = R"(#!/bin/sh
set -e
yes "output of $1" | head -c 2700000
: > "$(dirname "$0")/finished-$1"
case "$1" in *n1) exit 3;; esac
)";

// Two nodes each print 2,700,000 bytes while the spill allows 100,000 bytes in total. Both outputs
// are cut, n1 also exits with 3, and both scripts must still reach their finished mark.
TEST(SshNodeRuns, NodesPrintingPastTheCeilingAreCutAndStillRunToTheirEnd) {
    auto made = util::TemporaryDirectory::create_unique(std::filesystem::temp_directory_path() / "zelk-fan-out-");
    ASSERT_TRUE(made) << made.error().message();
    const auto& dir = made->path();
    const auto bin = dir / "bin";
    std::filesystem::create_directory(bin);
    std::ofstream(bin / "ssh") << printing_ssh;
    // owner_all gives the owner read, write and execute permission, which is enough to run the
    // script.
    std::filesystem::permissions(bin / "ssh", std::filesystem::perms::owner_all);
    // The child is looked up on this process's own search path.
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin.native() + ":" + saved_path).c_str(), 1);

    // Nothing in memory: every byte kept is in the file.
    constexpr std::uint64_t ceiling = 100'000;
    // The ceiling is shared by both nodes' output, so how it is split between them depends on
    // timing; the test reads each node's share from its message.
    util::OutputSpill spill(dir, {.all_on_disk = ceiling});
    // The children get the same PATH, so run_node_command finds the scripted ssh; the destination
    // reaches the script as "ubuntu@" plus the job's name.
    const context::Environment env({"PATH=" + bin.native() + ":" + saved_path});
    // A limit of 2 lets both nodes run at once and compete for the shared ceiling.
    const auto outcomes = run_bounded({{0, "n0"}, {1, "n1"}}, 2, [&](const NodeJob& job) {
        return run_node_command(job.node_index, job.destination, {"print"}, env, spill);
    });
    zelk_test::TestRun run;
    auto reported = report_node_outcomes(run.ctx, outcomes, 2);
    ::setenv("PATH", saved_path.c_str(), 1);

    ASSERT_FALSE(reported);
    EXPECT_EQ(reported.error().message(),
              "Command failed on 1 of 2 node(s); output cut short on 2 of 2 node(s): node-0, node-1");
    // Each node keeps what it got of the file, and together they got all
    // of it.
    const std::regex cut_line(R"(\[node-(\d)\] Standard output cut short after (\d+) bytes: cannot write more to )"
                              R"(a temporary file in (.*): the run's output reached the limit of 100000 bytes\n)");
    std::string expected_out;
    std::string expected_err;
    std::uint64_t kept = 0;
    auto err = run.err_sink.text;
    for (std::size_t node = 0; node < 2; ++node) {
        SCOPED_TRACE(node);
        std::smatch line;
        // regex_search takes the first cut message left in err, and err then moves past it, so
        // node 0's message must come before node 1's.
        ASSERT_TRUE(std::regex_search(err, line, cut_line)) << err;
        // The kept byte counts are summed and must equal the ceiling exactly, so no allowed byte
        // is lost between the two nodes.
        const auto shown = std::stoull(line[2]);
        kept += shown;
        EXPECT_EQ(line[3], dir.native());
        expected_err += line.str();
        err = line.suffix();
        // The node wrote to its end although most of it was dropped.
        EXPECT_TRUE(std::filesystem::exists(bin / ("finished-ubuntu@n" + std::to_string(node))));

        // Rebuilds what the node printed up to the cut by repeating its line and truncating to the
        // kept count. A NodeLineWriter then yields the expected prefixed lines, and finish writes
        // a cut last line as well.
        std::string printed;
        const std::string text = "output of ubuntu@n" + std::to_string(node) + "\n";
        while (printed.size() < shown) printed += text;
        printed.resize(shown);
        NodeLineWriter lines(node, [&](std::string_view piece) { expected_out += piece; });
        lines.add(printed);
        lines.finish();
    }
    EXPECT_EQ(kept, ceiling);
    // err_sink must hold only the two cut messages, and sink exactly the rebuilt lines of node 0
    // followed by node 1.
    EXPECT_EQ(run.err_sink.text, expected_err);
    EXPECT_EQ(run.sink.text, expected_out);
}

}  // namespace
}  // namespace zelk::commands::ssh
