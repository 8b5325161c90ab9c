#include "core/common/FreedMemory.h"

#include "core/common/Prefault.h"

#include <atomic>
#include <cstdlib>  // defines __GLIBC__ on glibc
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plovik {

namespace {

std::atomic<bool> keeping{false};

}  // namespace

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Free memory at the top of a heap stays up to this much per heap (glibc's default gives back all beyond
    // 128 KiB, and a reader thread's heap shrinks with it).
    constexpr int kKeptTop = 1 << 30;
    // Setting the first turns off glibc's sliding threshold for blocks of their own mapping, which would start
    // again at 128 KiB: blocks up to the sliding threshold's own ceiling come from the heaps, whose freed memory
    // is kept; only larger ones are mapped alone and unmapped when freed.
    constexpr int kLargestFromHeap = 32 << 20;
    // A thread's heap (64 MiB at most; a thread's arena chains several) is unmapped whole once all of it is free
    // unless the heap before it has less than this much room left: this much makes every heap stay.
    constexpr int kPad = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TOP_PAD, kPad);
    keeping = true;
#endif
}

void warmHeap(size_t bytes) {
    if (!keeping || bytes == 0) return;
    // Well under the largest block the heaps serve, and several large pages each.
    constexpr size_t kBlock = size_t{8} << 20;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (size_t warmed = 0; warmed < bytes; warmed += kBlock) {
        void* block = std::malloc(kBlock);
        if (block == nullptr) break;
        prefault(block, kBlock);
        blocks.push_back(block);
    }
    // Newest first, so that each block joins the free space above it rather than lying between used ones.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
}

}  // namespace plovik
