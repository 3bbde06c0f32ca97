#pragma once
// Runs a piece of code in a child process whose controlling terminal is a
// fresh pseudo-terminal, so prompts meet a real terminal: raw mode, echo,
// and Ctrl+C turned into SIGINT by the terminal driver. The test drives the
// master side and reads back what the child drew and what it reported.

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zelk::term::testing {

class PtyChild {
  public:
    // `body` runs in the child with standard input, output and error on the
    // terminal; what it returns reaches `result()`.
    explicit PtyChild(const std::function<std::string()>& body, unsigned short rows = 24, unsigned short columns = 80) {
        int report[2];
        if (pipe(report) != 0) throw std::runtime_error("pipe");
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0) throw std::runtime_error("forkpty");
        if (pid_ == 0) {
            close(report[0]);
            const std::string result = body();
            const ssize_t ignored = write(report[1], result.data(), result.size());
            (void)ignored;
            _exit(0);
        }
        close(report[1]);
        report_ = report[0];
        slave_name_ = ptsname(master_);
    }

    ~PtyChild() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        close(report_);
    }

    // Waits until the drawn output, from `from` on, holds `needle`; gives the
    // position after it.
    std::size_t expect(std::string_view needle, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const auto at = output_.find(needle, from);
            if (at != std::string::npos) return at + needle.size();
            if (std::chrono::steady_clock::now() > deadline || pump(100) < 0) {
                ADD_FAILURE() << "never drawn: " << testing_escape(needle) << "\noutput: " << testing_escape(output_);
                return output_.size();
            }
        }
    }

    void send(std::string_view keys) {
        const ssize_t written = write(master_, keys.data(), keys.size());
        ASSERT_EQ(written, static_cast<ssize_t>(keys.size()));
    }

    // Reads the child's report to its end, drains the terminal and waits for
    // the child; gives its wait status. A child that does not end within a
    // minute is killed and the test fails.
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            pollfd p{report_, POLLIN, 0};
            const int ready = poll(&p, 1, 50);
            if (ready > 0) {
                char buffer[256];
                const ssize_t n = read(report_, buffer, sizeof buffer);
                if (n <= 0) break;
                result_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            pump(0);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the child never ended; output: " << testing_escape(output_);
                kill(pid_, SIGKILL);
                break;
            }
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        while (pump(50) > 0) {
        }
        return status;
    }

    // Closes the master side, as when the terminal window goes away.
    void hang_up() {
        close(master_);
        master_ = -1;
    }

    const std::string& output() const { return output_; }
    const std::string& result() const { return result_; }

    // The terminal's current mode, read through the slave side.
    termios mode() const {
        termios t{};
        const int fd = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            tcgetattr(fd, &t);
            close(fd);
        }
        return t;
    }

    static std::string testing_escape(std::string_view text) {
        std::string out;
        for (char c : text) {
            if (c == '\x1b') {
                out += "\\e";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n\n";
            } else {
                out += c;
            }
        }
        return out;
    }

  private:
    // Appends what the terminal has within `timeout_ms`: 1 when something
    // came, 0 when nothing did, -1 when nothing more can come.
    int pump(int timeout_ms) {
        if (master_ < 0) return -1;
        pollfd p{master_, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready == 0) return 0;
        if (ready < 0) return -1;
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return -1;
        output_.append(buffer, static_cast<std::size_t>(n));
        return 1;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
    bool waited_ = false;
    std::string slave_name_;
    std::string output_;
    std::string result_;
};

// Whether the terminal is back in its ordinary line mode.
inline bool is_cooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG); }

}  // namespace zelk::term::testing
