#include "util/process.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support/temporary_folder.hpp"
#include "util/output_buffer.hpp"
#include "util/runtime.hpp"

namespace zelk::util {
namespace {

using namespace std::chrono_literals;

SpawnOptions shell(const std::string& script) {
    SpawnOptions options;
    options.argv = {"/bin/sh", "-c", script};
    options.stdout_mode = Stdio::Capture;
    options.stderr_mode = Stdio::Capture;
    return options;
}

TEST(Process, CapturesBothStreamsAndTheExitStatus) {
    struct Case {
        const char* script;
        std::string out;
        std::string err;
        std::optional<int> code;
        int signal;
    };
    const Case cases[] = {
        {"printf 'a\\nb'; printf 'e' >&2", "a\nb", "e", 0, 0},
        {"printf 'x'; exit 3", "x", "", 3, 0},
        {"kill -TERM $$", "", "", std::nullopt, SIGTERM},
        {"printf '\\377\\000z'", std::string("\xff\0z", 3), "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto result = run(shell(c.script));
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(result->stdout_bytes, c.out);
        EXPECT_EQ(result->stderr_bytes, c.err);
        EXPECT_EQ(result->status.code, c.code);
        EXPECT_EQ(result->status.signal, c.signal);
    }
}

TEST(Process, LargeOutputOnBothStreamsDoesNotStall) {
    // Far beyond a pipe's buffer on each stream, written at the same time.
    auto result = run(shell("head -c 400000 /dev/zero >&2 & head -c 400000 /dev/zero; wait"));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->stdout_bytes.size(), 400000u);
    EXPECT_EQ(result->stderr_bytes.size(), 400000u);
}

TEST(Process, CaptureLimitEndsAnEndlessChild) {
    // Without the limit this would never end; with it the child is killed
    // and the output stops at the limit.
    auto options = shell("yes");
    options.capture_limit = 100000;
    auto output = run(options);
    ASSERT_TRUE(output.has_value()) << output.error().message();
    EXPECT_TRUE(output->capture_exceeded);
    EXPECT_EQ(output->stdout_bytes.size(), 100000u);
    EXPECT_EQ(output->status.signal, SIGKILL);

    options = shell("printf 12345; printf abc >&2");
    options.capture_limit = 5;
    output = run(options);
    ASSERT_TRUE(output.has_value());
    EXPECT_FALSE(output->capture_exceeded);
    EXPECT_EQ(output->stdout_bytes, "12345");
    EXPECT_TRUE(output->status.success());
}

TEST(Process, ChildSeesExactlyTheGivenEnvironment) {
    auto options = shell("env");
    options.environment = with_variable({"ONLY=1", "KEEP=x"}, "ONLY", "2");
    auto result = run(options);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_NE(result->stdout_bytes.find("ONLY=2\n"), std::string::npos);
    EXPECT_EQ(result->stdout_bytes.find("ONLY=1"), std::string::npos);
    EXPECT_NE(result->stdout_bytes.find("KEEP=x\n"), std::string::npos);
    EXPECT_EQ(result->stdout_bytes.find("HOME="), std::string::npos);
}

TEST(Process, ChildStartsWithDefaultSignalsEvenWhenTheParentIgnoresSigpipe) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);
    sigset_t blocked;
    sigset_t previous_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask);

    auto result = run(shell("grep -E '^Sig(Ign|Blk)' /proc/self/status"));

    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_TRUE(result) << result.error().message();
    auto mask_of = [&](const std::string& field) -> unsigned long long {
        auto at = result->stdout_bytes.find(field + ":\t");
        if (at == std::string::npos) return ~0ull;
        return std::stoull(result->stdout_bytes.substr(at + field.size() + 2, 16), nullptr, 16);
    };
    const unsigned long long pipe_bit = 1ull << (SIGPIPE - 1);
    const unsigned long long usr1_bit = 1ull << (SIGUSR1 - 1);
    EXPECT_EQ(mask_of("SigIgn") & pipe_bit, 0u) << result->stdout_bytes;
    EXPECT_EQ(mask_of("SigBlk") & usr1_bit, 0u) << result->stdout_bytes;
}

TEST(Process, MissingProgramFailsWithTheSystemText) {
    SpawnOptions options;
    options.argv = {"zelk-no-such-program-anywhere"};
    auto result = run(options);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), std::strerror(ENOENT));
}

// The message of a failed exec_replace, made in a child so that a
// replacement that did happen leaves this test running.
std::string replacement_failure(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const auto error = exec_replace(argv, environment);
        (void)!::write(fds[1], error.message().data(), error.message().size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char piece[256];
    for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) > 0;) message.append(piece, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return message;
}

TEST(Process, AStringHoldingANulStartsNothing) {
    // Each program, cut at its NUL, would leave the mark.
    const zelk_test::TemporaryFolder folder("zelk-nul-");
    const std::string mark = (folder.path() / "mark").string();
    const std::string touch = "touch " + mark;
    const std::vector<std::string> plain_environment{"PATH=/usr/bin:/bin"};
    struct Case {
        const char* label;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
        std::string message;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"program",
         {"/usr/bin/touch\0-x"s, mark},
         plain_environment,
         "Refused to start /usr/bin/touch\\x00-x: its program name holds a NUL byte and would reach the program cut "
         "short there"},
        {"argument",
         {"/bin/sh", "-c", touch + "\0; exit 1"s},
         plain_environment,
         "Refused to start /bin/sh: its argument 2 holds a NUL byte and would reach the program cut short there"},
        {"environment",
         {"/bin/sh", "-c", touch},
         {"PATH=/usr/bin:/bin", "TOKEN=se\0cret"s},
         "Refused to start /bin/sh: the environment variable TOKEN holds a NUL byte and would reach the program cut "
         "short there"},
        {"environment name",
         {"/bin/sh", "-c", touch},
         {"PATH=/usr/bin:/bin", "TO\0KEN=secret"s},
         "Refused to start /bin/sh: the environment variable TO\\x00KEN holds a NUL byte and would reach the "
         "program cut short there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SpawnOptions options;
        options.argv = c.argv;
        options.environment = c.environment;
        auto started = run(options);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().message(), c.message);
        EXPECT_EQ(replacement_failure(c.argv, c.environment), c.message);
        EXPECT_NE(::access(mark.c_str(), F_OK), 0) << "a program was started";
    }
}

TEST(Process, DeadlineGivesUpAndTheTimeoutKills) {
    // The child leaves a mark once it has printed, so the kill below never
    // comes before the print however slowly the child is scheduled.
    const zelk_test::TemporaryFolder folder("zelk-deadline-");
    const auto mark = folder.path() / "printed";
    auto child = spawn(shell("printf early; : > '" + mark.string() + "'; exec sleep 300"));
    ASSERT_TRUE(child) << child.error().message();
    const auto given_up = std::chrono::steady_clock::now() + 120s;
    while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < given_up)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(mark));
    auto early = child->wait_until(std::chrono::steady_clock::now() + 200ms);
    ASSERT_TRUE(early) << early.error().message();
    EXPECT_FALSE(early->has_value());
    child->kill(SIGKILL);
    auto ended = child->wait();
    ASSERT_TRUE(ended) << ended.error().message();
    EXPECT_EQ(ended->status.signal, SIGKILL);
    EXPECT_EQ(ended->stdout_bytes, "early");

    auto start = std::chrono::steady_clock::now();
    auto timed = run_with_timeout(shell("exec sleep 300"), 100ms);
    ASSERT_FALSE(timed);
    EXPECT_EQ(timed.error().message(), "timed out after 100 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 120s);
}

TEST(Process, ParallelRunsOnTheRuntimeEachSeeTheEndOfTheirOwnOutput) {
    Runtime runtime;
    std::vector<std::future<Result<ProcessOutput>>> runs;
    for (int i = 0; i < 8; ++i) runs.push_back(run_async(shell("sleep 0.2; echo " + std::to_string(i))));
    for (int i = 0; i < 8; ++i) {
        auto result = runs[static_cast<std::size_t>(i)].get();
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(result->stdout_bytes, std::to_string(i) + "\n");
    }
    SpawnOptions missing;
    missing.argv = {"zelk-no-such-program-anywhere"};
    auto failed = run_async(missing).get();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), std::strerror(ENOENT));
}

TEST(Process, NoChildSeesZelksOwnSettings) {
    // Given explicitly (twice over), and in the snapshot of this process's
    // environment. The address may carry a user name and password.
    ::setenv(api_key_variable, "sk-secret", 1);
    ::setenv(api_url_variable, "https://user:pw-secret@api.example", 1);
    for (bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "given");
        auto options = shell("env");
        if (!snapshot)
            options.environment = std::vector<std::string>{
                "QUORVAN_API_KEY=sk-secret", "QUORVAN_API_URL=https://user:pw-secret@api.example", "KEEP=x",
                "QUORVAN_API_URL=again-secret", "QUORVAN_API_URL_EXTRA=kept"};
        auto result = run(options);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(result->stdout_bytes.find("secret"), std::string::npos) << result->stdout_bytes;
        EXPECT_NE(result->stdout_bytes.find(snapshot ? "PATH=" : "KEEP=x\n"), std::string::npos);
        if (!snapshot) {
            EXPECT_NE(result->stdout_bytes.find("QUORVAN_API_URL_EXTRA=kept\n"), std::string::npos);
        }
    }
    ::unsetenv(api_key_variable);
    ::unsetenv(api_url_variable);
}

TEST(Process, OnlyTheStandardStreamsReachTheChild) {
    int inherited[2];
    ASSERT_EQ(::pipe(inherited), 0);  // deliberately without close-on-exec
    const auto probe = "[ -e /proc/$$/fd/" + std::to_string(inherited[1]) + " ] && echo open || echo closed";
    auto result = run(shell(probe));
    ::close(inherited[0]);
    ::close(inherited[1]);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->stdout_bytes, "closed\n");
}

TEST(Process, FailedReplacementReportsAndPutsSignalsBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);

    int inherited[2];
    ASSERT_EQ(::pipe(inherited), 0);

    auto error = exec_replace({"zelk-no-such-program-anywhere", "x"});

    // Descriptors marked to close for the new program are as they were.
    EXPECT_EQ(::fcntl(inherited[0], F_GETFD) & FD_CLOEXEC, 0);
    ::close(inherited[0]);
    ::close(inherited[1]);

    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(error.message(), std::strerror(ENOENT));
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST(Process, ReplacementSendsWhatTheOutputBuffersHoldFirst) {
    // Standard output over a pipe sends a block at a time, as stdio would, so
    // these bytes without a line end are held only in the run's buffer when
    // the process is about to become another program. A child does it, so
    // that this test's own standard output stays where it is; it ends with
    // _exit, which leaves the buffer's destructor (a flush of its own)
    // unrun: what reaches the pipe is what the replacement sent.
    const std::string held = "Connecting to gpu-run...";
    enum ChildStatus { Sent = 0, NotBlockBuffered = 2, NotHeld = 3 };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Nothing of this process's own stdio is left for the child to flush.
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        if (stdio_buffering(STDOUT_FILENO) != Buffering::Blocks) ::_exit(NotBlockBuffered);
        OutputBuffer out(STDOUT_FILENO, stdio_buffering(STDOUT_FILENO));
        (void)out.write(held);
        pollfd sent{fds[0], POLLIN, 0};
        if (::poll(&sent, 1, 0) != 0) ::_exit(NotHeld);
        (void)exec_replace({"zelk-no-such-program-anywhere"});
        ::_exit(Sent);
    }
    ::close(fds[1]);
    std::string arrived;
    char piece[256];
    for (ssize_t n; (n = ::read(fds[0], piece, sizeof piece)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0) << std::strerror(errno);
        arrived.append(piece, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), Sent);
    EXPECT_EQ(arrived, held);
}

}  // namespace
}  // namespace zelk::util
