#include "core/store/WalWriteCoalescer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace plovik {

namespace {

constexpr size_t kMaxHeld = size_t{4} << 20;
// The default VFS takes at most 128 KiB minus one byte in one write.
constexpr size_t kWriteChunk = size_t{120} << 10;
constexpr int kFrameHeaderSize = 24;

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

struct ShimFile;

// The main database file of each open connection, found again from the log's name when the log is opened.
std::mutex g_registryMutex;
std::map<const char*, ShimFile*> g_databases;

struct ShimFile {
    sqlite3_file base;  // first: SQLite sees this
    sqlite3_file* real = nullptr;
    bool isWal = false;
    const char* databaseName = nullptr;
    ShimFile* wal = nullptr;       // a database's log, while open
    ShimFile* database = nullptr;  // a log's database, while open
    std::string* held = nullptr;   // a log's writes not yet passed on
    sqlite3_int64 heldAt = 0;      // the file offset of held's first byte
    sqlite3_int64 written = 0;     // a log's end as written or held since its header was last written
    bool commitPending = false;    // the last write was a commit frame's header
};

ShimFile* shim(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file);
}

int flush(ShimFile* f) {
    if (!f || !f->held || f->held->empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    for (size_t done = 0; done < f->held->size() && rc == SQLITE_OK; done += kWriteChunk) {
        const size_t amount = std::min(kWriteChunk, f->held->size() - done);
        rc = f->real->pMethods->xWrite(f->real, f->held->data() + done, static_cast<int>(amount),
                                       f->heldAt + static_cast<sqlite3_int64>(done));
    }
    f->held->clear();
    return rc;
}

int flushLog(ShimFile* f) {
    return flush(f->isWal ? f : f->wal);
}

int xClose(sqlite3_file* file) {
    ShimFile* f = shim(file);
    int rc = flushLog(f);
    if (f->isWal) {
        if (f->database) f->database->wal = nullptr;
        delete f->held;
        f->held = nullptr;
    } else if (f->databaseName) {
        std::lock_guard lock(g_registryMutex);
        auto it = g_databases.find(f->databaseName);
        if (it != g_databases.end() && it->second == f) g_databases.erase(it);
        if (f->wal) f->wal->database = nullptr;
    }
    const int closed = f->real->pMethods->xClose(f->real);
    return rc != SQLITE_OK ? rc : closed;
}

int xRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    ShimFile* f = shim(file);
    if (!f->isWal) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    // A log starts over with its header at offset 0.
    if (offset == 0) f->written = 0;
    if (offset < f->written) {
        // A frame written before is written again: a page changed once more after it went to the log, or the
        // frame headers whose checksums SQLite rewrites at commit (the last one being the commit frame's). It
        // goes to the file now, after what is held (which it may overwrite), so that its error fails the commit.
        if (int rc = flush(f); rc != SQLITE_OK) return rc;
        f->commitPending = false;
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    std::string& held = *f->held;
    if (!held.empty() && offset != f->heldAt + static_cast<sqlite3_int64>(held.size())) {
        if (int rc = flush(f); rc != SQLITE_OK) return rc;
    }
    // A frame header whose "database size after commit" is not zero starts the commit frame; once its page
    // follows, the transaction's frames go to the file, so an error still fails this commit.
    const bool commitPage = f->commitPending;
    f->commitPending = false;
    if (amount == kFrameHeaderSize) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        f->commitPending = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    }
    f->written = std::max(f->written, offset + amount);
    if (held.empty()) f->heldAt = offset;
    try {
        held.append(static_cast<const char*>(data), static_cast<size_t>(amount));
    } catch (const std::bad_alloc&) {
        // Out of memory: the write goes to the file as it is, after what is held.
        if (int rc = flush(f); rc != SQLITE_OK) return rc;
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    }
    if (commitPage || held.size() >= kMaxHeld) return flush(f);
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    if (f->isWal) f->written = std::min(f->written, size);
    return f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file* file, int flags) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int xLock(sqlite3_file* file, int level) {
    return shim(file)->real->pMethods->xLock(shim(file)->real, level);
}

int xUnlock(sqlite3_file* file, int level) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xUnlock(f->real, level);
}

int xCheckReservedLock(sqlite3_file* file, int* out) {
    return shim(file)->real->pMethods->xCheckReservedLock(shim(file)->real, out);
}

int xFileControl(sqlite3_file* file, int op, void* arg) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int xSectorSize(sqlite3_file* file) {
    return shim(file)->real->pMethods->xSectorSize(shim(file)->real);
}

int xDeviceCharacteristics(sqlite3_file* file) {
    return shim(file)->real->pMethods->xDeviceCharacteristics(shim(file)->real);
}

int xShmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** out) {
    return shim(file)->real->pMethods->xShmMap(shim(file)->real, page, pageSize, extend, out);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

// SQLite calls this before it publishes a new log index header: every frame must be in the file by then.
// There is no way to report an error here. Nothing of a commit should still be held: its commit frame flushed
// what came before it, and frames written again go to the file at once; this flush is a safety net.
void xShmBarrier(sqlite3_file* file) {
    ShimFile* f = shim(file);
    flushLog(f);
    f->real->pMethods->xShmBarrier(f->real);
}

int xShmUnmap(sqlite3_file* file, int deleteFlag) {
    return shim(file)->real->pMethods->xShmUnmap(shim(file)->real, deleteFlag);
}

int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    ShimFile* f = shim(file);
    if (int rc = flushLog(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFetch(f->real, offset, amount, out);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return shim(file)->real->pMethods->xUnfetch(shim(file)->real, offset, page);
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    ShimFile* f = new (file) ShimFile{};
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(ShimFile));
    const int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        f->base.pMethods = nullptr;
        return rc;
    }
    f->base.pMethods = &g_methods;
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        f->databaseName = name;
        try {
            std::lock_guard lock(g_registryMutex);
            g_databases[name] = f;
        } catch (const std::bad_alloc&) {
            f->real->pMethods->xClose(f->real);
            f->base.pMethods = nullptr;
            return SQLITE_NOMEM;
        }
    } else if (name && (flags & SQLITE_OPEN_WAL)) {
        f->isWal = true;
        f->held = new (std::nothrow) std::string();
        if (!f->held) {
            f->real->pMethods->xClose(f->real);
            f->base.pMethods = nullptr;
            return SQLITE_NOMEM;
        }
        std::lock_guard lock(g_registryMutex);
        auto it = g_databases.find(sqlite3_filename_database(name));
        if (it != g_databases.end()) {
            f->database = it->second;
            it->second->wal = f;
        }
    }
    return SQLITE_OK;
}

}  // namespace

const char* installWalWriteCoalescer() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base) return;
        sqlite3_io_methods methods{};
        methods.iVersion = 3;
        methods.xClose = xClose;
        methods.xRead = xRead;
        methods.xWrite = xWrite;
        methods.xTruncate = xTruncate;
        methods.xSync = xSync;
        methods.xFileSize = xFileSize;
        methods.xLock = xLock;
        methods.xUnlock = xUnlock;
        methods.xCheckReservedLock = xCheckReservedLock;
        methods.xFileControl = xFileControl;
        methods.xSectorSize = xSectorSize;
        methods.xDeviceCharacteristics = xDeviceCharacteristics;
        methods.xShmMap = xShmMap;
        methods.xShmLock = xShmLock;
        methods.xShmBarrier = xShmBarrier;
        methods.xShmUnmap = xShmUnmap;
        methods.xFetch = xFetch;
        methods.xUnfetch = xUnfetch;
        g_methods = methods;
        g_vfs = *g_base;
        g_vfs.zName = "plovik";
        g_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_base->szOsFile;
        g_vfs.xOpen = xOpen;
        g_vfs.pNext = nullptr;
        // Not the process's default: only the store's own connections, which name it, go through it.
        if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) g_base = nullptr;
    });
    return g_base ? g_vfs.zName : nullptr;
}

}  // namespace plovik
