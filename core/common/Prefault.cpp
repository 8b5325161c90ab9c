#include "core/common/Prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace plovik {

void prefault(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) return;
    // Only the pages wholly inside the block, as the requests take whole pages: the two it shares at its ends are
    // mapped on their first write as usual.
    const auto begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin) return;
    // Large pages where the system offers them on request, over the ones that lie wholly inside the block: a block
    // written whole wastes none of them, and each maps hundreds of small pages' worth at once. Either request may
    // fail (a kernel older than 5.14 answers EINVAL to the second): the pages are then mapped as usual.
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t largeBegin = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t largeEnd = end & ~(kLargePage - 1);
    if (largeEnd > largeBegin) madvise(reinterpret_cast<void*>(largeBegin), largeEnd - largeBegin, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace plovik
