/*
 * Buffers pieces in a held string and hands them to the wrapped writer about a block at a time;
 * repeat fills the same buffer, and flush empties it.
 */
#include "util/text_writer.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace zelk::util {

BlockWriter::BlockWriter(TextWriter& out) : out_(out) {}

void BlockWriter::write(std::string_view piece) {
    // Held text goes first so that order is kept; a piece still too large for an empty block then
    // skips the buffer.
    if (held_.size() + piece.size() > block_size) {
        flush();
        if (piece.size() > block_size) {
            out_.write(piece);
            return;
        }
    }
    held_ += piece;
}

void BlockWriter::repeat(std::string_view piece, std::size_t count) {
    if (piece.empty() || piece.size() >= block_size)
        throw std::invalid_argument("repeated piece must be shorter than a block");
    constexpr auto largest_text = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    if (count > largest_text / piece.size()) throw std::invalid_argument("repeat count is larger than any text");
    held_.reserve(block_size);
    while (count > 0) {
        // Flushing once not even one copy fits leaves room for at least one, because the piece is
        // shorter than a block, so each pass lowers count.
        if (held_.size() + piece.size() > block_size) flush();
        const std::size_t copies = std::min(count, (block_size - held_.size()) / piece.size());
        const std::size_t start = held_.size();
        const std::size_t wanted = copies * piece.size();
        held_ += piece;
        // Doubled in place: the block's room is reserved, so the copy never
        // moves what it reads.
        while (held_.size() - start < wanted) {
            const std::size_t made = held_.size() - start;
            held_.append(held_, start, std::min(made, wanted - made));
        }
        count -= copies;
    }
}

void BlockWriter::flush() {
    if (held_.empty()) return;
    out_.write(held_);
    held_.clear();
}

}  // namespace zelk::util
