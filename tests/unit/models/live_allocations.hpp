#pragma once
// The bytes this test binary holds through operator new, as its own
// replacement of the global allocation functions counts them
// (live_allocations.cpp): what a value keeps allocated is what building it
// added. Sizes are the ones asked for, without the allocator's own overhead.

#include <cstddef>

namespace quorvan::models::testing {

std::size_t live_heap_bytes() noexcept;

}  // namespace quorvan::models::testing
