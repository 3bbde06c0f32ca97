#include "util/spilled_output.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "util/temporary_file.hpp"

namespace zelk::util {
namespace {

namespace fs = std::filesystem;

std::string read_all(const SpilledOutput& output) {
    std::string text;
    auto read = output.read([&](std::string_view piece) { text.append(piece); });
    EXPECT_TRUE(read) << read.error().message();
    return text;
}

// Bytes that show where each one came from: stream tag and position.
std::string numbered(char tag, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += tag + std::to_string(i) + ' ';
    text.resize(size);
    return text;
}

TemporaryDirectory private_directory() {
    auto made = TemporaryDirectory::create_unique(fs::temp_directory_path() / "zelk-spill-");
    if (!made) throw std::system_error(made.error());
    return std::move(*made);
}

TEST(Spill, StreamsPastMemoryComeBackWholeAndInOrderWithNothingLeftInTheDirectory) {
    const auto dir = private_directory();
    OutputSpill spill(dir.path(), 1000, 1500);
    // Four streams written at once from their own threads, in pieces of
    // different sizes; the long one goes past memory, the others may.
    const std::vector<std::pair<std::string, std::size_t>> written = {
        {numbered('a', 200'000), 4096}, {numbered('b', 900), 100}, {numbered('c', 1001), 1}, {"", 7}};
    std::vector<SpilledOutput> outputs;
    for (std::size_t i = 0; i < written.size(); ++i) outputs.emplace_back(spill);
    std::vector<std::thread> writers;
    for (std::size_t i = 0; i < written.size(); ++i) {
        writers.emplace_back([&, i] {
            const auto& [text, piece] = written[i];
            for (std::size_t at = 0; at < text.size(); at += piece) {
                outputs[i].append(std::string_view(text).substr(at, piece));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read_all(outputs[i]), written[i].first);
        EXPECT_EQ(outputs[i].size(), written[i].first.size());
        EXPECT_FALSE(outputs[i].cut_short());
    }
    // The file never had a name there, or lost it at once.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Spill, StreamsWritingInTurnsByTheByteKeepARecordThatDoesNotGrowWithEachWrite) {
    // Nodes that print a byte at a time, all at once: each small write of
    // one stream lands between writes of the others. What a stream records
    // of where its bytes lie must not grow by an entry a write, or memory
    // would grow with the output after all; it shows in how few pieces the
    // bytes come back.
    const auto dir = private_directory();
    OutputSpill spill(dir.path(), 0, 0);
    SpilledOutput first(spill);
    SpilledOutput second(spill);
    const std::string a = numbered('a', 100'000);
    const std::string b = numbered('b', 100'000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        first.append(std::string_view(a).substr(i, 1));
        second.append(std::string_view(b).substr(i, 1));
    }
    for (const auto* stream : {&first, &second}) {
        std::string text;
        std::size_t pieces = 0;
        auto read = stream->read([&](std::string_view piece) {
            text.append(piece);
            ++pieces;
        });
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_EQ(text, stream == &first ? a : b);
        EXPECT_LE(pieces, 4u);
    }
}

TEST(Spill, AStreamThatCannotBeStoredKeepsWhatFitAndSaysWhy) {
    const auto dir = private_directory();
    const fs::path missing = dir.path() / "missing";
    OutputSpill spill(missing, 8, 12);
    SpilledOutput first(spill);
    first.append("12345");
    first.append("6789abc");
    first.append("later");
    EXPECT_EQ(read_all(first), "12345678");
    EXPECT_EQ(first.size(), 8u);
    ASSERT_TRUE(first.cut_short());
    EXPECT_EQ(*first.cut_short(),
              "cannot write to a temporary file in " + missing.native() + ": No such file or directory");

    // The memory of all streams is shared: the second gets what is left.
    SpilledOutput second(spill);
    second.append("wxyz++");
    EXPECT_EQ(read_all(second), "wxyz");
    EXPECT_TRUE(second.cut_short());

    // A stream gives its memory back when it goes.
    { SpilledOutput dropped = std::move(first); }
    SpilledOutput third(spill);
    third.append("ABCDEFGH");
    EXPECT_EQ(read_all(third), "ABCDEFGH");
    EXPECT_FALSE(third.cut_short());

    // Without a spill, everything stays in memory.
    SpilledOutput plain;
    plain.append(numbered('p', 5000));
    EXPECT_EQ(read_all(plain), numbered('p', 5000));
}

}  // namespace
}  // namespace zelk::util
