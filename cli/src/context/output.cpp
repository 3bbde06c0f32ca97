/*
 * Writes through a buffered descriptor that reports a gone reader (EPIPE) as false and any other
 * failure as OutputFailed. Output turns false into OutputClosed and remembers a failure, so every
 * later call stops at once.
 */
#include "context/output.hpp"

#include <cerrno>

#include "util/process.hpp"

namespace zelk::context {

std::string OutputFailed::message() const {
    return fmt::format("Failed to write to {}: {}", stream, util::os_error_text(error));
}

bool DescriptorSink::check(int error) {
    if (error == 0) return true;
    // The buffer has dropped what it could not send, so nothing is tried
    // again on a reader that has gone.
    if (error == EPIPE) return false;
    throw OutputFailed{name_, error};
}

bool DescriptorSink::write(std::string_view bytes) {
    if (bytes.empty()) return true;
    return check(buffer_.write(bytes));
}

bool DescriptorSink::flush() { return check(buffer_.flush()); }

template <class Call>
bool Output::send(Call call) {
    // Once closed, every write or flush gets false here and calls close, which throws OutputClosed
    // again.
    if (closed_) return false;
    if (failed_) throw *failed_;
    try {
        return call();
    } catch (const OutputFailed& failure) {
        failed_ = failure;
        throw;
    }
}

void Output::close() {
    closed_ = true;
    throw OutputClosed{};
}

void Output::write(std::string_view text) {
    if (!send([&] { return sink_.write(text); })) close();
}

void Output::status_line(std::string_view line) {
    // The carriage return goes back to column zero and the erase sequence clears to the end of the
    // line, so a shorter line leaves nothing of the last one behind.
    write("\r\x1b[K");
    write(line);
    flush();
}

void Output::flush() {
    if (!send([&] { return sink_.flush(); })) close();
}

bool Output::finish() {
    // Unlike flush, a gone reader only marks the stream closed, and the result says so instead of
    // throwing.
    if (!send([&] { return sink_.flush(); })) closed_ = true;
    return !closed_;
}

}  // namespace zelk::context
