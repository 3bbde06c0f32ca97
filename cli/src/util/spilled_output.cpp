#include "util/spilled_output.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/expected.hpp"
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
    Fd unnamed(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (unnamed) return unnamed;
    if (errno != EOPNOTSUPP && errno != EISDIR) return os_failure(errno);
    std::string pattern = (directory / "zelk-output-XXXXXX").native();
    Fd named(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!named) return os_failure(errno);
    ::unlink(pattern.c_str());
    return named;
}

}  // namespace

OutputSpill::OutputSpill(fs::path directory, std::size_t per_stream, std::size_t for_all)
    : directory_(std::move(directory)), per_stream_(per_stream), for_all_(for_all) {}

std::size_t OutputSpill::take_memory(std::size_t wanted) noexcept {
    std::size_t held = in_memory_.load();
    std::size_t granted = 0;
    do {
        granted = std::min(wanted, for_all_ - std::min(held, for_all_));
    } while (granted > 0 && !in_memory_.compare_exchange_weak(held, held + granted));
    return granted;
}

void OutputSpill::give_memory(std::size_t bytes) noexcept { in_memory_.fetch_sub(bytes); }

Result<std::uint64_t> OutputSpill::reserve(std::size_t length) {
    // Each stream gets ranges of its own, so writers need not wait for each
    // other while the bytes go out.
    const std::lock_guard lock(mutex_);
    if (!file_) {
        ZELK_TRY_ASSIGN(auto opened, open_unnamed(directory_));
        file_ = std::move(opened);
    }
    return std::exchange(end_, end_ + length);
}

Result<void> OutputSpill::write(std::uint64_t offset, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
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
    if (spill_ != nullptr) spill_->give_memory(memory_.size());
    std::string().swap(memory_);
}

void SpilledOutput::append(std::string_view bytes) {
    if (bytes.empty() || cut_short_) return;
    if (spill_ == nullptr) {
        memory_.append(bytes);
        return;
    }
    if (extents_.empty()) {
        const std::size_t take = spill_->take_memory(std::min(spill_->per_stream_ - memory_.size(), bytes.size()));
        memory_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (bytes.empty()) return;
        // Past its share of memory: what memory holds goes first, and every
        // later byte goes straight to the file.
        if (!memory_.empty()) {
            if (!store(memory_)) return;
            release_memory();
        }
    }
    store(bytes);
}

bool SpilledOutput::store(std::string_view bytes) {
    while (!bytes.empty()) {
        if (room_ == 0) {
            auto offset = spill_->reserve(file_piece);
            if (!offset) return cut_short_by(offset.error());
            if (extents_.empty() || extents_.back().offset + extents_.back().length != *offset) {
                extents_.push_back(Extent{*offset, 0});
            }
            room_ = file_piece;
        }
        auto& last = extents_.back();
        const auto part = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(room_, bytes.size())));
        if (auto written = spill_->write(last.offset + last.length, part); !written) {
            return cut_short_by(written.error());
        }
        last.length += part.size();
        room_ -= part.size();
        in_file_ += part.size();
        bytes.remove_prefix(part.size());
    }
    return true;
}

bool SpilledOutput::cut_short_by(const CommandError& error) {
    cut_short_ =
        fmt::format("cannot write to a temporary file in {}: {}", spill_->directory_.native(), error.message());
    return false;
}

Result<void> SpilledOutput::read(const std::function<void(std::string_view)>& take) const {
    if (!memory_.empty()) take(memory_);
    if (extents_.empty()) return {};
    std::string buffer(file_piece, '\0');
    for (const auto& extent : extents_) {
        for (std::uint64_t done = 0; done < extent.length;) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(file_piece, extent.length - done));
            auto read = spill_->read(extent.offset + done, buffer.data(), length);
            if (!read) {
                return fail(fmt::format("cannot read back the temporary file in {}: {}", spill_->directory_.native(),
                                        read.error().message()));
            }
            take(std::string_view(buffer.data(), length));
            done += length;
        }
    }
    return {};
}

}  // namespace zelk::util
