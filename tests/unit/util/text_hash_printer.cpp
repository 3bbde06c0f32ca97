// Prints the keyed hash of its one argument, so that a test can hash one
// text in two processes and compare.
#include <cstdio>
#include <string_view>

#include "util/keyed_string_hash.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::printf("%zu\n", zelk::util::KeyedStringHash{}(std::string_view(argv[1])));
    return 0;
}
