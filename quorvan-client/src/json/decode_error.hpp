#pragma once
// The one error a body decoding yields: a message and the place where the
// reader stood when it found the problem. Lines count from 1; the column is
// the number of bytes from the start of that line up to the position.

#include <cstddef>
#include <limits>
#include <string>

#include <tl/expected.hpp>

namespace quorvan::json {

struct DecodeError {
    std::string message;
    std::size_t line = 1;
    std::size_t column = 0;

    bool operator==(const DecodeError&) const = default;
};

// What the values read from one text may take in memory, and what they
// took: the decoded objects and their strings' and lists' buffers, counted
// by the readers that build them (`Reader::charge`). The body ceilings count
// bytes received, and a value may take many times its text (an empty string
// is 3 bytes of JSON and a 32-byte std::string in a list), so the memory a
// decoding may take is bounded on its own.
struct DecodeBudget {
    std::size_t limit = std::numeric_limits<std::size_t>::max();
    std::size_t used = 0;

    bool exceeded() const noexcept { return used > limit; }
};

template <class T>
using Decoded = tl::expected<T, DecodeError>;

// "missing field `name` at line 1 column 12".
std::string describe(const DecodeError& error);

}  // namespace quorvan::json
