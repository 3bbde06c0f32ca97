#pragma once
// The hash of every map and set keyed by text in the program.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <sys/types.h>

namespace zelk::util {

// A SipHash key: its 16 bytes read as two little-endian halves.
struct SipHashKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

// SipHash of `bytes` under `key`, with `block_rounds` rounds after each
// 8-byte block and `final_rounds` at the end: (2, 4) is the reference
// SipHash-2-4, (1, 3) the one KeyedStringHash uses.
std::uint64_t sip_hash(const SipHashKey& key, std::string_view bytes, int block_rounds, int final_rounds) noexcept;

// Where the key's bytes come from, given apart so that a test can stand in
// for each way a source fails.
struct RandomSources {
    // As getrandom(2): how many bytes it put in `out`, or -1 with errno set.
    std::function<ssize_t(unsigned char* out, std::size_t size)> get_random;
    // A descriptor open on /dev/urandom, which the reader closes, or -1.
    std::function<int()> open_urandom;
};

// The kernel's own: getrandom, and /dev/urandom where it fails.
RandomSources kernel_random_sources();

// Fills `out` from getrandom, or from /dev/urandom where the kernel lacks
// getrandom, refuses it or gives no byte; false when neither gives all
// `size` bytes.
bool kernel_random(const RandomSources& sources, unsigned char* out, std::size_t size);

// SipHash-1-3 under a random key drawn once per process. The texts hashed
// are FIDs and names a platform, a node or a fetched file chose; under a
// hash anybody can compute, texts made to share one value land in one
// bucket and turn each look-up into a walk of the whole list. Not knowing
// the key, nobody can choose texts that collide, and nobody comes to rely
// on the order in which a map's entries are visited. It takes a view, so
// that a std::string and a view of the same bytes hash alike.
struct KeyedStringHash {
    std::size_t operator()(std::string_view text) const noexcept;
};

// The sets and maps keyed by text that the program builds.
using TextSet = std::unordered_set<std::string, KeyedStringHash>;
template <class Value>
using TextMap = std::unordered_map<std::string, Value, KeyedStringHash>;

}  // namespace zelk::util
