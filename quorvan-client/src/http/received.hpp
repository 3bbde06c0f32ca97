#pragma once
// A decoded success together with the size of the body it was read from.
// The client only reports the size; what a caller may keep in all (the
// pages of one listing) is the caller's to decide, and the bytes as they
// came over the wire are what it counts: the decoded value may be larger
// or smaller than its text.

#include <cstddef>
#include <type_traits>

namespace quorvan::http {

template <class M>
struct Received {
    M value;
    // The response body's length in bytes, as received (before it was made
    // valid UTF-8 and decoded).
    std::size_t body_bytes = 0;
};

template <class T>
struct is_received : std::false_type {};
template <class M>
struct is_received<Received<M>> : std::true_type {};

}  // namespace quorvan::http
