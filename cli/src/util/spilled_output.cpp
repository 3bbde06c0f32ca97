/*
 * Keeps each child stream's bytes in memory first, then in one unnamed file that all streams of a
 * run share. `OutputSpill` hands out shared memory through an atomic counter and file ranges
 * through a mutex-guarded end offset. It writes and reads with pwrite/pread at explicit offsets,
 * so streams never share a file position. `SpilledOutput::append` fills memory up to both limits,
 * then moves all of its memory into the file once and writes every later byte into ranges it
 * reserves, recorded as extents. A failed reservation or write sets `cut_short_`, and from then on
 * appended bytes are dropped. `read` hands over memory first, then the extents in order.
 */
#include "util/spilled_output.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/expected.hpp"
#include "support/size_text.hpp"
#include "util/process.hpp"

namespace zelk::util {

namespace fs = std::filesystem;

namespace {

// Pieces handed out when reading the file back, and set aside in the file
// for a stream at a time.
constexpr std::size_t file_piece = 64 * 1024;

// A file only this process can reach: without a name where the file system
// allows it, else created under a fresh name (exclusively, 0600) that is
// removed at once.
Result<Fd> open_unnamed(const fs::path& directory) {
    // O_TMPFILE makes a file with no name in `directory`; it exists only through this descriptor.
    Fd unnamed(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (unnamed) return unnamed;
    // These two errors mark a file system or kernel without O_TMPFILE, and only they fall back to
    // a named file. Any other error is returned.
    if (errno != EOPNOTSUPP && errno != EISDIR) return os_failure(errno);
    std::string pattern = (directory / "zelk-output-XXXXXX").native();
    // mkostemp creates the file exclusively, replacing the six X's in `pattern`, which then holds
    // the real name used by unlink.
    Fd named(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!named) return os_failure(errno);
    ::unlink(pattern.c_str());
    // The name is already gone, but the descriptor keeps the file usable until it is closed.
    return named;
}

}  // namespace

OutputSpill::OutputSpill(fs::path directory, SpillLimits limits) : directory_(std::move(directory)), limits_(limits) {}

std::size_t OutputSpill::take_memory(std::size_t wanted) noexcept {
    std::size_t held = in_memory_.load();
    std::size_t granted = 0;
    do {
        // The inner min keeps the subtraction from wrapping. Example: limit 100, held 90, wanted
        // 30 gives 10, and the counter goes to 100.
        granted = std::min(wanted, limits_.all_in_memory - std::min(held, limits_.all_in_memory));
    } while (granted > 0 && !in_memory_.compare_exchange_weak(held, held + granted));
    return granted;
}

void OutputSpill::give_memory(std::size_t bytes) noexcept { in_memory_.fetch_sub(bytes); }

Result<OutputSpill::Room> OutputSpill::reserve(std::size_t length, bool whole) {
    // Each stream gets ranges of its own, so writers need not wait for each
    // other while the bytes go out.
    const std::lock_guard lock(mutex_);
    if (!file_) {
        // The file is opened under the mutex, so only one stream opens it. On failure `file_`
        // stays empty and the next reservation tries again.
        ZELK_TRY_ASSIGN(auto opened, open_unnamed(directory_));
        file_ = std::move(opened);
    }
    const std::uint64_t left = limits_.all_on_disk - std::min(end_, limits_.all_on_disk);
    // Example: ceiling 1000, `end_` 900, length 200. With `whole` this grants 0; without it, 100.
    // `std::exchange` returns the old end as the range's offset.
    const std::uint64_t granted = left >= length || !whole ? std::min<std::uint64_t>(length, left) : 0;
    return Room{std::exchange(end_, end_ + granted), granted};
}

Result<void> OutputSpill::write(std::uint64_t offset, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        // pwrite may write less than asked, so the loop continues from `done` until every byte is
        // written.
        const ssize_t n =
            ::pwrite(file_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Result<void> OutputSpill::read(std::uint64_t offset, char* buffer, std::size_t length) const {
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::pread(file_.get(), buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_failure(errno);
        // A range that was reserved and written should be there in full, so reaching end of file
        // is an error.
        if (n == 0) return fail("the file ended early");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

SpilledOutput::SpilledOutput(SpilledOutput&& other) noexcept
    : spill_(std::exchange(other.spill_, nullptr)),
      memory_(std::exchange(other.memory_, {})),
      extents_(std::exchange(other.extents_, {})),
      room_(std::exchange(other.room_, 0)),
      in_file_(std::exchange(other.in_file_, 0)),
      cut_short_(std::exchange(other.cut_short_, std::nullopt)) {}

SpilledOutput& SpilledOutput::operator=(SpilledOutput&& other) noexcept {
    if (this != &other) {
        // This object's memory share is returned to its old spill before it takes over another's.
        release_memory();
        spill_ = std::exchange(other.spill_, nullptr);
        memory_ = std::exchange(other.memory_, {});
        extents_ = std::exchange(other.extents_, {});
        room_ = std::exchange(other.room_, 0);
        in_file_ = std::exchange(other.in_file_, 0);
        cut_short_ = std::exchange(other.cut_short_, std::nullopt);
    }
    return *this;
}

SpilledOutput::~SpilledOutput() { release_memory(); }

void SpilledOutput::release_memory() noexcept {
    // Memory counted against the spill is exactly `memory_.size()`; a stream without a spill
    // counted nothing. The swap also frees the capacity.
    if (spill_ != nullptr) spill_->give_memory(memory_.size());
    std::string().swap(memory_);
}

void SpilledOutput::append(std::string_view bytes) {
    if (bytes.empty() || cut_short_) return;
    if (spill_ == nullptr) {
        // Without a spill there are no limits and no file.
        memory_.append(bytes);
        return;
    }
    // Memory grows only while the file holds nothing of this stream; this keeps all memory bytes
    // before all file bytes.
    if (extents_.empty()) {
        const std::size_t take =
            spill_->take_memory(std::min(spill_->limits_.per_stream_in_memory - memory_.size(), bytes.size()));
        memory_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (bytes.empty()) return;
        // Past its share of memory: what memory holds goes first, and every
        // later byte goes straight to the file.
        if (!memory_.empty()) {
            // All of memory moves, or none: memory is read before the file,
            // so a part in both would be read twice. When it cannot move,
            // the stream ends where memory does.
            if (!take_room(memory_.size(), true) || store(memory_) < memory_.size()) {
                // Dropping the extents forgets any part of memory that was written, so `read`
                // gives only memory and `size` matches it. The cause was already set by
                // `take_room` or `store`.
                extents_.clear();
                in_file_ = 0;
                room_ = 0;
                return;
            }
            // The bytes are now in the file, so their share of the shared memory is handed back.
            release_memory();
        }
    }
    // The count returned is not needed: a short store has already cut the stream short.
    store(bytes);
}

bool SpilledOutput::take_room(std::size_t length, bool whole) {
    auto room = spill_->reserve(length, whole);
    if (!room) {
        cut_short_by(OutputCut::Reason::Unwritable, room.error().message());
        return false;
    }
    if (room->length == 0) {
        cut_short_by(OutputCut::Reason::Ceiling, fmt::format("the run's output reached the limit of {}",
                                                             quorvan::support::size_text(spill_->limits_.all_on_disk)));
        return false;
    }
    // A new extent starts only when the reserved range does not follow the last one. Example: the
    // last extent is [0, 65536) and the new room starts at 65536, so it continues; if another
    // stream reserved in between, the new room starts a new extent.
    if (extents_.empty() || extents_.back().offset + extents_.back().length != room->offset) {
        extents_.push_back(Extent{room->offset, 0});
    }
    room_ = room->length;
    return true;
}

std::size_t SpilledOutput::store(std::string_view bytes) {
    const std::size_t wanted = bytes.size();
    while (!bytes.empty()) {
        // Each reservation is one piece, and partial room is allowed, so a stream near the ceiling
        // still fills what is left.
        if (room_ == 0 && !take_room(file_piece, false)) break;
        auto& last = extents_.back();
        // Writes no more than the room left and no more than the bytes left.
        const auto part = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(room_, bytes.size())));
        if (auto written = spill_->write(last.offset + last.length, part); !written) {
            cut_short_by(OutputCut::Reason::Unwritable, written.error().message());
            break;
        }
        last.length += part.size();
        room_ -= part.size();
        in_file_ += part.size();
        bytes.remove_prefix(part.size());
    }
    return wanted - bytes.size();
}

void SpilledOutput::cut_short_by(OutputCut::Reason reason, std::string cause) {
    cut_short_ = OutputCut{reason, std::move(cause)};
}

fs::path SpilledOutput::directory() const { return spill_ != nullptr ? spill_->directory() : fs::path(); }

Result<void> SpilledOutput::read(const std::function<void(std::string_view)>& take) const {
    // Memory is handed over first, because any memory bytes came before every byte in the file.
    if (!memory_.empty()) take(memory_);
    if (extents_.empty()) return {};
    // One buffer of one piece is reused for every read.
    std::string buffer(file_piece, '\0');
    for (const auto& extent : extents_) {
        for (std::uint64_t done = 0; done < extent.length;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file_piece, extent.length - done));
            auto read = spill_->read(extent.offset + done, buffer.data(), length);
            // Stops at the first failed read; the pieces handed over before it stay handed over.
            if (!read) return read;
            take(std::string_view(buffer.data(), length));
            done += length;
        }
    }
    return {};
}

}  // namespace zelk::util
