#include "util/output_buffer.hpp"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace zelk::util {

namespace {

// Never destroyed: the way out may still read it while the process exits.
struct LiveBuffers {
    std::timed_mutex mutex;
    std::vector<OutputBuffer*> buffers;
};

LiveBuffers& live() {
    static auto* buffers = new LiveBuffers;
    return *buffers;
}

// stdio's own choice: the descriptor's preferred size, at most BUFSIZ.
std::size_t block_size_of(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_blksize > 0 && info.st_blksize < BUFSIZ) {
        return static_cast<std::size_t>(info.st_blksize);
    }
    return BUFSIZ;
}

}  // namespace

Buffering stdio_buffering(int fd) { return isatty(fd) ? Buffering::Lines : Buffering::Blocks; }

OutputBuffer::OutputBuffer(int fd, Buffering buffering)
    : fd_(fd), buffering_(buffering), block_size_(block_size_of(fd)) {
    auto& registry = live();
    std::lock_guard lock(registry.mutex);
    registry.buffers.push_back(this);
}

OutputBuffer::~OutputBuffer() {
    (void)flush();
    auto& registry = live();
    std::lock_guard lock(registry.mutex);
    std::erase(registry.buffers, this);
}

int OutputBuffer::send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? errno : EIO;
    }
    return 0;
}

int OutputBuffer::send_held(std::size_t count) {
    const int error = send(std::string_view(held_).substr(0, count));
    if (error != 0) {
        held_.clear();
        return error;
    }
    held_.erase(0, count);
    return 0;
}

int OutputBuffer::write(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (bytes.size() >= block_size_) {
        // A long text (a table's row, a document's string) is sent from
        // where it lies rather than copied in first; what is held goes out
        // before it, as it would once the text was appended.
        if (const int error = send_held(held_.size()); error != 0) return error;
        return send(bytes);
    }
    held_.append(bytes);
    if (buffering_ == Buffering::Unbuffered || held_.size() >= block_size_) return send_held(held_.size());
    if (buffering_ == Buffering::Lines && bytes.find('\n') != std::string_view::npos) {
        return send_held(held_.rfind('\n') + 1);
    }
    return 0;
}

int OutputBuffer::flush() {
    std::lock_guard lock(mutex_);
    return held_.empty() ? 0 : send_held(held_.size());
}

void flush_output_buffers() {
    auto& registry = live();
    std::lock_guard lock(registry.mutex);
    for (OutputBuffer* buffer : registry.buffers) (void)buffer->flush();
}

std::vector<HeldOutput> claim_held_output(std::chrono::steady_clock::time_point deadline) {
    std::vector<HeldOutput> held;
    auto& registry = live();
    if (!registry.mutex.try_lock_until(deadline)) return held;
    for (OutputBuffer* buffer : registry.buffers) {
        if (!buffer->mutex_.try_lock_until(deadline)) continue;
        if (!buffer->held_.empty()) held.push_back({buffer->fd_, buffer->held_});
    }
    return held;
}

}  // namespace zelk::util
