// Prints COUNT texts of LENGTH bytes, one a line, each PREFIX followed by
// printable bytes, that all share one value under this libstdc++'s
// std::hash<std::string_view>: the crafted FIDs and keys of
// listed_matches.py, which builds this file itself.
//
//     std_hash_collisions PREFIX LENGTH COUNT

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "test_support/std_hash_collisions.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PREFIX LENGTH COUNT\n", argv[0]);
        return 2;
    }
    const std::string_view prefix = argv[1];
    const auto length = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    const auto count = static_cast<std::size_t>(std::strtoul(argv[3], nullptr, 10));
    if (length % 8 != 0 || length < prefix.size() + 16) {
        std::fprintf(stderr, "LENGTH must be a multiple of 8, at least 16 more than the prefix\n");
        return 2;
    }
    const auto texts = zelk_test::texts_sharing_std_hash(prefix, length, count);
    const std::size_t shared = std::hash<std::string_view>{}(texts.front());
    for (const auto& text : texts) {
        if (std::hash<std::string_view>{}(text) != shared) {
            std::fprintf(stderr, "a text does not share the value: this libstdc++ hashes otherwise\n");
            return 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
