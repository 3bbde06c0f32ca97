// The run's output writer and the end of a run: a reader of standard output
// that goes away stops every further write, and the run ends with 141; a
// stream that cannot be written otherwise ends it with an error naming why.

#include <csignal>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "context/output.hpp"
#include "dispatch.hpp"
#include "test_support/run_context.hpp"

namespace zelk::context {
namespace {

// SIGPIPE ignored for the test, as the Python host has it in a real run.
class IgnoredSigpipe {
  public:
    IgnoredSigpipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
    ~IgnoredSigpipe() { std::signal(SIGPIPE, previous_); }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

  private:
    void (*previous_)(int);
};

// The write end of a pipe whose read end is closed.
class PipeWithoutReader {
  public:
    PipeWithoutReader() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        ::close(fds[0]);
        fd_ = fds[1];
    }
    ~PipeWithoutReader() { ::close(fd_); }
    PipeWithoutReader(const PipeWithoutReader&) = delete;
    PipeWithoutReader& operator=(const PipeWithoutReader&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

TEST(Output, StatusLineRewindsTheLineAndShowsAtOnce) {
    zelk_test::CapturedSink sink;
    Output out(sink);
    out.print("{} of {}\n", 1, 2);
    out.status_line("step 1");
    const auto flushes = sink.flushes;
    out.status_line("step 2");
    EXPECT_EQ(sink.text, "1 of 2\n\r\x1b[Kstep 1\r\x1b[Kstep 2");
    EXPECT_EQ(sink.flushes, flushes + 1);
}

TEST(Output, AGoneReaderStopsEveryLaterWrite) {
    zelk_test::CapturedSink sink;
    sink.close_after = 4;
    Output out(sink);
    out.write("abc");
    EXPECT_THROW(out.write("defgh"), OutputClosed);
    EXPECT_TRUE(out.closed());
    EXPECT_THROW(out.write("more"), OutputClosed);
    EXPECT_THROW(out.flush(), OutputClosed);
    EXPECT_FALSE(out.finish());
    EXPECT_EQ(sink.text, "abcd");
}

TEST(Output, ADescriptorSinkNoticesThePipeWithoutReaderAtItsFlush) {
    IgnoredSigpipe ignored;
    PipeWithoutReader pipe;
    DescriptorSink sink(pipe.fd(), util::Buffering::Blocks);
    Output out(sink);
    out.write("buffered");  // still in the sink's buffer
    EXPECT_THROW(out.flush(), OutputClosed);
    EXPECT_FALSE(out.finish());
    // The dropped buffer is not tried again by a later flush.
    EXPECT_TRUE(sink.flush());
}

// A descriptor that cannot be written: /dev/full, or a file opened for
// reading only (as a closed descriptor, write(2) gives EBADF).
class UnwritableDescriptor {
  public:
    explicit UnwritableDescriptor(const char* path, int flags) : fd_(::open(path, flags | O_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("open failed");
    }
    ~UnwritableDescriptor() { ::close(fd_); }
    UnwritableDescriptor(const UnwritableDescriptor&) = delete;
    UnwritableDescriptor& operator=(const UnwritableDescriptor&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Gives the message of the OutputFailed that `call` throws, or "" when it
// throws none.
template <class Call>
std::string failure_of(Call call) {
    try {
        call();
    } catch (const OutputFailed& failure) {
        return failure.message();
    }
    return "";
}

TEST(Output, OtherFailuresOfTheStreamFailTheWriteOrFlushAndEveryLaterOne) {
    const std::string full = "Failed to write to standard output: No space left on device";
    const std::string closed = "Failed to write to standard output: Bad file descriptor";
    struct Case {
        const char* name;
        const char* path;
        int flags;
        std::string text;  // short: held until the flush; long: sent at once
        bool fails_at_write;
        std::string message;
    };
    const Case cases[] = {
        {"short, full", "/dev/full", O_WRONLY, "short", false, full},
        {"long, full", "/dev/full", O_WRONLY, std::string(1 << 16, 'x'), true, full},
        {"short, not writable", "/dev/null", O_RDONLY, "short", false, closed},
        {"long, not writable", "/dev/null", O_RDONLY, std::string(1 << 16, 'x'), true, closed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnwritableDescriptor device(c.path, c.flags);
        DescriptorSink sink(device.fd(), util::Buffering::Blocks);
        Output out(sink);
        const auto written = failure_of([&] { out.write(c.text); });
        EXPECT_EQ(written, c.fails_at_write ? c.message : "");
        if (!c.fails_at_write) {
            EXPECT_EQ(failure_of([&] { out.flush(); }), c.message);
        }
        // Not the end of a pipe, and nothing more is tried.
        EXPECT_FALSE(out.closed());
        EXPECT_EQ(failure_of([&] { out.write("more"); }), c.message);
        EXPECT_EQ(failure_of([&] { (void)out.finish(); }), c.message);
    }
}

TEST(EndRun, ClosedOutputEndsTheRunWith141) {
    struct Case {
        const char* name;
        std::optional<std::size_t> close_after;
        std::function<Result<std::int32_t>(Output&)> routine;
        std::optional<std::int32_t> status;  // none: the routine's error
    };
    const Case cases[] = {
        {"status", std::nullopt,
         [](Output& out) -> Result<std::int32_t> {
             out.write("all\n");
             return 2;
         },
         2},
        {"error", std::nullopt, [](Output&) -> Result<std::int32_t> { return fail("boom"); }, std::nullopt},
        {"found by a write", 3,
         [](Output& out) -> Result<std::int32_t> {
             out.write("many lines\n");
             ADD_FAILURE() << "the write after the reader left returned";
             return 0;
         },
         141},
        // Nothing was written, so nothing was lost.
        {"nothing written", 0, [](Output&) -> Result<std::int32_t> { return 0; }, 0},
        // The pipe's end hides a later failure: nothing more is said.
        {"error after it", 0,
         [](Output& out) -> Result<std::int32_t> {
             try {
                 out.write("x");
             } catch (const OutputClosed&) {
             }
             return fail("boom");
         },
         141},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zelk_test::CapturedSink sink;
        sink.close_after = c.close_after;
        Output out(sink);
        auto ended = end_run(out, [&] { return c.routine(out); });
        if (c.status) {
            ASSERT_TRUE(ended) << ended.error().message();
            EXPECT_EQ(*ended, *c.status);
        } else {
            ASSERT_FALSE(ended);
            EXPECT_EQ(ended.error().message(), "boom");
        }
    }
}

TEST(EndRun, OutputThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* name;
        std::function<Result<std::int32_t>(Output&)> routine;
        std::string message;
    };
    const std::string full = "Failed to write to standard output: No space left on device";
    const Case cases[] = {
        // Held in the buffer until the last flush finds the disk full.
        {"short output",
         [](Output& out) -> Result<std::int32_t> {
             out.write("{}\n");
             return 0;
         },
         full},
        {"short output, another status",
         [](Output& out) -> Result<std::int32_t> {
             out.write("usage\n");
             return 2;
         },
         full},
        {"long output",
         [](Output& out) -> Result<std::int32_t> {
             out.write(std::string(1 << 16, 'x'));
             ADD_FAILURE() << "the write that failed returned";
             return 0;
         },
         full},
        // The command's own error says more than the lost output.
        {"error, then the last flush",
         [](Output& out) -> Result<std::int32_t> {
             out.write("partial\n");
             return fail("boom");
         },
         "boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnwritableDescriptor device("/dev/full", O_WRONLY);
        DescriptorSink sink(device.fd(), util::Buffering::Blocks);
        Output out(sink);
        auto ended = end_run(out, [&] { return c.routine(out); });
        ASSERT_FALSE(ended);
        EXPECT_EQ(ended.error().message(), c.message);
    }
}

TEST(EndRun, TheLastFlushFindsTheReaderGone) {
    IgnoredSigpipe ignored;
    PipeWithoutReader pipe;
    DescriptorSink sink(pipe.fd(), util::Buffering::Blocks);
    Output out(sink);
    // A short text stays in the sink's buffer until the run ends.
    auto ended = end_run(out, [&]() -> Result<std::int32_t> {
        out.write("Usage: zelk\n");
        return 0;
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, 141);
}

}  // namespace
}  // namespace zelk::context
