#include "util/signal_watcher.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_support/temporary_folder.hpp"
#include "util/exit_cleanup.hpp"
#include "util/output_buffer.hpp"
#include "util/process.hpp"
#include "util/runtime.hpp"
#include "util/temporary_file.hpp"

namespace zelk::util {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ChildEnd {
    bool exited = false;
    int status = -1;
};

// Runs `setup` in a forked child whose standard output is `stdout_file`, the
// way a run does: the watch is held by the run's runtime, and the command
// blocks in a task that the runtime joins on drop. Once the child is blocked,
// the signals are sent to it; several are sent while it is stopped, so that
// they are all pending when it goes on.
ChildEnd run_blocked_child(const fs::path& stdout_file, const std::vector<int>& signals,
                           const std::function<void()>& setup) {
    int ready[2];
    if (pipe(ready) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int out = open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        close(out);
        {
            Runtime runtime;
            runtime.hold(std::make_shared<SignalWatch>());
            setup();
            (void)runtime.spawn([&] {
                const char byte = 'r';
                if (write(ready[1], &byte, 1) != 1) _exit(90);
                for (;;) pause();
            });
        }
        _exit(91);
    }
    close(ready[1]);
    char byte = 0;
    const bool child_ready = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    int wait_status = 0;
    if (child_ready && signals.size() == 1) kill(pid, signals.front());
    if (child_ready && signals.size() > 1) {
        kill(pid, SIGSTOP);
        waitpid(pid, &wait_status, WUNTRACED);
        for (int number : signals) kill(pid, number);
        kill(pid, SIGCONT);
    }
    waitpid(pid, &wait_status, 0);
    if (!child_ready || !WIFEXITED(wait_status)) return {};
    return {true, WEXITSTATUS(wait_status)};
}

TEST(SignalWatch, FirstSignalCleansUpAndEndsTheProcess) {
    struct Case {
        int signal_number;
        int status;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
        const zelk_test::TemporaryFolder dir("zelk-watch-");
        const auto out = dir.path() / "stdout";
        const auto temp = dir.path() / "kubeconfig.tmp";
        const auto kept = dir.path() / "kept.tmp";
        const auto private_dir = dir.path() / "private";
        std::ofstream(temp) << "x";
        std::ofstream(kept) << "x";
        const auto end = run_blocked_child(out, {c.signal_number}, [&] {
            // Still in the run's buffer (stdout is a file): it must come
            // out, with no terminal codes after it.
            auto* output = new OutputBuffer(STDOUT_FILENO, stdio_buffering(STDOUT_FILENO));
            (void)output->write("[{\"name\": \"a\"}");
            register_temp_file(temp.string());
            register_temp_file(kept.string());
            unregister_temp_file(kept.string());
            // A temporary directory goes with what is inside it.
            auto* directory = new TemporaryDirectory(*TemporaryDirectory::create_unique(private_dir));
            auto* inner = new TemporaryFile(*TemporaryFile::create(directory->path() / "inner.yaml"));
            (void)inner;
            fs::create_symlink(temp, directory->path() / "link");
        });
        EXPECT_TRUE(end.exited) << c.signal_number;
        EXPECT_EQ(end.status, c.status) << c.signal_number;
        EXPECT_EQ(read_file(out), "[{\"name\": \"a\"}") << c.signal_number;
        EXPECT_FALSE(fs::exists(temp)) << c.signal_number;
        EXPECT_TRUE(fs::exists(kept)) << c.signal_number;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
            << c.signal_number;  // stdout and kept.tmp
    }
}

// A pseudo-terminal; `drawn` gives what has been written to it so far.
struct Pty {
    int master = -1;
    int slave = -1;
    bool open() { return openpty(&master, &slave, nullptr, nullptr, nullptr) == 0; }
    std::string drawn() const {
        fcntl(master, F_SETFL, O_NONBLOCK);
        char bytes[64] = {};
        const auto n = read(master, bytes, sizeof bytes);
        return std::string(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ~Pty() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
};

TEST(SignalWatch, SignalPutsBackTheSavedTerminalMode) {
    Pty pty;
    ASSERT_TRUE(pty.open());
    const int slave = pty.slave;
    termios cooked{};
    ASSERT_EQ(tcgetattr(slave, &cooked), 0);
    ASSERT_TRUE(cooked.c_lflag & ECHO);
    const zelk_test::TemporaryFolder dir("zelk-watch-");
    const auto end = run_blocked_child(dir.path() / "stdout", {SIGINT}, [&] {
        // A prompt draws on standard error while standard output is a file.
        dup2(slave, STDERR_FILENO);
        save_terminal_mode(slave, cooked);
        termios raw = cooked;
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    });
    EXPECT_EQ(end.status, 130);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
    // The cursor the prompt hid is shown again on the prompt's terminal.
    EXPECT_EQ(pty.drawn(), "\x1b[?25h");
}

TEST(SignalWatch, SignalsDeliveredTogetherAreCheckedFromARandomStart) {
    struct Case {
        std::vector<int> delivered;
        unsigned start;
        int winner;
    };
    const Case cases[] = {
        {{SIGINT, SIGTERM}, 0, SIGINT},
        {{SIGINT, SIGTERM}, 1, SIGTERM},
        {{SIGINT, SIGTERM}, 2, SIGINT},
        {{SIGTERM, SIGHUP, SIGINT}, 2, SIGHUP},
        {{SIGHUP}, 0, SIGHUP},
        {{SIGTERM, SIGHUP}, 0, SIGTERM},
        {{0, SIGHUP}, 1, SIGHUP},
        {{0}, 0, 0},
        {{}, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick_signal(c.delivered, c.start), c.winner) << "start " << c.start;
    }

    // Through a real process: SIGINT and SIGTERM pending at once end it with
    // the status of one of them.
    const zelk_test::TemporaryFolder dir("zelk-watch-");
    const auto end = run_blocked_child(dir.path() / "stdout", {SIGINT, SIGTERM}, [] {});
    ASSERT_TRUE(end.exited);
    EXPECT_TRUE(end.status == 130 || end.status == 143) << end.status;
    EXPECT_EQ(read_file(dir.path() / "stdout"), "");
}

TEST(SignalWatch, RestoreSequenceGoesToAStandardOutputThatIsATerminal) {
    Pty pty;
    ASSERT_TRUE(pty.open());
    const zelk_test::TemporaryFolder dir("zelk-watch-");
    const auto end = run_blocked_child(dir.path() / "stdout", {SIGTERM}, [&] { dup2(pty.slave, STDOUT_FILENO); });
    EXPECT_EQ(end.status, 143);
    EXPECT_EQ(pty.drawn(), "\x1b[?25h\x1b[0m");
}

// Whether `pid` is gone: no such process, or one that has ended and waits
// only to be reaped by whoever inherited it.
bool has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto after_name = line.rfind(')');
    return after_name != std::string::npos && line.compare(after_name, 3, ") Z") == 0;
}

TEST(SignalWatch, SignalEndsTheChildrenStillRunningWithTheSameSignal) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        const zelk_test::TemporaryFolder dir("zelk-watch-");
        const auto pids = dir.path() / "pids";
        const auto end = run_blocked_child(dir.path() / "stdout", {number}, [&] {
            // One child that ended and was reaped, one still running; the
            // running one says which signal ended it (and ends by itself
            // after a while should none come). Its sleep is ended with
            // SIGKILL: the shell's fork of it still catches the trapped
            // signals until it puts back their default actions, and a
            // SIGTERM caught there was lost, leaving the sleep to hold the
            // test's output open for its 30 s.
            SpawnOptions options;
            options.argv = {"/bin/true"};
            (void)run(options);
            const std::string script =
                R"(for s in INT TERM HUP; do trap "echo $s > '{ended}'; kill -9 \$!; exit 0" $s; done
                                          echo $$ > '{pids}'; sleep 30 & wait)";
            options.argv = {"/bin/sh", "-c",
                            fmt::format(fmt::runtime(script), fmt::arg("ended", (dir.path() / "ended-by").string()),
                                        fmt::arg("pids", pids.string()))};
            auto* child = new Child(*spawn(options));
            (void)child;
            while (read_file(pids).empty()) usleep(10000);
        });
        EXPECT_TRUE(end.exited) << number;
        const pid_t pid = std::stoi(read_file(pids));
        for (int i = 0; i < 6000 && !has_ended(pid); ++i) usleep(10000);
        EXPECT_TRUE(has_ended(pid)) << number;
        const char* names[] = {"", "HUP", "INT", "", "", "", "", "", "", "", "", "", "", "", "", "TERM"};
        EXPECT_EQ(read_file(dir.path() / "ended-by"), std::string(names[number]) + "\n") << number;
    }
}

volatile std::sig_atomic_t previous_handler_calls = 0;
extern "C" void previous_handler(int) { previous_handler_calls = previous_handler_calls + 1; }

sighandler_t handler_of(int signal_number) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler;
}

TEST(SignalWatch, EndingWithoutSignalPrintsNothingAndPutsBackThePreviousHandlers) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction mine {};
    mine.sa_handler = previous_handler;
    sigemptyset(&mine.sa_mask);
    struct sigaction original[3];
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &mine, &original[i]);

    testing::internal::CaptureStdout();
    {
        auto first = std::make_unique<SignalWatch>();
        EXPECT_TRUE(first->active());
        {
            // An overlapping run shares the watcher.
            SignalWatch second;
            EXPECT_TRUE(second.active());
        }
        for (int s : signals) EXPECT_NE(handler_of(s), previous_handler) << s;
        first.reset();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int s : signals) EXPECT_EQ(handler_of(s), previous_handler) << s;

    previous_handler_calls = 0;
    raise(SIGINT);
    EXPECT_EQ(previous_handler_calls, 1);

    // A later run watches again.
    {
        SignalWatch again;
        EXPECT_TRUE(again.active());
        EXPECT_NE(handler_of(SIGINT), previous_handler);
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &original[i], nullptr);
}

}  // namespace
}  // namespace zelk::util
