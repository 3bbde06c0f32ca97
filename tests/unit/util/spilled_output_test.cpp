#include "util/spilled_output.hpp"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "support/size_text.hpp"
#include "util/temporary_file.hpp"

namespace zelk::util {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t no_ceiling = std::uint64_t{1} << 40;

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

// The length of the spill file in `directory`, found among this process's
// open descriptors since it has no name; none while no file was made.
std::optional<std::uintmax_t> spill_file_size(const fs::path& directory) {
    std::optional<std::uintmax_t> size;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const auto target = fs::read_symlink(entry.path(), failed).native();
        if (failed || !target.starts_with(directory.native() + "/")) continue;
        EXPECT_FALSE(size) << "two spill files in " << directory;
        size = fs::file_size(entry.path());
    }
    return size;
}

// One stream of `spill` for each text, all written at once from threads of
// their own, each text in pieces of the size beside it.
std::vector<SpilledOutput> written_at_once(OutputSpill& spill,
                                           const std::vector<std::pair<std::string, std::size_t>>& written) {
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
    return outputs;
}

OutputCut at_ceiling(std::string limit) {
    return OutputCut{OutputCut::Reason::Ceiling, "the run's output reached the limit of " + std::move(limit)};
}

TEST(Spill, StreamsPastMemoryComeBackWholeAndInOrderWithNothingLeftInTheDirectory) {
    const auto dir = private_directory();
    OutputSpill spill(dir.path(), {.per_stream_in_memory = 1000, .all_in_memory = 1500, .all_on_disk = no_ceiling});
    // Four streams written at once from their own threads, in pieces of
    // different sizes; the long one goes past memory, the others may.
    const std::vector<std::pair<std::string, std::size_t>> written = {
        {numbered('a', 200'000), 4096}, {numbered('b', 900), 100}, {numbered('c', 1001), 1}, {"", 7}};
    const auto outputs = written_at_once(spill, written);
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
    OutputSpill spill(dir.path(), {.all_on_disk = no_ceiling});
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
    OutputSpill spill(missing, {.per_stream_in_memory = 8, .all_in_memory = 12, .all_on_disk = no_ceiling});
    SpilledOutput first(spill);
    first.append("12345");
    first.append("6789abc");
    first.append("later");
    EXPECT_EQ(read_all(first), "12345678");
    EXPECT_EQ(first.size(), 8u);
    ASSERT_TRUE(first.cut_short());
    EXPECT_EQ(*first.cut_short(), (OutputCut{OutputCut::Reason::Unwritable, "No such file or directory"}));
    EXPECT_EQ(first.directory(), missing);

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

TEST(Spill, TheFileStopsAtItsCeilingAndTheStreamThatNeededRoomIsCut) {
    struct Case {
        const char* name;
        SpillLimits limits;
        std::vector<std::string> appended;
        std::string kept;
        std::uint64_t file_size;  // the file's length once all is appended
        bool cut;
    };
    const std::string three_pieces = numbered('p', 3 * 64 * 1024);
    const std::uint64_t two_pieces_and_five = 2 * 64 * 1024 + 5;
    const Case cases[] = {
        {"exactly the ceiling fits", {.all_on_disk = 10}, {"01234", "56789"}, "0123456789", 10, false},
        {"one byte past the ceiling", {.all_on_disk = 10}, {"0123456789", "x", "later"}, "0123456789", 10, true},
        {"the ceiling hit inside one piece", {.all_on_disk = 10}, {"0123456789abc"}, "0123456789", 10, true},
        {"memory first, then the file up to the ceiling",
         {.per_stream_in_memory = 4, .all_in_memory = 4, .all_on_disk = 6},
         {"abcd", "efghijk"},
         "abcdef",
         6,
         true},
        // Memory cannot move to the file whole: it stays, and is read once,
        // not again from the part that reached the file.
        {"memory larger than the ceiling",
         {.per_stream_in_memory = 8, .all_in_memory = 8, .all_on_disk = 5},
         {"12345678", "9"},
         "12345678",
         0,
         true},
        {"no room at all", {.all_on_disk = 0}, {"a"}, "", 0, true},
        {"a ceiling past several pieces of the file",
         {.all_on_disk = two_pieces_and_five},
         {three_pieces},
         three_pieces.substr(0, two_pieces_and_five),
         two_pieces_and_five,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = private_directory();
        OutputSpill spill(dir.path(), c.limits);
        SpilledOutput output(spill);
        for (const auto& piece : c.appended) output.append(piece);
        EXPECT_EQ(read_all(output), c.kept);
        EXPECT_EQ(output.size(), c.kept.size());
        EXPECT_EQ(spill_file_size(dir.path()).value_or(0), c.file_size);
        if (c.cut) {
            ASSERT_TRUE(output.cut_short());
            EXPECT_EQ(*output.cut_short(), at_ceiling(quorvan::support::size_text(c.limits.all_on_disk)));
        } else {
            EXPECT_FALSE(output.cut_short());
        }
    }
}

TEST(Spill, StreamsWritingAtOnceShareOneCeilingAndFillItExactly) {
    // Four nodes each print past the ceiling, together, in pieces of
    // different sizes: each keeps a beginning of its own output and is cut,
    // and together they keep exactly the ceiling, which is also the file's
    // length.
    constexpr std::uint64_t ceiling = 100'000;
    const auto dir = private_directory();
    OutputSpill spill(dir.path(), {.all_on_disk = ceiling});
    const std::vector<std::pair<std::string, std::size_t>> written = {{numbered('a', 110'000), 4096},
                                                                      {numbered('b', 120'000), 100},
                                                                      {numbered('c', 130'000), 1},
                                                                      {numbered('d', 140'000), 65'537}};
    const auto outputs = written_at_once(spill, written);
    std::uint64_t kept = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const auto text = read_all(outputs[i]);
        EXPECT_EQ(text, written[i].first.substr(0, text.size()));
        EXPECT_EQ(outputs[i].size(), text.size());
        kept += text.size();
        ASSERT_TRUE(outputs[i].cut_short());
        EXPECT_EQ(*outputs[i].cut_short(), at_ceiling("100000 bytes"));
    }
    EXPECT_EQ(kept, ceiling);
    EXPECT_EQ(spill_file_size(dir.path()), ceiling);
}

TEST(Spill, MemoryThatReachesTheFileOnlyInPartIsReadOnce) {
    // The file system takes 70,000 bytes of the 100,000 that move from
    // memory (more than the file is taken in at a time), then refuses:
    // memory still holds them all, and what reached the file must not come
    // back a second time.
    const auto dir = private_directory();
    const std::string kept = numbered('m', 100'000);
    OutputSpill spill(dir.path(),
                      {.per_stream_in_memory = kept.size(), .all_in_memory = kept.size(), .all_on_disk = no_ceiling});
    SpilledOutput output(spill);
    output.append(kept);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 70'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    output.append("later");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(read_all(output) == kept);
    EXPECT_EQ(output.size(), kept.size());
    ASSERT_TRUE(output.cut_short());
    EXPECT_EQ(*output.cut_short(), (OutputCut{OutputCut::Reason::Unwritable, "File too large"}));
}

}  // namespace
}  // namespace zelk::util
