#pragma once
// The one error a body decoding yields: a message and the place where the
// reader stood when it found the problem. Lines count from 1; the column is
// the number of bytes from the start of that line up to the position.

#include <cstddef>
#include <string>

#include <tl/expected.hpp>

namespace quorvan::json {

struct DecodeError {
    std::string message;
    std::size_t line = 1;
    std::size_t column = 0;

    bool operator==(const DecodeError&) const = default;
};

template <class T>
using Decoded = tl::expected<T, DecodeError>;

// "missing field `name` at line 1 column 12".
std::string describe(const DecodeError& error);

}  // namespace quorvan::json
