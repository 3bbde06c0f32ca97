#include "util/keyed_string_hash.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/std_hash_collisions.hpp"
#include "util/process.hpp"
#include "util/text_view_set.hpp"

namespace zelk::util {
namespace {

// The reference SipHash-2-4 outputs for key 00 01 .. 0f and the messages
// 00 01 .. (n - 1), n = 0 to 63, each output read little-endian.
constexpr std::uint64_t reference_outputs[64] = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a, 0x85676696d7fb7e2d, 0xcf2794e0277187b7,
    0x18765564cd99a68d, 0xcbc9466e58fee3ce, 0xab0200f58b01d137, 0x93f5f5799a932462, 0x9e0082df0ba9e4b0,
    0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7, 0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee,
    0xa129ca6149be45e5, 0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794, 0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd,
    0xbed65cf21aa2ee98, 0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8, 0xb8ad50c6f649af94,
    0xbce192de8a85b8ea, 0x17d835b85bbb15f3, 0x2f2e6163076bcfad, 0xde4daaaca71dc9a5, 0xa6a2506687956571,
    0xad87a3535c49ef28, 0x32d892fad841c342, 0x7127512f72f27cce, 0xa7f32346f95978e3, 0x12e0b01abb051238,
    0x15e034d40fa197ae, 0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d, 0x9abfd8766a33735c,
    0x0e3ea96b5304a7d0, 0xad0c42d6fc585992, 0x187306c89bc215a9, 0xd4a60abcf3792b95, 0xf935451de4f21df2,
    0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb, 0xe612a3cb9ecba951, 0xc766e62cfcadaf96,
    0xee64435a9752fe72, 0xa192d576b245165a, 0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f, 0x7fa8220ba3b2ecea,
    0x245731c13ca42499, 0xb78dbfaf3a8d83bd, 0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
    0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57, 0x958a324ceb064572,
};

TEST(KeyedStringHash, SipHash24GivesTheReferenceOutputs) {
    const SipHashKey key{0x0706050403020100, 0x0f0e0d0c0b0a0908};
    std::string message;
    for (const std::uint64_t expected : reference_outputs) {
        EXPECT_EQ(sip_hash(key, message, 2, 4), expected) << "message of " << message.size() << " bytes";
        message.push_back(static_cast<char>(message.size()));
    }
}

// The most texts one bucket of `container` holds.
template <class Container>
std::size_t fullest_bucket(const Container& container) {
    std::size_t most = 0;
    for (std::size_t bucket = 0; bucket < container.bucket_count(); ++bucket) {
        most = std::max(most, container.bucket_size(bucket));
    }
    return most;
}

// With about one text a bucket, a bucket of more than 12 comes once in some
// hundreds of thousands of runs from an even hash; the hash before put every
// one of these texts in a single bucket, whatever its per-process seed.
constexpr std::size_t handful = 12;

TEST(KeyedStringHash, TextsSharingOneStdHashSpreadOverTheBuckets) {
    const auto crafted = zelk_test::texts_sharing_std_hash("inst_", 24, 1000);
    const std::size_t shared = std::hash<std::string_view>{}(crafted.front());
    for (const auto& text : crafted) ASSERT_EQ(std::hash<std::string_view>{}(text), shared) << text;

    const TextViewSet views = view_set(crafted);
    TextSet texts(crafted.begin(), crafted.end());
    TextMap<std::size_t> map;
    for (const auto& text : crafted) map.emplace(text, map.size());
    ASSERT_EQ(views.size(), crafted.size());  // every crafted text a different one
    ASSERT_EQ(texts.size(), crafted.size());
    ASSERT_EQ(map.size(), crafted.size());
    EXPECT_LE(fullest_bucket(views), handful);
    EXPECT_LE(fullest_bucket(texts), handful);
    EXPECT_LE(fullest_bucket(map), handful);
}

// A hash of the same shape keyed by putting the secret in as its seed
// would still give these texts one bucket.
TEST(KeyedStringHash, TextsSharingTheOldHashUnderEverySeedSpreadOverTheBuckets) {
    const auto crafted = zelk_test::texts_sharing_any_seeded_hash(10);
    for (const std::uint64_t seed : {0xc70f6907ULL, 0ULL, 0x9e3779b97f4a7c15ULL}) {
        const auto shared = zelk_test::std_hash_detail::hash_bytes(crafted.front(), seed);
        for (const auto& text : crafted) ASSERT_EQ(zelk_test::std_hash_detail::hash_bytes(text, seed), shared);
    }
    const TextSet texts(crafted.begin(), crafted.end());
    ASSERT_EQ(texts.size(), crafted.size());
    EXPECT_LE(fullest_bucket(texts), handful);
}

// A getrandom stand-in that plays its answers in turn, the last one again
// and again, and counts its calls; a negative answer is -1 with that errno.
struct ScriptedGetrandom {
    std::vector<int> answers;
    int calls = 0;

    ssize_t operator()(unsigned char* out, std::size_t size) {
        const int answer = answers[std::min<std::size_t>(calls, answers.size() - 1)];
        ++calls;
        if (answer < 0) {
            errno = -answer;
            return -1;
        }
        const std::size_t given = std::min<std::size_t>(answer, size);
        std::memset(out, 'g', given);
        return static_cast<ssize_t>(given);
    }
};

// The read end of a pipe that holds `bytes` and then ends, as /dev/urandom
// would read if it ended early; -1 when `bytes` is negative (no such file).
int urandom_of(int bytes) {
    if (bytes < 0) return -1;
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const std::string content(static_cast<std::size_t>(bytes), 'u');
    EXPECT_EQ(::write(ends[1], content.data(), content.size()), bytes);
    ::close(ends[1]);
    return ends[0];
}

TEST(KernelRandom, EachSourceFailingFallsBackOrFails) {
    struct Case {
        const char* name;
        std::vector<int> getrandom;  // answers in turn
        int urandom;                 // bytes it holds; -1: it cannot be opened
        bool filled;
        char from;  // the source of every byte when filled
        int getrandom_calls;
    } const cases[] = {
        {"getrandom in two pieces", {10, 6}, -1, true, 'g', 2},
        {"interrupted once", {-EINTR, 16}, -1, true, 'g', 2},
        {"no getrandom in the kernel", {-ENOSYS}, 16, true, 'u', 1},
        {"getrandom refused", {-EPERM}, 16, true, 'u', 1},
        {"getrandom gives no byte", {0}, 16, true, 'u', 1},
        {"a short piece, then no byte", {5, 0}, 16, true, 'u', 2},
        {"urandom ends early", {-ENOSYS}, 15, false, 0, 1},
        {"no byte and urandom ends early", {0}, 5, false, 0, 1},
        {"no source at all", {-ENOSYS}, -1, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A loop that takes no byte for progress would spin here for ever:
        // the answer after a hundred calls stops it, and the count fails it.
        std::vector<int> answers = c.getrandom;
        const int last = answers.back();
        answers.resize(100, last);
        answers.push_back(-EIO);
        ScriptedGetrandom getrandom{answers};
        int opened = 0;
        const RandomSources sources{std::ref(getrandom), [&] {
                                        ++opened;
                                        return urandom_of(c.urandom);
                                    }};
        unsigned char bytes[16] = {};
        EXPECT_EQ(kernel_random(sources, bytes, sizeof bytes), c.filled);
        EXPECT_EQ(getrandom.calls, c.getrandom_calls);
        EXPECT_EQ(opened, c.from == 'g' ? 0 : 1);
        if (c.filled) {
            EXPECT_EQ(std::string(bytes, bytes + sizeof bytes), std::string(sizeof bytes, c.from));
        }
    }
}

TEST(KeyedStringHash, EachProcessDrawsItsOwnKey) {
    // One text hashed in two processes: under one key for all, anybody who
    // ran the program once would know which texts collide in every run.
    std::vector<std::string> printed;
    for (int process = 0; process < 2; ++process) {
        SpawnOptions options;
        options.argv = {ZELK_TEXT_HASH_PRINTER, "inst_0123"};
        options.stdout_mode = Stdio::Capture;
        options.stderr_mode = Stdio::Capture;
        const auto output = run(options);
        ASSERT_TRUE(output) << output.error().message();
        ASSERT_TRUE(output->status.success()) << output->stderr_bytes;
        printed.push_back(output->stdout_bytes);
    }
    EXPECT_FALSE(printed[0].empty());
    EXPECT_NE(printed[0], printed[1]);
}

}  // namespace
}  // namespace zelk::util
