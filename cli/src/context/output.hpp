#pragma once
// Everything a command shows on standard output goes through one `Output`:
// it is flushed before a prompt draws, it owns the in-place status line, and
// it notices when the reader of the stream has gone away (`zelk ... | head`).
// From then on nothing more is written: the write that found the stream
// closed throws `OutputClosed`, which only the end of the run catches.

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "util/output_buffer.hpp"
#include "util/text_writer.hpp"

namespace zelk::context {

// The reader of standard output has gone; the run ends quietly with 141,
// what a shell reports for a writer ended by SIGPIPE.
struct OutputClosed {};

inline constexpr int closed_output_status = 141;

// Where the bytes go. `write` and `flush` give false once the reader has gone.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool flush() = 0;
};

// A descriptor (standard output or error in a real run) written through
// the run's own buffer, named in the error of a write that fails other than
// for a gone reader, which is thrown as std::system_error; a flush that
// fails so is let pass.
class DescriptorSink final : public OutputSink {
  public:
    DescriptorSink(int fd, util::Buffering buffering, const char* name = "standard output")
        : buffer_(fd, buffering), name_(name) {}
    bool write(std::string_view bytes) override;
    bool flush() override;

  private:
    bool check(int error, bool is_flush);
    util::OutputBuffer buffer_;
    const char* name_;
};

// Also a TextWriter, so that a table or a document is written to it as it
// is made.
class Output final : public util::TextWriter {
  public:
    explicit Output(OutputSink& sink) : sink_(sink) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    template <class... Args>
    void print(fmt::format_string<Args...> format, Args&&... args) {
        write(fmt::format(format, std::forward<Args>(args)...));
    }
    void write(std::string_view text) override;

    // Clears the current line and draws `line` in its place, shown at once.
    void status_line(std::string_view line);

    // Pushes out what is buffered; throws OutputClosed as a write does.
    void flush();

    // The last flush of a run: gives false instead of throwing when the
    // reader has gone.
    bool finish() noexcept;

    bool closed() const { return closed_; }

  private:
    [[noreturn]] void close();

    OutputSink& sink_;
    bool closed_ = false;
};

}  // namespace zelk::context
