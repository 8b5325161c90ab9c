#include "core/common/Prefault.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace plovik {

namespace {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// The part of [data, data + bytes) made of whole units of `unit` bytes (a power of two), as the requests take whole
// pages; empty (begin == end) when no unit lies wholly inside.
std::pair<uintptr_t, uintptr_t> wholeUnits(const void* data, size_t bytes, uintptr_t unit) {
    const auto begin = (reinterpret_cast<uintptr_t>(data) + unit - 1) & ~(unit - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(unit - 1);
    return {begin, std::max(begin, end)};
}
#endif

}  // namespace

void adviseLargePages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto [begin, end] = wholeUnits(data, bytes, kLargePage);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void populate(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) return;
    // The pages the block shares at its ends are mapped on their first write, as usual.
    const auto [begin, end] = wholeUnits(data, bytes, page);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void prefault(void* data, size_t bytes) {
    adviseLargePages(data, bytes);
    populate(data, bytes);
}

}  // namespace plovik
