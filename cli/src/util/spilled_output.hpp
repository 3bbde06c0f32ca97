#pragma once
// Output of children kept until it is shown. Each stream keeps its bytes in
// memory up to a size of its own, as long as all streams together stay
// within a shared size; past that, its bytes go to one temporary file that
// the streams of a run share. The file has no name from the start (or loses
// it at once), so nothing is left behind whatever ends the process, and no
// other process can open it.
//
//     OutputSpill spill(tmpdir, 1 << 20, 32 << 20);
//     SpilledOutput out(spill);       // appended to by one thread
//     out.append(bytes);              // ... as the bytes arrive
//     ZELK_TRY(out.read([&](std::string_view piece) { show(piece); }));

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/command_error.hpp"
#include "util/fd.hpp"

namespace zelk::util {

// The file and the memory that the streams of one run share. Streams may
// append from several threads at once.
class OutputSpill {
  public:
    // The file is made in `directory` when a stream first needs it. One
    // stream keeps at most `per_stream` bytes in memory, all of them
    // together at most `for_all`.
    OutputSpill(std::filesystem::path directory, std::size_t per_stream, std::size_t for_all);
    OutputSpill(const OutputSpill&) = delete;
    OutputSpill& operator=(const OutputSpill&) = delete;

  private:
    friend class SpilledOutput;

    // Gives how much of `wanted` fits in the memory left.
    std::size_t take_memory(std::size_t wanted) noexcept;
    void give_memory(std::size_t bytes) noexcept;
    // Sets `length` bytes at the end of the file aside for one stream;
    // gives where they start.
    Result<std::uint64_t> reserve(std::size_t length);
    Result<void> write(std::uint64_t offset, std::string_view bytes);
    Result<void> read(std::uint64_t offset, char* buffer, std::size_t length) const;

    const std::filesystem::path directory_;
    const std::size_t per_stream_;
    const std::size_t for_all_;
    std::atomic<std::size_t> in_memory_{0};
    std::mutex mutex_;  // guards opening the file and `end_`
    Fd file_;
    std::uint64_t end_ = 0;
};

// One stream's bytes in the order they came. Bytes stay in memory only while
// none is in the file.
class SpilledOutput {
  public:
    // Kept in memory only, whatever their size.
    SpilledOutput() = default;
    explicit SpilledOutput(std::string bytes) : memory_(std::move(bytes)) {}
    // Kept in `spill`, which must outlive it.
    explicit SpilledOutput(OutputSpill& spill) : spill_(&spill) {}

    SpilledOutput(SpilledOutput&& other) noexcept;
    SpilledOutput& operator=(SpilledOutput&& other) noexcept;
    SpilledOutput(const SpilledOutput&) = delete;
    SpilledOutput& operator=(const SpilledOutput&) = delete;
    ~SpilledOutput();

    // Adds bytes at the end. When the file cannot be written (a full disk,
    // a missing directory), the stream is cut short: what it kept stays,
    // later bytes are dropped, and `cut_short` tells why.
    void append(std::string_view bytes);

    // The bytes kept.
    std::size_t size() const noexcept { return memory_.size() + in_file_; }
    const std::optional<std::string>& cut_short() const noexcept { return cut_short_; }

    // Hands the kept bytes to `take` in order, in pieces; fails when the
    // file cannot be read back.
    Result<void> read(const std::function<void(std::string_view)>& take) const;

  private:
    struct Extent {
        std::uint64_t offset;
        std::uint64_t length;
    };

    // Puts `bytes` in the file after what is there of this stream; false
    // (and the stream cut short) when it cannot.
    bool store(std::string_view bytes);
    bool cut_short_by(const CommandError& error);
    void release_memory() noexcept;

    OutputSpill* spill_ = nullptr;
    std::string memory_;
    std::vector<Extent> extents_;
    // Bytes set aside in the file right after the last extent, not yet
    // written: a stream takes the file in pieces of its own, so streams
    // that write in turns do not leave a record of every small write.
    std::uint64_t room_ = 0;
    std::uint64_t in_file_ = 0;
    std::optional<std::string> cut_short_;
};

}  // namespace zelk::util
