// Replaces the global operator new and delete of this test binary, every
// form but the over-aligned ones (which the library keeps to itself, from
// aligned_alloc to free), so that the bytes held are known at any moment.
// Under AddressSanitizer these take the place of its own: every block still
// comes from its malloc, and a write past a block's end or a block never
// freed is still reported.

#include "live_allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Each block starts with its size, in a header as large as new's alignment
// so that what follows stays aligned: a block freed by any form of delete
// gives its size back.
constexpr std::size_t header = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

std::atomic<std::size_t> live{0};

void* allocate(std::size_t size) {
    for (;;) {
        if (size <= std::numeric_limits<std::size_t>::max() - header) {
            if (void* block = std::malloc(header + size)) {
                *static_cast<std::size_t*>(block) = size;
                live.fetch_add(size, std::memory_order_relaxed);
                return static_cast<char*>(block) + header;
            }
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocate_or_null(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - header;
    live.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

namespace quorvan::models::testing {

std::size_t live_heap_bytes() noexcept { return live.load(std::memory_order_relaxed); }

}  // namespace quorvan::models::testing

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
