#pragma once
// A decoded success together with the size of the body it was read from and
// the memory its decoded value takes. The client only reports the sizes;
// what a caller may keep in all (the pages of one listing) is the caller's
// to decide. Both count: the decoded value may be larger or smaller than
// its text.

#include <cstddef>
#include <type_traits>

namespace quorvan::http {

template <class M>
struct Received {
    M value;
    // The response body's length in bytes, as received (before it was made
    // valid UTF-8 and decoded).
    std::size_t body_bytes = 0;
    // What decoding the body built, as json::DecodeBudget counts it.
    std::size_t decoded_bytes = 0;
};

template <class T>
struct is_received : std::false_type {};
template <class M>
struct is_received<Received<M>> : std::true_type {};

}  // namespace quorvan::http
