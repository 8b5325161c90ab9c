#include "core/store/Store.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace plovik {
namespace {

using test::TempDir;

// makeOldDatabase and the failing-migration test take prefixes of Store::migrator().migrations()
// by index, so entry n here must name the n-th registered migration, and a new migration is
// appended at the end.
const std::vector<std::string> kAllMigrations = {"v1",
                                                 "v2 main source",
                                                 "v3 chat names",
                                                 "v4 startup load",
                                                 "v5 cost records",
                                                 "v6 command output",
                                                 "v7 limit hits",
                                                 "v8 limit reset text",
                                                 "v9 folder figures",
                                                 "v10 file stamps",
                                                 "v11 unreadable folders",
                                                 "v12 impossible token counts",
                                                 "v13 impossible cache split"};

const std::vector<std::string> kFileColumns = {
    "id",    "sourceId",    "relPath",     "chatKey",   "chatId",      "parentId", "project",   "isHelper",
    "size",  "mtime",       "inode",       "bytesRead", "replyCount",  "present",  "firstSeen", "lastParsed",
    "error", "firstPrompt", "editedFiles", "startup",   "costRecords", "commands", "limitHits"};

// The table name is bound as a parameter; a table that does not exist yields an empty list, which
// the test of a failed first migration relies on.
std::vector<std::string> columns(Database& db, const std::string& table) {
    return db.read([&](Connection& c) {
        std::vector<std::string> names;
        auto q = c.query("SELECT name FROM pragma_table_info(?)", table);
        while (q.step()) names.push_back(q.get<std::string>(0));
        return names;
    });
}

// A database file made with the first `n` migrations, holding folders and one file row of mtime 123.
void makeOldDatabase(const std::filesystem::path& path, size_t n, const Migrator& all = Store::migrator()) {
    // Only the first n migrations are registered, so the file ends up with that much of the schema
    // and nothing more.
    auto db = Database::openFile(path);
    Migrator first;
    for (size_t i = 0; i < n; ++i) first.registerMigration(all.migrations()[i].identifier, all.migrations()[i].sql);
    first.migrate(*db);
    // Source 2 differs from the usual path only in case, source 1 has a trailing slash and source
    // 4 is longer; the v2 check below depends on exactly these four. The file's mtime of 123 is
    // what a later migration resets.
    db->write([](Connection& c) {
        c.exec(
            "INSERT INTO source (id, path, added) VALUES (2, '/Users/b/.CLAUDE/Projects', 0),"
            " (3, '/Users/a/.claude/projects', 0), (1, '/Users/c/.claude/projects/', 0),"
            " (4, '/home/d/.claude/projects/x', 0);"
            "INSERT INTO file (sourceId, relPath, chatKey, chatId, project, isHelper, size, mtime, inode,"
            " bytesRead, replyCount, firstSeen) VALUES (3, 'p/a.jsonl', 'a', 'a.jsonl', 'p', 0, 10, 123, 5, 10,"
            " 0, 0);");
    });
}

int64_t storedMtime(Store& store) {
    // Reads the first row only, so every caller keeps exactly one file row.
    return StoreTestAccess::db(store).read([](Connection& c) { return *c.fetchValue<int64_t>("SELECT mtime FROM file"); });
}

TEST(StoreSchema, ANewDatabaseGetsEveryMigrationOnceWithTheColumnsInOrder) {
    TempDir dir;
    auto store = Store::init(dir / "plovik.sqlite");
    EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*store)), kAllMigrations);
    EXPECT_EQ(columns(StoreTestAccess::db(*store), "file"), kFileColumns);
    EXPECT_EQ(columns(StoreTestAccess::db(*store), "source"),
              (std::vector<std::string>{"id", "path", "bookmark", "enabled", "added", "lastScan", "main"}));
    EXPECT_EQ(columns(StoreTestAccess::db(*store), "reply").size(), 14u);

    // Opening an up-to-date database again runs nothing: stored modification times stay.
    StoreTestAccess::db(*store).write([](Connection& c) {
        c.exec(
            "INSERT INTO source (path, added) VALUES ('/f', 0);"
            "INSERT INTO file (sourceId, relPath, chatKey, chatId, project, isHelper, size, mtime, inode,"
            " bytesRead, replyCount, firstSeen) VALUES (1, 'a.jsonl', 'a', 'a', 'p', 0, 1, 77, 1, 1, 0, 0);");
    });
    // Releasing the store closes the file, so the next init opens it afresh and runs its migration
    // check again.
    store.reset();
    store = Store::init(dir / "plovik.sqlite");
    // The mtime stays 77 because no migration ran; bringing an old file up to date sets it to -1.
    EXPECT_EQ(storedMtime(*store), 77);
    EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*store)), kAllMigrations);
}

// Opens the database file, giving the error text of a failure (empty when it opened).
std::string openingError(const std::filesystem::path& path) {
    // Only StoreError is caught; any other exception leaves the thread or the child process and
    // shows as a crash rather than as an error text.
    try {
        Store::init(path);
        return {};
    } catch (const StoreError& e) {
        return e.what();
    }
}

// Several openings of one new file at once (the application started twice, a second window): each applies what
// the others have not, and none fails on a lock another one holds while it creates, switches or migrates the file.
TEST(StoreSchema, OpeningsAtOnceShareTheMigrations) {
    constexpr int kOpeners = 8;
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        // The latch holds all eight threads until each has started, so their openings overlap
        // instead of running one after another.
        std::latch start(kOpeners);
        std::vector<std::string> errors(kOpeners);
        {
            // The jthreads join when this block ends, so every entry of errors is written before
            // it is checked.
            std::vector<std::jthread> openers;
            for (int i = 0; i < kOpeners; ++i) {
                openers.emplace_back([&, i] {
                    start.arrive_and_wait();
                    errors[i] = openingError(dir / "plovik.sqlite");
                });
            }
        }
        for (const std::string& error : errors) EXPECT_EQ(error, "") << "round " << round;
        // A fresh opening after the race shows that each identifier was recorded exactly once.
        EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*Store::init(dir / "plovik.sqlite"))), kAllMigrations);
    }
}

// The same across processes: two programs creating one new database at once. Each round forks while this
// process runs no other thread, and both sides start opening once both are ready.
TEST(StoreSchema, TwoProcessesCreateOneDatabaseAtOnce) {
    for (int round = 0; round < 50; ++round) {
        TempDir dir;
        const auto path = dir / "plovik.sqlite";
        // The child writes to ready once it runs; the parent then writes to go and both open the
        // file at nearly the same moment.
        int ready[2];
        int go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit so that the forked copy of the test framework never runs
        // its exit handlers: 3 means the handshake failed, 1 means opening failed, with the error
        // text written to stderr.
        if (child == 0) {
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
            const std::string error = openingError(path);
            if (!error.empty()) (void)!write(STDERR_FILENO, error.data(), error.size());
            _exit(error.empty() ? 0 : 1);
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        ASSERT_EQ(write(go[1], &byte, 1), 1);
        const std::string error = openingError(path);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
        EXPECT_EQ(error, "") << "round " << round;
        // The child's own result is known only from its exit status, which must be a normal exit
        // with code 0.
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
        EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*Store::init(path))), kAllMigrations);
    }
}

TEST(StoreSchema, OlderDatabasesAreBroughtUpToDate) {
    // n runs over every proper prefix, from v1 alone up to all migrations but the last.
    for (size_t n = 1; n < kAllMigrations.size(); ++n) {
        SCOPED_TRACE(n);
        TempDir dir;
        makeOldDatabase(dir / "plovik.sqlite", n);
        auto store = Store::init(dir / "plovik.sqlite");
        EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*store)), kAllMigrations);
        EXPECT_EQ(columns(StoreTestAccess::db(*store), "file"), kFileColumns);
        EXPECT_EQ(storedMtime(*store), -1);  // the next scan parses the file again
        const auto sources = store->sources();
        ASSERT_EQ(sources.size(), 4u);
        // With only v1 applied, the v2 migration picks the main folder: sources 2 and 3 both
        // match, and 2 is the lower id, while source 1 fails on its trailing slash.
        if (n == 1) {
            // The lowest id ending in /.claude/projects, letters in any case; longer paths do not match.
            for (const auto& source : sources) EXPECT_EQ(source.main, source.id == 2) << source.path;
        }
    }
}

TEST(StoreSchema, AFailingMigrationLeavesTheDatabaseAsItWasUntilTheNextOpening) {
    TempDir dir;
    const auto path = dir / "plovik.sqlite";
    makeOldDatabase(path, 6);
    // The seventh migration runs its real SQL and then inserts into a missing table, so it fails
    // only after v7's own statements have run.
    Migrator failing;
    for (size_t i = 0; i < 6; ++i) {
        failing.registerMigration(Store::migrator().migrations()[i].identifier, Store::migrator().migrations()[i].sql);
    }
    failing.registerMigration("v7 limit hits",
                              Store::migrator().migrations()[6].sql + "\nINSERT INTO nowhere VALUES (1);");
    {
        auto db = Database::openFile(path);
        EXPECT_THROW(failing.migrate(*db), StoreError);
        EXPECT_EQ(Migrator::appliedIdentifiers(*db),
                  std::vector<std::string>(kAllMigrations.begin(), kAllMigrations.begin() + 6));
        // The file columns still end where v6 left them, so v7's changes were undone along with
        // the failing insert.
        EXPECT_EQ(columns(*db, "file").back(), "commands");
        EXPECT_EQ(db->read([](Connection& c) { return *c.fetchValue<int64_t>("SELECT mtime FROM file"); }), 123);
    }
    // The store's own migrator applies v7 onwards on this opening, which also resets the mtime.
    auto store = Store::init(path);
    EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*store)), kAllMigrations);
    EXPECT_EQ(storedMtime(*store), -1);
}

TEST(StoreSchema, OpeningFailsWithTheFirstMigrationError) {
    TempDir dir;
    const auto path = dir / "plovik.sqlite";
    // A table named run already in the file makes the first migration fail.
    Database::openFile(path)->write([](Connection& c) { c.exec("CREATE TABLE run (x INTEGER)"); });
    EXPECT_THROW(Store::init(path), StoreError);
    auto db = Database::openFile(path);
    // Nothing is recorded as applied, and the source table, created by the same first migration,
    // does not exist either.
    EXPECT_TRUE(Migrator::appliedIdentifiers(*db).empty());
    EXPECT_EQ(columns(*db, "source"), std::vector<std::string>{});  // the first migration left nothing behind
}

TEST(StoreSchema, RemovingAFolderRemovesItsFilesAndTheirDetailRows) {
    auto store = Store::initInMemory();
    const auto kept = store->addSource("/kept", std::nullopt, false);
    const auto gone = store->addSource("/gone", std::nullopt, false);
    store->saveParsed(kept.id, test::sampleChat("-p/a.jsonl"), "a", 1, 1, 1);
    store->saveParsed(gone.id, test::sampleChat("-p/b.jsonl"), "b", 1, 1, 1);
    store->saveParsed(gone.id, test::sampleChat("-p/c.jsonl"), "c", 1, 1, 1);
    store->removeSource(gone.id);
    const auto counts = StoreTestAccess::db(*store).read([](Connection& c) {
        std::vector<int64_t> n;
        for (const char* table :
             {"file", "reply", "typedMessage", "image", "compactMarker", "composition", "formatHealth"}) {
            n.push_back(*c.fetchValue<int64_t>(std::string("SELECT COUNT(*) FROM ") + table));
        }
        return n;
    });
    // What remains is the one kept chat's rows in each table; the removed folder's two chats left
    // no rows behind.
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 3, 2, 3, 3, 2, 4}));
    ASSERT_EQ(store->loadChats().size(), 1u);
    // A removed folder's figures come back as the default, empty SourceStats rather than as an
    // error.
    EXPECT_EQ(store->sourceStats(gone.id), Store::SourceStats{});
}

}  // namespace
}  // namespace plovik
