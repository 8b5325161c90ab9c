#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace plovik {

// Maps every whole page of [data, data + bytes) now, writable, in one request to the system, instead of one page
// fault per page on its first write. A fresh block of megabytes is otherwise mapped a fault at a time, which can
// cost far more than writing it: tens of microseconds a page under some virtual machines, where the same request
// maps the block twenty times faster. Large pages are asked for first (adviseLargePages). Best effort: where the
// system cannot, nothing happens and the pages are mapped on their first write as usual. Never changes the block's
// contents.
void prefault(void* data, size_t bytes);

// The two halves of prefault, for a block that several threads write a part each: large pages for the whole block
// where the system offers them on request (over the 2 MiB pages that lie wholly inside it: a block written whole
// wastes none of them, and each maps hundreds of small pages' worth at once), asked once by the thread that
// allocates it, since the request stops every thread's page faults while it runs; then each part populated by the
// thread that writes it.
void adviseLargePages(void* data, size_t bytes);
void populate(void* data, size_t bytes);

// Blocks of at least this size are prefaulted by PrefaultAllocator; smaller ones mostly come out of memory the
// allocator has already mapped.
inline constexpr size_t kPrefaultBytes = size_t{1} << 20;

// std::allocator, but a block of kPrefaultBytes or more is prefaulted before it is handed out: for arrays of an entry
// per reply, allocated and written at once.
template <typename T>
struct PrefaultAllocator {
    using value_type = T;

    PrefaultAllocator() = default;
    template <typename U>
    PrefaultAllocator(const PrefaultAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        T* data = std::allocator<T>().allocate(n);
        if (n * sizeof(T) >= kPrefaultBytes) prefault(data, n * sizeof(T));
        return data;
    }
    void deallocate(T* data, size_t n) noexcept { std::allocator<T>().deallocate(data, n); }

    template <typename U>
    bool operator==(const PrefaultAllocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using PrefaultVector = std::vector<T, PrefaultAllocator<T>>;

}  // namespace plovik
