#pragma once

namespace plovik {

// Registers, once per process, an SQLite VFS in front of the default one (without making it the default) that gathers
// the writes of a transaction's write-ahead-log frames into one write. SQLite writes every frame as two writes (its
// header, then the page), so a commit of a dozen pages costs two dozen system calls; on a scan that saves thousands of
// small files one transaction each, those calls are most of the writer's time.
//
// Frames are held back only until the commit frame has been written, and always before anything else touches
// the log or the shared index (a read, a sync, a lock, a barrier), so other connections never see a commit
// whose frames are not in the file, and a failed write still fails the commit that made it.
// Returns the VFS's name for opening connections through it, or nothing when it could not be registered (the
// connections then use SQLite's default).
const char* installWalWriteCoalescer();

}  // namespace plovik
