#include "context/output.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <stdio_ext.h>

namespace zelk::context {

bool StdioSink::check(bool ok, bool is_flush) {
    if (ok) return true;
    const int error = errno;
    std::clearerr(stream_);
    if (error == EPIPE) {
        // Bytes still buffered would be tried again at exit, to the same end.
        __fpurge(stream_);
        return false;
    }
    // A flush that fails for another reason is let pass, as it always was;
    // a failed write is a fault of the machine.
    if (is_flush) return true;
    throw std::system_error(error, std::generic_category(), std::string("cannot write to ") + name_);
}

bool StdioSink::write(std::string_view bytes) {
    if (bytes.empty()) return true;
    errno = 0;
    return check(std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size(), false);
}

bool StdioSink::flush() {
    errno = 0;
    return check(std::fflush(stream_) == 0, true);
}

void Output::close() {
    closed_ = true;
    throw OutputClosed{};
}

void Output::write(std::string_view text) {
    if (closed_ || !sink_.write(text)) close();
}

void Output::status_line(std::string_view line) {
    write("\r\x1b[K");
    write(line);
    flush();
}

void Output::flush() {
    if (closed_ || !sink_.flush()) close();
}

bool Output::finish() noexcept {
    if (closed_) return false;
    try {
        if (!sink_.flush()) closed_ = true;
    } catch (...) {
        // Reported by the write that failed first; nothing more to show here.
    }
    return !closed_;
}

}  // namespace zelk::context
