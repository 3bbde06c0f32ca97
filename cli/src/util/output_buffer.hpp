#pragma once
// The bytes of an output stream on their way to its descriptor, written with
// write(2). A run's standard output is held here rather than in C stdio, so
// that the way out on a signal can write what is still held without reading
// the C library's private state, and without waiting on a writer that is
// blocked: every buffer takes its own lock, which the way out only tries.
//
// Bytes are sent when stdio would send them: on a terminal through the last
// line end written, elsewhere once a block's worth is held, unbuffered at
// once, and in every case at a flush. What a failed write(2) could not send
// is dropped, as stdio drops it: trying again would fail the same way, and
// the way out must not try a reader that has gone.
//
// Every live buffer is known to this module, for the two moments that need
// them all: before the process image is replaced, and on the way out.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::util {

enum class Buffering {
    Unbuffered,  // every write sent at once
    Lines,       // through the last line end, and whenever a block is full
    Blocks,      // whenever a block is full
};

// What a buffer still held when the way out took it.
struct HeldOutput {
    int fd;
    std::string bytes;
};

// What C stdio chooses for `fd`: lines on a terminal, blocks elsewhere.
Buffering stdio_buffering(int fd);

class OutputBuffer {
  public:
    // The block is the descriptor's preferred size for writes, as with stdio.
    OutputBuffer(int fd, Buffering buffering);
    // Sends what is still held; a failure is let pass (the run's end, which
    // reports it, has flushed before).
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Each gives 0, or the errno of the write(2) that failed.
    int write(std::string_view bytes);
    int flush();

    int fd() const { return fd_; }
    std::size_t block_size() const { return block_size_; }

  private:
    friend std::vector<HeldOutput> claim_held_output(std::chrono::steady_clock::time_point deadline);
    // write(2) until every byte is sent; the errno of a failure, or 0.
    int send(std::string_view bytes);
    // Sends the first `count` bytes held and drops them; on a failure drops
    // everything held.
    int send_held(std::size_t count);

    const int fd_;
    const Buffering buffering_;
    const std::size_t block_size_;
    std::timed_mutex mutex_;
    std::string held_;
};

// Sends what every live buffer holds; failures are let pass. For the moment
// before the process image is replaced, which would lose them.
void flush_output_buffers();

// The way out's share: what each live buffer holds, in the order they were
// made, taken under its lock. A lock (the module's own included) still
// taken by then, by a writer blocked on a reader that does not read, is
// given up on at `deadline` and that buffer's bytes left behind. The locks
// taken are kept: the process ends right after, and no other thread may
// write past what is taken here.
std::vector<HeldOutput> claim_held_output(std::chrono::steady_clock::time_point deadline);

}  // namespace zelk::util
