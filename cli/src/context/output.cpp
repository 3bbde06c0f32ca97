#include "context/output.hpp"

#include <cerrno>
#include <string>
#include <system_error>

namespace zelk::context {

bool DescriptorSink::check(int error, bool is_flush) {
    if (error == 0) return true;
    // The buffer has dropped what it could not send, so nothing is tried
    // again on a reader that has gone.
    if (error == EPIPE) return false;
    // A flush that fails for another reason is let pass, as it always was;
    // a failed write is a fault of the machine.
    if (is_flush) return true;
    throw std::system_error(error, std::generic_category(), std::string("cannot write to ") + name_);
}

bool DescriptorSink::write(std::string_view bytes) {
    if (bytes.empty()) return true;
    return check(buffer_.write(bytes), false);
}

bool DescriptorSink::flush() { return check(buffer_.flush(), true); }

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
