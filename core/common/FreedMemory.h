#pragma once

#include <cstddef>

namespace plovik {

// Keeps the memory the program frees for its own next use instead of handing it back to the system. The app
// loads every stored chat (about half a gigabyte for a million replies) after each scan and frees the previous
// load; memory handed back must be faulted in page by page when the next load takes it again, which costs more
// than reading the chats on a machine whose page faults are slow, and more still on the load's reader threads,
// whose allocator heaps give back everything freed at their top. Programs that load the chats call it first
// thing in main, before any thread starts; the core never changes the allocator on its own.
void keepFreedMemory();

// Maps about `bytes` more of the calling thread's allocator heap now, in large blocks (large pages where the
// system offers them on request), and frees them again for the thread's next allocations, which then find their
// pages mapped: a load that fills half a gigabyte with small allocations otherwise takes a page fault per 4 KiB
// page, tens of microseconds each under some virtual machines. Nothing unless keepFreedMemory was called: freed
// memory handed back at once would be mapped for nothing.
void warmHeap(size_t bytes);

}  // namespace plovik
