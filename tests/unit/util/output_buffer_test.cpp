#include "util/output_buffer.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zelk::util {
namespace {

// A descriptor to write to and the other end to read back what reached it.
struct Channel {
    int write_end = -1;
    int read_end = -1;
    ~Channel() {
        if (write_end >= 0) close(write_end);
        if (read_end >= 0) close(read_end);
    }
};

std::unique_ptr<Channel> open_pipe() {
    auto channel = std::make_unique<Channel>();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    channel->read_end = fds[0];
    channel->write_end = fds[1];
    return channel;
}

// A terminal in raw mode, so the bytes come out as they went in.
std::unique_ptr<Channel> open_raw_pty() {
    auto channel = std::make_unique<Channel>();
    if (openpty(&channel->read_end, &channel->write_end, nullptr, nullptr, nullptr) != 0) return nullptr;
    termios raw{};
    tcgetattr(channel->write_end, &raw);
    cfmakeraw(&raw);
    tcsetattr(channel->write_end, TCSANOW, &raw);
    return channel;
}

// Reads what has reached `fd`: until `expected` bytes are there (a terminal
// hands them on a moment later), then whatever else comes within a moment.
std::string arrived(int fd, std::size_t expected) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const bool waiting = bytes.size() < expected && std::chrono::steady_clock::now() < deadline;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, waiting ? 100 : 20) <= 0) {
            if (waiting) continue;
            return bytes;
        }
        char piece[8192];
        const ssize_t n = read(fd, piece, sizeof piece);
        if (n <= 0) return bytes;
        bytes.append(piece, static_cast<std::size_t>(n));
    }
}

enum class Act { Write, Flush, FlushAll, Drop };

struct Step {
    Act act;
    std::string text;     // written, for Write
    std::string arrives;  // what reaches the other end by this step's doing
};

// A text of `size` bytes without a line end.
std::string filler(std::size_t size) { return std::string(size, 'x'); }

TEST(OutputBuffer, SendsTheBytesWhenStdioWould) {
    struct Case {
        const char* name;
        bool terminal;
        std::optional<Buffering> buffering;  // none: what stdio picks for it
        // Steps that need the block's size get it here.
        std::vector<Step> (*steps)(std::size_t block);
    };
    const Case cases[] = {
        {"a pipe holds a block", false, std::nullopt,
         [](std::size_t block) {
             return std::vector<Step>{
                 {Act::Write, "Fetching bids...\n", ""},
                 {Act::Write, filler(block - 18), ""},
                 // The byte that fills the block sends it whole.
                 {Act::Write, "y", "Fetching bids...\n" + filler(block - 18) + "y"},
                 {Act::Write, "tail\n", ""},
                 {Act::Flush, "", "tail\n"},
                 {Act::Flush, "", ""},
                 // More than a block at once goes at once.
                 {Act::Write, filler(3 * block), filler(3 * block)},
                 {Act::Write, "kept until the buffer goes", ""},
                 {Act::Drop, "", "kept until the buffer goes"},
             };
         }},
        {"a terminal sends through the last line end", true, std::nullopt,
         [](std::size_t block) {
             return std::vector<Step>{
                 {Act::Write, "Fetching", ""},
                 {Act::Write, " bids...\nFound 2", "Fetching bids...\n"},
                 {Act::Write, " bids\nSelect\nwhich", "Found 2 bids\nSelect\n"},
                 {Act::Write, " bid: ", ""},
                 {Act::Flush, "", "which bid: "},
                 // A block without a line end goes when it is full.
                 {Act::Write, filler(block - 1), ""},
                 {Act::Write, "x", filler(block)},
             };
         }},
        {"a long write goes after what is held", false, Buffering::Blocks,
         [](std::size_t block) {
             return std::vector<Step>{
                 {Act::Write, "Instances:\n", ""},
                 {Act::Write, filler(2 * block + 1), "Instances:\n" + filler(2 * block + 1)},
                 {Act::Write, "\n", ""},
                 {Act::Flush, "", "\n"},
             };
         }},
        {"unbuffered sends every write", false, Buffering::Unbuffered,
         [](std::size_t) {
             return std::vector<Step>{
                 {Act::Write, "warning: ", "warning: "},
                 {Act::Write, "no line end", "no line end"},
                 {Act::Flush, "", ""},
             };
         }},
        {"every live buffer before the process image goes", false, Buffering::Blocks,
         [](std::size_t) {
             return std::vector<Step>{
                 {Act::Write, "Connecting to node-0...\n", ""},
                 {Act::FlushAll, "", "Connecting to node-0...\n"},
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto channel = c.terminal ? open_raw_pty() : open_pipe();
        ASSERT_TRUE(channel);
        const Buffering buffering = c.buffering.value_or(stdio_buffering(channel->write_end));
        if (!c.buffering) {
            EXPECT_EQ(buffering, c.terminal ? Buffering::Lines : Buffering::Blocks);
        }
        auto buffer = std::make_unique<OutputBuffer>(channel->write_end, buffering);
        int step_number = 0;
        for (const auto& step : c.steps(buffer->block_size())) {
            SCOPED_TRACE(step_number++);
            switch (step.act) {
                case Act::Write:
                    EXPECT_EQ(buffer->write(step.text), 0);
                    break;
                case Act::Flush:
                    EXPECT_EQ(buffer->flush(), 0);
                    break;
                case Act::FlushAll:
                    flush_output_buffers();
                    break;
                case Act::Drop:
                    buffer.reset();
                    break;
            }
            EXPECT_EQ(arrived(channel->read_end, step.arrives.size()), step.arrives);
        }
    }
}

TEST(OutputBuffer, AFailedWriteGivesItsErrorAndDropsWhatWasHeld) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    OutputBuffer buffer(full, Buffering::Blocks);
    EXPECT_EQ(buffer.write("held"), 0);
    EXPECT_EQ(buffer.flush(), ENOSPC);
    // Nothing is left to try again.
    EXPECT_EQ(buffer.flush(), 0);
    EXPECT_EQ(buffer.write(filler(buffer.block_size())), ENOSPC);
    EXPECT_EQ(buffer.flush(), 0);
    close(full);
}

}  // namespace
}  // namespace zelk::util
