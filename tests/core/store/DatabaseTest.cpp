#include "core/store/Database.h"
#include "core/store/Migrator.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <stdexcept>
#include <thread>

namespace plovik {
namespace {

using test::TempDir;

int64_t count(Connection& c, const std::string& table) {
    return c.fetchValue<int64_t>("SELECT COUNT(*) FROM " + table).value_or(-1);
}

class DatabaseOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        db = Database::openFile(dir / "db.sqlite");
        db->write([](Connection& c) { c.exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT UNIQUE)"); });
    }
    TempDir dir;
    std::unique_ptr<Database> db;
};

TEST_F(DatabaseOnFile, WriteCommitsOrRollsBackAsAWhole) {
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute("INSERT INTO t (b) VALUES (?)", "x");
        throw std::runtime_error("body failed");
    }),
                 std::runtime_error);
    try {
        db->write([](Connection& c) {
            c.execute("INSERT INTO t (b) VALUES (?)", "y");
            c.execute("INSERT INTO t (b) VALUES (?)", "y");
        });
        FAIL() << "a duplicate was accepted";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_UNIQUE);
    }
    EXPECT_EQ(db->read([](Connection& c) { return count(c, "t"); }), 0);
    db->write([](Connection& c) { c.execute("INSERT INTO t (b) VALUES (?)", std::optional<std::string>{}); });
    EXPECT_EQ(db->read([](Connection& c) { return count(c, "t"); }), 1);
}

TEST_F(DatabaseOnFile, ReadsSeeTheLastCommittedStateWhileAWriteIsOpen) {
    db->write([&](Connection& c) {
        c.execute("INSERT INTO t (b) VALUES ('pending')");
        EXPECT_EQ(count(c, "t"), 1);
        EXPECT_EQ(db->read([](Connection& r) { return count(r, "t"); }), 0);
    });
    EXPECT_EQ(db->read([](Connection& r) { return count(r, "t"); }), 1);
}

TEST_F(DatabaseOnFile, EveryConnectionEnforcesForeignKeysAndReadersCannotWrite) {
    EXPECT_EQ(db->write([](Connection& c) { return c.fetchValue<int64_t>("PRAGMA foreign_keys"); }), 1);
    EXPECT_EQ(db->read([](Connection& c) { return c.fetchValue<int64_t>("PRAGMA foreign_keys"); }), 1);
    EXPECT_EQ(db->read([](Connection& c) { return c.fetchValue<std::string>("PRAGMA journal_mode"); }), "wal");
    try {
        db->read([](Connection& c) { c.execute("INSERT INTO t (b) VALUES ('no')"); });
        FAIL() << "a reader wrote";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_READONLY);
    }
}

TEST_F(DatabaseOnFile, TheWriterWaitsForALockHeldElsewhere) {
    // Another process's connection holds the write lock for a moment.
    SQLite::Database other((dir / "db.sqlite").string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO t (b) VALUES ('other')");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    EXPECT_NO_THROW(db->write([](Connection& c) { c.execute("INSERT INTO t (b) VALUES ('mine')"); }));
    release.join();
    EXPECT_EQ(db->read([](Connection& c) { return count(c, "t"); }), 2);
}

// A write that reads first must hold the write lock from its start: were it taken only at the first change,
// a commit by another connection after the read would make that change fail as busy at once, without waiting.
TEST_F(DatabaseOnFile, AWriteThatReadsFirstIsNotOvertakenByAnotherConnection) {
    SQLite::Database other((dir / "db.sqlite").string(), SQLite::OPEN_READWRITE);
    other.exec("PRAGMA busy_timeout = 5000");
    std::thread otherWrite;
    EXPECT_NO_THROW(db->write([&](Connection& c) {
        EXPECT_EQ(count(c, "t"), 0);
        otherWrite = std::thread([&other] { other.exec("INSERT INTO t (b) VALUES ('other')"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        c.execute("INSERT INTO t (b) VALUES ('mine')");
    }));
    if (otherWrite.joinable()) otherWrite.join();
    EXPECT_EQ(db->read([](Connection& c) { return count(c, "t"); }), 2);
}

TEST_F(DatabaseOnFile, ManyThreadsReadWhileOneWrites) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int64_t> reads{0};
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] {
            // Each reader sees whole commits, so the count it sees never goes back.
            int64_t last = 0;
            while (!stop) {
                const int64_t n = db->read([](Connection& c) { return count(c, "t"); });
                EXPECT_GE(n, last);
                EXPECT_LE(n, 200);
                last = n;
                ++reads;
            }
        });
    }
    // The writes must overlap the reads: on a loaded machine they could all be done before a reader starts.
    while (reads.load() < 8) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
        db->write([i](Connection& c) { c.execute("INSERT INTO t (b) VALUES (?)", "v" + std::to_string(i)); });
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(db->read([](Connection& c) { return count(c, "t"); }), 200);
}

TEST_F(DatabaseOnFile, TheLogIsCopiedBackWhileTheDatabaseIsOpen) {
    // 3000 commits of a page each: the log passes the checkpoint threshold several times over.
    db->write([](Connection& c) { c.exec("CREATE TABLE pages (x BLOB)"); });
    const Blob page(4000, 7);
    for (int i = 0; i < 3000; ++i) db->write([&](Connection& c) { c.execute("INSERT INTO pages VALUES (?)", page); });
    const auto file = dir / "db.sqlite";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::file_size(file) < 3000u * 4000u && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(std::filesystem::file_size(file), 3000u * 4000u * 9 / 10);
    EXPECT_LT(std::filesystem::file_size(dir / "db.sqlite-wal"), 16000u * 4096u);
}

// The counts of t that each connection of one readTogether sees.
std::vector<int64_t> countsTogether(Database& db, int connections) {
    return db.readTogether(connections, [](std::span<Connection* const> readers) {
        std::vector<int64_t> counts;
        for (Connection* reader : readers) counts.push_back(count(*reader, "t"));
        return counts;
    });
}

// Another process commits between the starts of the readers' snapshots: it must be kept out until every reader
// has started, so that all of them see the state before its commit. Started one after the other without the
// write lock, the readers would see 0, 1 and 2 rows.
TEST_F(DatabaseOnFile, ReadersReadTogetherOnOneCommittedState) {
    SQLite::Database other((dir / "db.sqlite").string(), SQLite::OPEN_READWRITE);  // waits for no lock
    int refused = 0;
    db->setBetweenReaderStartsForTest([&] {
        try {
            other.exec("INSERT INTO t (b) VALUES (hex(randomblob(8)))");
        } catch (const SQLite::Exception& e) {
            EXPECT_EQ(e.getErrorCode() & 0xff, SQLITE_BUSY);
            ++refused;
        }
    });
    EXPECT_EQ(countsTogether(*db, 3), std::vector<int64_t>(3, 0));
    EXPECT_EQ(refused, 2);
    // The write lock is free again once the snapshots have started.
    other.exec("INSERT INTO t (b) VALUES ('after')");
    db->setBetweenReaderStartsForTest({});
    EXPECT_EQ(countsTogether(*db, 3), std::vector<int64_t>(3, 1));
}

// A caller never waits for a second reader while it holds one: with readers held elsewhere it reads on those
// that are free, never on more than kMaxReaders, and gets its readers back whatever the body does.
TEST_F(DatabaseOnFile, ReadTogetherTakesTheReadersThatAreFree) {
    EXPECT_EQ(countsTogether(*db, 9).size(), size_t{Database::kMaxReaders});
    EXPECT_EQ(countsTogether(*db, 0).size(), 1u);
    // Four readers held by enclosing reads: one is left.
    const std::function<size_t(int)> nested = [&](int depth) {
        return db->read([&](Connection&) { return depth == 1 ? countsTogether(*db, 5).size() : nested(depth - 1); });
    };
    EXPECT_EQ(nested(4), 1u);
    EXPECT_THROW(db->readTogether(5, [](std::span<Connection* const>) { throw std::runtime_error("body failed"); }),
                 std::runtime_error);
    EXPECT_THROW(db->readTogether(5, [](std::span<Connection* const> readers) { count(*readers[4], "missing"); }),
                 StoreError);
    // The readers came back with their transactions ended: they see a later commit.
    db->write([](Connection& c) { c.execute("INSERT INTO t (b) VALUES ('later')"); });
    EXPECT_EQ(countsTogether(*db, 5), std::vector<int64_t>(5, 1));
}

// While another process holds the write lock, the snapshots cannot be started together: the body reads on one
// connection, after a short wait, rather than failing.
TEST_F(DatabaseOnFile, ReadTogetherReadsOnOneConnectionWhileAnotherProcessWrites) {
    SQLite::Database other((dir / "db.sqlite").string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO t (b) VALUES ('pending')");
    EXPECT_EQ(countsTogether(*db, 3), std::vector<int64_t>{0});
    other.exec("COMMIT");
    EXPECT_EQ(countsTogether(*db, 3), std::vector<int64_t>(3, 1));
}

TEST(Database, OpeningFailsWithTheDatabaseError) {
    TempDir dir;
    test::writeFile(dir / "notes.sqlite", std::string(4096, 'x'));
    try {
        Database::openFile(dir / "notes.sqlite");
        FAIL() << "opened a file that is not a database";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
    }
    try {
        Database::openFile(dir / "missing" / "db.sqlite");
        FAIL() << "opened a database in a missing folder";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code() & 0xff, SQLITE_CANTOPEN);
    }
}

TEST(Database, InMemoryReadsAndWritesShareOneConnection) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) { c.exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2);"); });
    EXPECT_EQ(db->read([](Connection& c) { return count(c, "t"); }), 2);
    EXPECT_EQ(countsTogether(*db, 5), std::vector<int64_t>{2});
    EXPECT_EQ(db->read([](Connection& c) { return c.fetchValue<int64_t>("PRAGMA foreign_keys"); }), 1);
}

TEST(Database, NestedQueriesOfTheSameStatementDoNotDisturbEachOther) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) {
        c.exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3);");
        int64_t pairs = 0;
        auto outer = c.query("SELECT a FROM t WHERE a >= ?", 1);
        while (outer.step()) {
            auto inner = c.query("SELECT a FROM t WHERE a >= ?", outer.get<int64_t>(0));
            while (inner.step()) ++pairs;
        }
        EXPECT_EQ(pairs, 6);
    });
}

TEST(Database, ValuesRoundTripWithTheirTypes) {
    auto db = Database::openInMemory();
    db->write([](Connection& c) {
        c.exec("CREATE TABLE v (i INTEGER, r REAL, s TEXT, b BLOB)");
        const Blob bytes = {0, 1, 255};
        c.execute("INSERT INTO v VALUES (?, ?, ?, ?)", int64_t{-9'000'000'000'000'000'000}, 0.1,
                  std::string("a\0b", 3), bytes);
        c.execute("INSERT INTO v VALUES (?, ?, ?, ?)", std::nullopt, std::optional<double>{}, std::string_view("z"),
                  Blob{});
        auto q = c.query("SELECT * FROM v ORDER BY rowid");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.get<int64_t>("i"), -9'000'000'000'000'000'000);
        EXPECT_EQ(q.get<double>("r"), 0.1);
        EXPECT_EQ(q.get<std::string>("s"), std::string("a\0b", 3));
        EXPECT_EQ(q.get<Blob>("b"), bytes);
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.get<std::optional<int64_t>>("i"), std::nullopt);
        EXPECT_EQ(q.get<std::optional<double>>("r"), std::nullopt);
        EXPECT_EQ(q.get<std::optional<Blob>>("b"), Blob{});  // empty, not NULL
        EXPECT_FALSE(q.step());
    });
}

class MigratorTest : public ::testing::Test {
protected:
    std::unique_ptr<Database> db = Database::openInMemory();
    int64_t rows(const std::string& table) {
        return db->read([&](Connection& c) { return count(c, table); });
    }
    bool hasTable(const std::string& name) {
        return db->read([&](Connection& c) {
            return c.fetchValue<int64_t>("SELECT 1 FROM sqlite_master WHERE name = ?", name).has_value();
        });
    }
};

TEST_F(MigratorTest, AFailingMigrationIsRolledBackAndTriedAgainNextTime) {
    Migrator broken;
    broken.registerMigration("one", "CREATE TABLE t (a INTEGER)");
    broken.registerMigration("two", "CREATE TABLE u (a INTEGER); INSERT INTO t VALUES (1); INSERT INTO nowhere VALUES (1)");
    EXPECT_THROW(broken.migrate(*db), StoreError);
    EXPECT_EQ(Migrator::appliedIdentifiers(*db), std::vector<std::string>{"one"});
    EXPECT_FALSE(hasTable("u"));
    EXPECT_EQ(rows("t"), 0);

    Migrator fixed;
    fixed.registerMigration("one", "this would fail if it ran again");
    fixed.registerMigration("two", "CREATE TABLE u (a INTEGER); INSERT INTO t VALUES (1)");
    fixed.migrate(*db);
    fixed.migrate(*db);  // nothing left to do
    EXPECT_EQ(Migrator::appliedIdentifiers(*db), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(rows("t"), 1);
}

TEST_F(MigratorTest, ForeignKeysAreCheckedBeforeCommitAndEnforcedAgainAfter) {
    Migrator migrator;
    migrator.registerMigration("tables", "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                                         "CREATE TABLE child (pid INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
                                         "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1);");
    // Rebuilding the parent table drops it first: with enforcement on, that would delete the children.
    migrator.registerMigration("rebuild", "CREATE TABLE parent2 (id INTEGER PRIMARY KEY, name TEXT);"
                                          "INSERT INTO parent2 (id) SELECT id FROM parent; DROP TABLE parent;"
                                          "ALTER TABLE parent2 RENAME TO parent;");
    migrator.migrate(*db);
    EXPECT_EQ(rows("child"), 1);

    Migrator more = migrator;
    more.registerMigration("orphan", "INSERT INTO child VALUES (42)");
    try {
        more.migrate(*db);
        FAIL() << "an orphan row was committed";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    EXPECT_EQ(rows("child"), 1);
    EXPECT_EQ(Migrator::appliedIdentifiers(*db), (std::vector<std::string>{"tables", "rebuild"}));
    EXPECT_THROW(db->write([](Connection& c) { c.execute("INSERT INTO child VALUES (7)"); }), StoreError);
    db->write([](Connection& c) { c.execute("DELETE FROM parent"); });
    EXPECT_EQ(rows("child"), 0);  // the cascade works again
}

}  // namespace
}  // namespace plovik
