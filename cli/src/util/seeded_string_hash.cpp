#include "util/seeded_string_hash.hpp"

#include <functional>
#include <random>

namespace zelk::util {

std::size_t SeededStringHash::operator()(std::string_view text) const noexcept {
    static const std::size_t seed = [] {
        std::random_device device;
        return (static_cast<std::size_t>(device()) << 32) ^ device();
    }();
    std::size_t h = std::hash<std::string_view>{}(text) ^ seed;
    // Mix so the seed reaches the bits the buckets are chosen from.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

}  // namespace zelk::util
