#include "util/keyed_string_hash.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace zelk::util {

namespace {

constexpr std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void rounds(int count) {
        for (int i = 0; i < count; ++i) {
            v0 += v1;
            v1 = rotate(v1, 13);
            v1 ^= v0;
            v0 = rotate(v0, 32);
            v2 += v3;
            v3 = rotate(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = rotate(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = rotate(v1, 17);
            v1 ^= v2;
            v2 = rotate(v2, 32);
        }
    }

    void absorb(std::uint64_t block, int block_rounds) {
        v3 ^= block;
        rounds(block_rounds);
        v0 ^= block;
    }
};

std::uint64_t little_endian(const char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return value;
}

// Inlined with constant rounds where the hash of every container calls it.
inline std::uint64_t sip_hash_inline(const SipHashKey& key, std::string_view bytes, int block_rounds,
                                     int final_rounds) noexcept {
    SipState state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
                   key.k1 ^ 0x7465646279746573ULL};
    const std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t at = 0; at < whole; at += 8) state.absorb(little_endian(bytes.data() + at, 8), block_rounds);
    // The last block carries the length's low byte on top of the bytes left.
    state.absorb(little_endian(bytes.data() + whole, bytes.size() - whole) | (std::uint64_t{bytes.size()} << 56),
                 block_rounds);
    state.v2 ^= 0xff;
    state.rounds(final_rounds);
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace

RandomSources kernel_random_sources() {
    return {
        [](unsigned char* out, std::size_t size) { return getrandom(out, size, 0); },
        [] { return ::open("/dev/urandom", O_RDONLY | O_CLOEXEC); },
    };
}

bool kernel_random(const RandomSources& sources, unsigned char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = sources.get_random(out + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            // No byte and no error is no progress either: a filter that
            // answers the call with success (seccomp's ERRNO(0)) does so
            // on every try, so it counts as a failure like any other.
            break;
        }
    }
    if (got == size) return true;
    const int fd = sources.open_urandom();
    if (fd < 0) return false;
    got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return got == size;
}

namespace {

SipHashKey draw_key() {
    unsigned char bytes[16];
    if (!kernel_random(kernel_random_sources(), bytes, sizeof bytes)) {
        // No kernel source at all: the library's own is the best left.
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    }
    return SipHashKey{little_endian(reinterpret_cast<const char*>(bytes), 8),
                      little_endian(reinterpret_cast<const char*>(bytes) + 8, 8)};
}

}  // namespace

std::uint64_t sip_hash(const SipHashKey& key, std::string_view bytes, int block_rounds, int final_rounds) noexcept {
    return sip_hash_inline(key, bytes, block_rounds, final_rounds);
}

std::size_t KeyedStringHash::operator()(std::string_view text) const noexcept {
    static const SipHashKey key = draw_key();
    return static_cast<std::size_t>(sip_hash_inline(key, text, 1, 3));
}

}  // namespace zelk::util
