#include "platform_access/poll_ssh.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/run_context.hpp"
#include "test_support/temporary_folder.hpp"

namespace zelk::platform_access {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A folder put first on PATH for one test, holding a stand-in ssh that
// records its arguments and fails its first `failures` calls.
class StandInSsh {
  public:
    explicit StandInSsh(int failures, bool present = true) {
        if (present) {
            std::ofstream script(folder_.path() / "ssh");
            script << "#!/bin/sh\n"
                   << "dir=$(dirname \"$0\")\n"
                   << "echo \"$@\" >> \"$dir/calls\"\n"
                   << "n=$(wc -l < \"$dir/calls\")\n"
                   << "echo 'noise on stdout'; echo 'noise on stderr' >&2\n"
                   << "[ \"$n\" -gt " << failures << " ] || exit 255\n";
            script.close();
            fs::permissions(folder_.path() / "ssh", fs::perms::owner_all);
        }
        const char* old = std::getenv("PATH");
        old_path_ = old ? old : "";
        // Tests run one at a time on one thread: nothing reads the
        // environment while it changes.
        // Without the stand-in, the folder alone: no real ssh is found.
        const std::string path = present ? folder_.path().string() + ":" + old_path_ : folder_.path().string();
        ::setenv("PATH", path.c_str(), 1);
    }
    ~StandInSsh() { ::setenv("PATH", old_path_.c_str(), 1); }

    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(folder_.path() / "calls");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

  private:
    zelk_test::TemporaryFolder folder_{"zelk-poll-ssh-"};
    std::string old_path_;
};

// The probe's children get the run's environment, read after the stand-in
// went first on PATH, as a run would read it.
struct Polled {
    Result<void> ready;
    std::string out;
};

Polled poll_for(const std::string& destination, zelk_test::FakeTime& clock) {
    zelk_test::TestRun run({.env = context::Environment::capture().entries(), .clock = clock.clock()});
    auto ready = poll_ssh_until_ready(run.ctx, destination);
    return {std::move(ready), run.sink.text};
}

TEST(PollSshUntilReady, AnswersTheFirstProbeWithoutSleeping) {
    StandInSsh ssh(0);
    zelk_test::FakeTime clock(2s);  // time passes only when the loop sleeps
    auto [ready, out] = poll_for("10.0.0.5", clock);
    ASSERT_TRUE(ready) << ready.error().message();
    EXPECT_EQ(out, "Waiting for SSH to become available... (press Ctrl+C to cancel)\r\x1b[KSSH is ready!\n");
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(ssh.calls(),
              std::vector<std::string>{"-o ConnectTimeout=5 -o StrictHostKeyChecking=accept-new -o BatchMode=yes "
                                       "ubuntu@10.0.0.5 true"});
}

TEST(PollSshUntilReady, RedrawsItsLineUntilAProbeSucceeds) {
    StandInSsh ssh(2);
    zelk_test::FakeTime clock(2s);  // time passes only when the loop sleeps
    auto [ready, out] = poll_for("host.example", clock);
    ASSERT_TRUE(ready) << ready.error().message();
    EXPECT_EQ(out,
              "Waiting for SSH to become available... (press Ctrl+C to cancel)"
              "\r\x1b[K\u280b [00:00] Waiting for SSH on host.example..."
              "\r\x1b[K\u2819 [00:02] Waiting for SSH on host.example..."
              "\r\x1b[KSSH is ready!\n");
    EXPECT_EQ(clock.sleeps, (std::vector<Clock::duration>{2s, 2s}));
    EXPECT_EQ(ssh.calls().size(), 3u);
}

TEST(PollSshUntilReady, TimesOutAfterTwoMinutesWhenSshCannotEvenStart) {
    StandInSsh ssh(0, /*present=*/false);
    zelk_test::FakeTime clock(2s);  // time passes only when the loop sleeps
    auto [ready, out] = poll_for("h", clock);
    ASSERT_FALSE(ready);
    EXPECT_EQ(ready.error().message(), "Timeout waiting for SSH to become available (2 minutes)");
    // Cycles start at 0, 2, ..., 120 s (61 probes); the one at 122 s ends it.
    EXPECT_EQ(clock.sleeps.size(), 61u);
    EXPECT_NE(out.find("\r\x1b[K\u280b [02:00] Waiting for SSH on h..."), std::string::npos);
    EXPECT_TRUE(out.ends_with("Waiting for SSH on h...\n")) << out;
}

}  // namespace
}  // namespace zelk::platform_access
