// The store's log write coalescing in front of a VFS that fails one write: when a transaction outgrows the page
// cache, SQLite writes some of its frames to the log early and writes them again later, last of all the commit
// frame's header with its final checksum. A failure of that last write must fail the commit; were it swallowed,
// readers would see the transaction while the log on disk ends before it, and a crash would lose it.
//
// This file is a test executable of its own: the fault VFS has to be the process's default before the store
// puts its own in front of whatever the default is.

#include "core/common/Errors.h"
#include "core/store/Database.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <string>

namespace plovik {
namespace {

using test::TempDir;

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_faultVfs;
sqlite3_io_methods g_faultMethods;
std::atomic<bool> g_armed{false};
std::atomic<int> g_failed{0};

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool isWal;
    sqlite3_int64 end;  // how far the log has been written
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<FaultFile*>(file)->real;
}

int faultWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* f = reinterpret_cast<FaultFile*>(file);
    if (f->isWal && g_armed && amount == 24 && offset + amount <= f->end) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        if ((bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0) {  // a commit frame's header, written again
            ++g_failed;
            return SQLITE_IOERR_WRITE;
        }
    }
    if (f->isWal && offset + amount > f->end) f->end = offset + amount;
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

int faultOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = new (file) FaultFile{};
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(FaultFile));
    f->isWal = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    f->base.pMethods = rc == SQLITE_OK && f->real->pMethods ? &g_faultMethods : nullptr;
    return rc;
}

void installFaultVfs() {
    g_real = sqlite3_vfs_find(nullptr);
    ASSERT_NE(g_real, nullptr);
    g_faultMethods = sqlite3_io_methods{
        .iVersion = 3,
        .xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
        .xRead = [](sqlite3_file* f, void* b, int n,
                    sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
        .xWrite = faultWrite,
        .xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
        .xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
        .xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
        .xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
        .xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
        .xCheckReservedLock = [](sqlite3_file* f,
                                 int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
        .xFileControl = [](sqlite3_file* f, int op,
                           void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); },
        .xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        .xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        .xShmMap = [](sqlite3_file* f, int p, int s, int e,
                      void volatile** out) { return real(f)->pMethods->xShmMap(real(f), p, s, e, out); },
        .xShmLock = [](sqlite3_file* f, int o, int n,
                       int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); },
        .xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        .xShmUnmap = [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); },
        .xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n,
                     void** out) { return real(f)->pMethods->xFetch(real(f), o, n, out); },
        .xUnfetch = [](sqlite3_file* f, sqlite3_int64 o,
                       void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
    };
    g_faultVfs = *g_real;
    g_faultVfs.zName = "fault";
    g_faultVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
    g_faultVfs.xOpen = faultOpen;
    g_faultVfs.pNext = nullptr;
    ASSERT_EQ(sqlite3_vfs_register(&g_faultVfs, 1), SQLITE_OK);
}

int64_t rows(Database& db) {
    return db.read([](Connection& c) { return c.fetchValue<int64_t>("SELECT COUNT(*) FROM t").value_or(-1); });
}

// Inserts enough rows through a tiny page cache that pages go to the log before the commit, then changes
// many of them again.
void bigTransaction(Database& db) {
    db.write([](Connection& c) {
        for (int i = 0; i < 20000; ++i) {
            c.execute("INSERT INTO t (a, b) VALUES (?, ?)", int64_t{i}, "row " + std::to_string(i * 7919 % 20011));
        }
        c.exec("UPDATE t SET b = b || ' again' WHERE a % 3 = 0");
    });
}

TEST(WalWriteCoalescer, AFailedRewriteOfTheCommitFrameFailsTheCommit) {
    installFaultVfs();
    TempDir dir;
    {
        auto db = Database::openFile(dir / "db.sqlite");
        db->writeWithoutTransaction([](Connection& c) {
            c.exec("PRAGMA cache_size = 5");
            c.exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)");
            c.exec("CREATE INDEX t_b ON t (b)");
        });

        g_armed = true;
        EXPECT_THROW(bigTransaction(*db), StoreError);
        g_armed = false;
        ASSERT_GE(g_failed.load(), 1) << "the transaction did not write its commit frame's header again";
        EXPECT_EQ(rows(*db), 0);

        // The same transaction without the fault commits.
        bigTransaction(*db);
        EXPECT_EQ(rows(*db), 20000);
    }
    auto reopened = Database::openFile(dir / "db.sqlite");
    EXPECT_EQ(reopened->read([](Connection& c) { return c.fetchValue<std::string>("PRAGMA integrity_check"); }),
              std::optional<std::string>("ok"));
    EXPECT_EQ(rows(*reopened), 20000);
}

}  // namespace
}  // namespace plovik
