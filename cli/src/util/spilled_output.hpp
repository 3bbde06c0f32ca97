#pragma once
// Output of children kept until it is shown. Each stream keeps its bytes in
// memory up to a size of its own, as long as all streams together stay
// within a shared size; past that, its bytes go to one temporary file that
// the streams of a run share. The file has no name from the start (or loses
// it at once), so nothing is left behind whatever ends the process, and no
// other process can open it. The file, too, has a size it never grows past,
// so children that print without end cannot fill the disk.
//
//     OutputSpill spill(tmpdir, {.per_stream_in_memory = 1 << 20,
//                                .all_in_memory = 32 << 20,
//                                .all_on_disk = 1 << 30});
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

// How much the streams of one run keep.
struct SpillLimits {
    // Bytes one stream keeps in memory ...
    std::size_t per_stream_in_memory = 0;
    // ... and all streams together.
    std::size_t all_in_memory = 0;
    // The size of the file, for all streams together. Room a stream set
    // aside and never filled counts too (at most 64 KiB a stream), so the
    // file's length, not only the bytes in it, stays within this.
    std::uint64_t all_on_disk = 0;
};

// Why a stream keeps less than was appended to it. The directory of the
// file is outside text (it comes from TMPDIR), so the words are kept apart
// from it: whoever shows the reason shows the directory escaped.
struct OutputCut {
    enum class Reason {
        Unwritable,  // the file could not be made or written
        Ceiling,     // the file reached `SpillLimits::all_on_disk`
    };
    Reason reason = Reason::Unwritable;
    // The system's words ("No space left on device"), or the limit reached
    // ("the run's output reached the limit of 1 GiB").
    std::string cause;

    friend bool operator==(const OutputCut&, const OutputCut&) = default;
};

// The file and the memory that the streams of one run share. Streams may
// append from several threads at once.
class OutputSpill {
  public:
    // The file is made in `directory` when a stream first needs it.
    OutputSpill(std::filesystem::path directory, SpillLimits limits);
    OutputSpill(const OutputSpill&) = delete;
    OutputSpill& operator=(const OutputSpill&) = delete;

    const std::filesystem::path& directory() const noexcept { return directory_; }

  private:
    friend class SpilledOutput;

    struct Room {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;  // none: the file is at its ceiling
    };

    // Gives how much of `wanted` fits in the memory left.
    std::size_t take_memory(std::size_t wanted) noexcept;
    void give_memory(std::size_t bytes) noexcept;
    // Sets up to `length` bytes at the end of the file aside for one
    // stream, as many as the ceiling leaves; with `whole`, all of them or
    // none.
    Result<Room> reserve(std::size_t length, bool whole);
    Result<void> write(std::uint64_t offset, std::string_view bytes);
    Result<void> read(std::uint64_t offset, char* buffer, std::size_t length) const;

    const std::filesystem::path directory_;
    const SpillLimits limits_;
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
    // a missing directory) or has reached its ceiling, the stream is cut
    // short: what it kept stays, later bytes are dropped (the caller can go
    // on reading its child to the end), and `cut_short` tells why.
    void append(std::string_view bytes);

    // The bytes kept.
    std::size_t size() const noexcept { return memory_.size() + in_file_; }
    const std::optional<OutputCut>& cut_short() const noexcept { return cut_short_; }
    // Where the file is, to name it when the stream was cut or cannot be
    // read back; empty for a stream kept in memory only.
    std::filesystem::path directory() const;

    // Hands the kept bytes to `take` in order, in pieces; fails with the
    // system's words when the file cannot be read back.
    Result<void> read(const std::function<void(std::string_view)>& take) const;

  private:
    struct Extent {
        std::uint64_t offset;
        std::uint64_t length;
    };

    // Sets room in the file aside for this stream, as `OutputSpill::reserve`
    // does; false (and the stream cut short) when there is none.
    bool take_room(std::size_t length, bool whole);
    // Puts `bytes` in the file after what is there of this stream; gives
    // how many went there, fewer than all when the stream was cut short.
    std::size_t store(std::string_view bytes);
    void cut_short_by(OutputCut::Reason reason, std::string cause);
    void release_memory() noexcept;

    OutputSpill* spill_ = nullptr;
    std::string memory_;
    std::vector<Extent> extents_;
    // Bytes set aside in the file right after the last extent, not yet
    // written: a stream takes the file in pieces of its own, so streams
    // that write in turns do not leave a record of every small write.
    std::uint64_t room_ = 0;
    std::uint64_t in_file_ = 0;
    std::optional<OutputCut> cut_short_;
};

}  // namespace zelk::util
