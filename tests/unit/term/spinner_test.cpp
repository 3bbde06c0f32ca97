/*
 * Checks the spinner on a pseudo-terminal and on a pipe, the frame sequence, and the screen
 * helpers for wrapped rows and single-line text. drain and read_until collect output with 100 ms
 * polls. drain stops at the first quiet poll, and read_until stops once a wanted sequence appears
 * or a minute passes, so tests wait for output instead of sleeping.
 */
#include "term/spinner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>

#include <chrono>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "term/colour.hpp"
#include "term/screen.hpp"

namespace zelk::term {
namespace {

// Reads until 100 ms pass with nothing to read, or read reports end or error. It suits output
// whose writer has already stopped.
std::string drain(int fd) {
    std::string out;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) return out;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// What reaches `fd` until `needle` has (or a minute has passed).
std::string read_until(int fd, std::string_view needle) {
    std::string out;
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (out.find(needle) == std::string::npos && std::chrono::steady_clock::now() < given_up) {
        pollfd p{fd, POLLIN, 0};
        // A quiet poll keeps waiting until the deadline instead of returning early.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

TEST(SpinnerFrame, CyclesThroughTenFrames) {
    // Frames repeat every ten indices, so 10 draws frame 0 again and 13 draws the same frame as 3.
    EXPECT_EQ(spinner_frame(0), "⠋");
    EXPECT_EQ(spinner_frame(9), "⠏");
    EXPECT_EQ(spinner_frame(10), "⠋");
    EXPECT_EQ(spinner_frame(13), "⠸");
}

TEST(Spinner, TicksOnATerminalAndClearsOnFinish) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::string out;
    {
        // A 5 ms tick lets the second frame arrive quickly.
        Spinner spinner("Working", slave, std::chrono::milliseconds(5));
        // Finished once the second frame is drawn, however late the ticker runs.
        out = read_until(master, "\r\x1b[2K⠙ Working");
        spinner.finish();
        spinner.finish();  // a second finish adds nothing
    }
    // The last thing written after finish clears the line and shows the cursor.
    const std::string tail = std::string(clear_line) + std::string(show_cursor);
    out += read_until(master, tail);
    out += drain(master);
    // rfind at 0 checks that the output begins by hiding the cursor and drawing frame 0 at the
    // line start.
    EXPECT_EQ(out.rfind(std::string(hide_cursor) + "\r\x1b[2K⠋ Working", 0), 0u) << out;
    EXPECT_NE(out.find("\r\x1b[2K⠙ Working"), std::string::npos);
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    close(master);
    close(slave);
}

TEST(Spinner, WritesTheMessageOnceWhenNotATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // On a pipe nothing animates: despite 20 ms of 1 ms ticks, the message appears once,
        // followed by a newline.
        Spinner spinner("Working", fds[1], std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Closing the write end lets drain see end of file.
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), "Working\n");
    close(fds[0]);
}

TEST(Screen, RowsOfAWrappedLine) {
    struct Case {
        std::size_t width, columns, rows;
    };
    // Rows are the width divided by the columns, rounded up, with at least 1. So 161 in 80 gives
    // 3, width 0 gives 1, and zero columns gives 1.
    const Case cases[] = {{0, 80, 1}, {1, 80, 1}, {80, 80, 1}, {81, 80, 2}, {160, 80, 2}, {161, 80, 3}, {5, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(rows_for_width(c.width, c.columns), c.rows) << c.width << " in " << c.columns;
    }
    // Newline, carriage return and tab each become one space, so "\r\t" gives two.
    EXPECT_EQ(single_line("a\nb\r\tc"), "a b  c");
}

}  // namespace
}  // namespace zelk::term
