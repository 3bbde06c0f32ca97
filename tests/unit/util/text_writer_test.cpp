/*
 * Tests BlockWriter against a RecordingWriter that keeps each write it receives. A long repeat
 * must come out whole in pieces no larger than a block, while a repeat that could never finish
 * must throw invalid_argument and leave earlier buffered text unchanged.
 */
#include "util/text_writer.hpp"

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "test_support/recording_writer.hpp"

namespace zelk::util {
namespace {

using zelk_test::RecordingWriter;

TEST(BlockWriter, RepeatsInBlocks) {
    RecordingWriter out;
    BlockWriter blocks(out);
    blocks.write("[");
    blocks.repeat("─", 50'000);
    blocks.write("]");
    blocks.flush();
    std::string expected = "[";
    for (int i = 0; i < 50'000; ++i) expected += "─";
    EXPECT_EQ(out.text(), expected + "]");
    // The three-byte "─" repeated 50,000 times makes 150,000 bytes, so the text must reach out in
    // several writes, each within block_size.
    for (const auto& piece : out.writes) EXPECT_LE(piece.size(), BlockWriter::block_size);
}

TEST(BlockWriter, ARepeatThatWouldNeverEndIsRefusedAndWritesNothing) {
    // A width less a wider one wraps below zero; an empty piece never fills
    // a block, nor does one that is a block long already.
    const std::size_t width = 3;
    const std::size_t used = 5;
    struct Case {
        const char* name;
        std::string piece;
        std::size_t count;
    };
    // With width 3 and used 5, width - used wraps to SIZE_MAX - 1, and adding 1 gives SIZE_MAX.
    const Case cases[] = {
        {"padding wrapped below zero", " ", width - used + 1},
        {"rule wrapped below zero", "─", width - used},
        {"more copies than any text holds", "─", std::numeric_limits<std::size_t>::max() / 3},
        {"empty piece", "", 3},
        {"piece of a block", std::string(BlockWriter::block_size, ' '), 1},
    };
    for (const auto& c : cases) {
        RecordingWriter out;
        BlockWriter blocks(out);
        blocks.write("kept");
        EXPECT_THROW(blocks.repeat(c.piece, c.count), std::invalid_argument) << c.name;
        blocks.flush();
        // The "kept" written before the refused repeat comes out alone after flush, so a refusal
        // writes nothing.
        EXPECT_EQ(out.text(), "kept") << c.name;
    }
}

}  // namespace
}  // namespace zelk::util
