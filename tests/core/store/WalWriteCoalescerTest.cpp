#include "core/common/Errors.h"
#include "core/store/Database.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace plovik {
namespace {

using test::TempDir;

struct Totals {
    int64_t rows = 0;
    int64_t bytes = 0;
};

Totals readTotals(Database& db) {
    return db.read([](Connection& c) {
        auto q = c.query("SELECT COUNT(*), COALESCE(SUM(LENGTH(b)), 0) FROM t");
        q.step();
        return Totals{q.get<int64_t>(0), q.get<int64_t>(1)};
    });
}

void insertBlob(Database& db, size_t bytes) {
    db.write([&](Connection& c) { c.execute("INSERT INTO t (b) VALUES (?)", std::string(bytes, 'x')); });
}

// Commits of every size — a few bytes, more than one write of the default VFS can take, more than the
// coalescer holds back — are all in the log before a reader on another connection looks.
TEST(WalWriteCoalescer, ReadersSeeEveryCommitWhole) {
    TempDir dir;
    auto db = Database::openFile(dir / "db.sqlite");
    db->write([](Connection& c) { c.exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b BLOB)"); });
    Totals expected;
    for (size_t bytes : {size_t{10}, size_t{200} << 10, size_t{6} << 20, size_t{3}, size_t{130} << 10}) {
        for (int i = 0; i < 20; ++i) {
            insertBlob(*db, bytes);
            ++expected.rows;
            expected.bytes += static_cast<int64_t>(bytes);
        }
        const Totals seen = readTotals(*db);
        EXPECT_EQ(seen.rows, expected.rows);
        EXPECT_EQ(seen.bytes, expected.bytes);
    }
    db.reset();
    auto reopened = Database::openFile(dir / "db.sqlite");
    EXPECT_EQ(reopened->read([](Connection& c) { return c.fetchValue<std::string>("PRAGMA integrity_check"); }),
              std::optional<std::string>("ok"));
    EXPECT_EQ(readTotals(*reopened).rows, expected.rows);
}

// Restores the file size limit and SIGXFSZ however the test leaves.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

// A log write that fails (here: the file may not grow) fails the commit that made it, and the database
// stays as it was before that commit.
TEST(WalWriteCoalescer, AFailedLogWriteFailsTheCommit) {
    TempDir dir;
    auto db = Database::openFile(dir / "db.sqlite");
    db->write([](Connection& c) { c.exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b BLOB)"); });
    for (int i = 0; i < 5; ++i) insertBlob(*db, 1000);
    {
        const auto wal = std::filesystem::file_size(dir / "db.sqlite-wal");
        const auto database = std::filesystem::file_size(dir / "db.sqlite");
        FileSizeLimit limit(std::max(wal, database) + (64 << 10));
        EXPECT_THROW(insertBlob(*db, size_t{1} << 20), StoreError);
    }
    EXPECT_EQ(readTotals(*db).rows, 5);
    insertBlob(*db, 1000);
    db.reset();
    auto reopened = Database::openFile(dir / "db.sqlite");
    EXPECT_EQ(reopened->read([](Connection& c) { return c.fetchValue<std::string>("PRAGMA integrity_check"); }),
              std::optional<std::string>("ok"));
    EXPECT_EQ(readTotals(*reopened).rows, 6);
}

}  // namespace
}  // namespace plovik
