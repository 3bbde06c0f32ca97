#pragma once
// Everything a command shows on standard output goes through one `Output`:
// it is flushed before a prompt draws, it owns the in-place status line, and
// it notices when the reader of the stream has gone away (`zelk ... | head`).
// From then on nothing more is written: the write that found the stream
// closed throws `OutputClosed`, which only the end of the run catches. A
// stream that cannot be written for any other reason (a full disk, an I/O
// error, a closed descriptor) throws `OutputFailed` the same way, and the
// run ends with an error that names the reason: a script that redirected
// the output must not take an empty or cut file for a success.

#include <optional>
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

// A stream that could not be written for a reason other than a gone reader.
struct OutputFailed {
    const char* stream;  // "standard output"
    int error;           // the errno of the write(2) that failed

    // "Failed to write to standard output: No space left on device"
    std::string message() const;
};

// Where the bytes go. `write` and `flush` give false once the reader has gone.
class OutputSink {
  public:
    virtual ~OutputSink() = default;
    virtual bool write(std::string_view bytes) = 0;
    virtual bool flush() = 0;
};

// A descriptor (standard output or error in a real run) written through
// the run's own buffer, named in the OutputFailed thrown by a write or a
// flush that fails other than for a gone reader.
class DescriptorSink final : public OutputSink {
  public:
    DescriptorSink(int fd, util::Buffering buffering, const char* name = "standard output")
        : buffer_(fd, buffering), name_(name) {}
    bool write(std::string_view bytes) override;
    bool flush() override;

  private:
    bool check(int error);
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

    // Pushes out what is buffered; throws OutputClosed or OutputFailed as a
    // write does.
    void flush();

    // The last flush of a run: gives false instead of throwing when the
    // reader has gone; throws OutputFailed as a flush does.
    bool finish();

    bool closed() const { return closed_; }

  private:
    [[noreturn]] void close();
    // Calls the sink unless the stream is known to be closed or broken; a
    // failure it throws is kept and thrown again by every later call, so
    // that nothing more is tried on a broken stream.
    template <class Call>
    bool send(Call call);

    OutputSink& sink_;
    bool closed_ = false;
    std::optional<OutputFailed> failed_;
};

}  // namespace zelk::context
