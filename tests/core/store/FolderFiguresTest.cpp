#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Migrator.h"
#include "core/store/Scanner.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace plovik {

// Figures that differ show as their fields.
void PrintTo(const Store::SourceStats& s, std::ostream* os) {
    *os << "files " << s.files << ", gone " << s.filesGone << ", failed " << s.filesFailed << ", main " << s.mainChats
        << ", helpers " << s.helperChats << ", replies " << s.replies << ", first "
        << (s.firstReply ? std::to_string(s.firstReply->micros) : "-") << ", last "
        << (s.lastReply ? std::to_string(s.lastReply->micros) : "-") << ", health {";
    for (const auto& [key, value] : s.health) *os << key << ": " << value << "; ";
    *os << "}, failures " << s.failures.size();
}

namespace {

using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// A folder's figures counted from its rows, every reply and health row read: what the kept figures must equal.
Store::SourceStats countedFromRows(Database& db, int64_t sourceId) {
    return db.read([&](Connection& c) {
        Store::SourceStats stats;
        auto files = c.query(
            "SELECT COUNT(*), SUM(present = 0), SUM(error IS NOT NULL),\n"
            "       COUNT(DISTINCT CASE WHEN isHelper = 0 AND replyCount > 0 THEN chatKey END),\n"
            "       COUNT(DISTINCT CASE WHEN isHelper = 1 AND replyCount > 0 THEN chatKey END), SUM(replyCount)\n"
            "FROM file NOT INDEXED WHERE sourceId = ?",
            sourceId);
        files.step();
        stats.files = files.get<int64_t>(0);
        stats.filesGone = files.get<std::optional<int64_t>>(1).value_or(0);
        stats.filesFailed = files.get<std::optional<int64_t>>(2).value_or(0);
        stats.mainChats = files.get<int64_t>(3);
        stats.helperChats = files.get<int64_t>(4);
        stats.replies = files.get<std::optional<int64_t>>(5).value_or(0);
        auto span = c.query("SELECT MIN(t), MAX(t) FROM reply JOIN file ON file.id = reply.fileId WHERE sourceId = ?",
                            sourceId);
        span.step();
        if (const auto first = span.get<std::optional<int64_t>>(0)) stats.firstReply = Instant{*first};
        if (const auto last = span.get<std::optional<int64_t>>(1)) stats.lastReply = Instant{*last};
        auto health = c.query(
            "SELECT key, SUM(value) FROM formatHealth JOIN file ON file.id = formatHealth.fileId\n"
            "WHERE sourceId = ? GROUP BY key",
            sourceId);
        while (health.step()) stats.health[health.get<std::string>(0)] = health.get<int64_t>(1);
        auto failures = c.query(
            "SELECT relPath, error FROM file NOT INDEXED WHERE sourceId = ? AND error IS NOT NULL ORDER BY relPath",
            sourceId);
        while (failures.step()) stats.failures.push_back({failures.get<std::string>(0), failures.get<std::string>(1)});
        return stats;
    });
}

// The kept figures of every folder against the count from its rows, failure texts included.
void expectFiguresFollowTheRows(Store& store, const std::vector<int64_t>& sourceIds, const std::string& step) {
    for (const int64_t id : sourceIds) {
        const Store::SourceStats kept = store.sourceStats(id);
        const Store::SourceStats counted = countedFromRows(StoreTestAccess::db(store), id);
        EXPECT_EQ(kept, counted) << step << ", folder " << id;
        EXPECT_EQ(kept.failures, counted.failures) << step << ", folder " << id;
    }
}

// One assistant line per reply, at the given minutes past 10:00 on 2026-01-01, and `badLines` lines that are not
// JSON, which the health rows count.
std::string chatText(const std::vector<int>& minutes, int badLines = 0, const std::string& tag = "") {
    std::string text;
    for (size_t i = 0; i < minutes.size(); ++i) {
        const int m = minutes[i];
        text += R"({"type":"assistant","timestamp":"2026-01-01T)" + std::string(m < 50 ? "10" : "11") + ":" +
                (m % 50 < 10 ? "0" : "") + std::to_string(m % 50) + R"(:00.000Z","message":{"id":"m)" +
                std::to_string(i) + tag + R"(","model":"claude-x","usage":{"input_tokens":1,"output_tokens":2}}})" +
                "\n";
    }
    for (int i = 0; i < badLines; ++i) text += "not json " + std::to_string(i) + "\n";
    text += R"({"type":"user","timestamp":"2026-01-01T09:00:00.000Z","message":{"content":"hi )" + tag + R"("}})" +
            "\n";
    return text;
}

class FolderFigures : public ::testing::Test {
protected:
    void SetUp() override {
        store = Store::init(home / "plovik.sqlite");
        for (const char* name : {"one", "two"}) {
            fs::create_directories(home / name);
            ids.push_back(store->addSource((home / name).string(), std::nullopt, false).id);
        }
    }

    // Files whose path holds "broken", or whose text starts with "!", fail to parse.
    ScanReport scan() {
        const Scanner::ParseFunction parse = [](const fs::path& file, const std::string& relPath,
                                                const ParseOptions& options) {
            if (relPath.find("broken") != std::string::npos || test::readFile(file).starts_with("!")) {
                throw FileError(file.string(), "Input/output error");
            }
            return ClaudeCodeReader(options).parseFile(file, relPath);
        };
        return Scanner(store, ParseOptions::scanner(), 2, parse)
            .scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
    }
    fs::path file(const char* folder, const std::string& relPath) { return home / folder / relPath; }

    TempDir home;
    std::shared_ptr<Store> store;
    std::vector<int64_t> ids;
};

TEST_F(FolderFigures, FollowTheRowsThroughSavesRescansRemovalsAndReAdds) {
    writeFile(file("one", "-p/a.jsonl"), chatText({5, 10, 20}, 1, "a"));
    writeFile(file("one", "-p/a/subagents/agent-1.jsonl"), chatText({12}, 0, "h"));
    writeFile(file("one", "-q/a.jsonl"), chatText({30, 40}, 2, "qa"));  // the same chat key in another project
    writeFile(file("one", "-p/broken.jsonl"), "x\n");
    writeFile(file("two", "-p/z.jsonl"), chatText({1, 2, 3, 4}, 0, "z"));
    scan();
    expectFiguresFollowTheRows(*store, ids, "first scan");
    const Store::SourceStats first = store->sourceStats(ids[0]);
    EXPECT_EQ(first.replies, 6);
    EXPECT_EQ(first.mainChats, 1);  // "a" in two projects; the broken file read no reply, so it is no chat
    EXPECT_EQ(first.helperChats, 1);
    EXPECT_EQ(first.filesFailed, 1);
    EXPECT_EQ(first.health.at("bad_lines"), 3);

    // Rescans after changes: the first reply moves earlier, the last one later, then both move inwards again, and a
    // chat's bad lines go, so that its health key goes with them.
    writeFile(file("one", "-p/a.jsonl"), chatText({1, 10, 20, 45, 60}, 0, "a2"));
    scan();
    expectFiguresFollowTheRows(*store, ids, "rescan after growing a chat");
    writeFile(file("one", "-q/a.jsonl"), chatText({35}, 0, "qa2"));
    writeFile(file("one", "-p/a.jsonl"), chatText({15, 16}, 0, "a3"));
    scan();
    expectFiguresFollowTheRows(*store, ids, "rescan after shrinking chats");
    EXPECT_EQ(store->sourceStats(ids[0]).health.count("bad_lines"), 0u);

    // A chat with no replies left, a chat that fails after an earlier parse (its numbers stay), and one renamed to a
    // name that fails.
    writeFile(file("one", "-p/a/subagents/agent-1.jsonl"), chatText({}, 0, "h2"));
    writeFile(file("one", "-q/a.jsonl"), "!unreadable now\n");
    fs::rename(file("two", "-p/z.jsonl"), file("two", "-p/broken-z.jsonl"));
    scan();
    expectFiguresFollowTheRows(*store, ids, "rescan with an empty chat and new failures");
    EXPECT_EQ(store->sourceStats(ids[0]).filesFailed, 2);
    EXPECT_EQ(store->sourceStats(ids[0]).replies, 3);  // "-p/a.jsonl" 2 and the failed "-q/a.jsonl" its earlier 1

    // Files deleted, then added again.
    fs::remove(file("one", "-p/a.jsonl"));
    fs::remove(file("one", "-p/broken.jsonl"));
    scan();
    expectFiguresFollowTheRows(*store, ids, "rescan after deleting files");
    EXPECT_EQ(store->sourceStats(ids[0]).filesGone, 2);
    writeFile(file("one", "-p/a.jsonl"), chatText({3, 7}, 4, "a4"));
    writeFile(file("one", "-p/broken.jsonl"), "xy\n");
    writeFile(file("one", "-p/b.jsonl"), chatText({50}, 1, "b"));
    scan();
    expectFiguresFollowTheRows(*store, ids, "rescan after adding files again");
    EXPECT_EQ(store->sourceStats(ids[0]).filesGone, 0);

    // A file row removed on its own, and a whole folder removed.
    StoreTestAccess::db(*store).write(
        [](Connection& c) { c.exec("DELETE FROM file WHERE relPath = '-p/a.jsonl'"); });
    expectFiguresFollowTheRows(*store, ids, "after removing a file row");
    store->removeSource(ids[1]);
    expectFiguresFollowTheRows(*store, ids, "after removing a folder");
    EXPECT_EQ(store->sourceStats(ids[1]), Store::SourceStats{});
    const auto leftOver = StoreTestAccess::db(*store).read([&](Connection& c) {
        return *c.fetchValue<int64_t>("SELECT (SELECT COUNT(*) FROM sourceHealth WHERE sourceId = ?) +"
                                      " (SELECT COUNT(*) FROM fileSpan WHERE fileId NOT IN (SELECT id FROM file))",
                                      ids[1]);
    });
    EXPECT_EQ(leftOver, 0);
}

// Health totals beyond the 64-bit range fail the folder's read, as a sum over the rows does, and leave the other
// folder's figures readable; the saves themselves go through.
TEST(FolderFiguresOverflow, ATotalBeyondTheIntegerRangeFailsTheRead) {
    auto store = Store::initInMemory();
    const int64_t big = store->addSource("/big", std::nullopt, false).id;
    const int64_t other = store->addSource("/other", std::nullopt, false).id;
    for (const char* path : {"-p/a.jsonl", "-p/b.jsonl"}) {
        ChatLog chat = test::sampleChat(path);
        chat.health = {{"lines", std::numeric_limits<int64_t>::max()}};
        store->saveParsed(big, chat, ChatIdentity(path).key, 1, 1, 1);
    }
    store->saveParsed(other, test::sampleChat("-p/c.jsonl"), "c", 1, 1, 1);
    EXPECT_THROW(store->sourceStats(big), StoreError);
    EXPECT_THROW(countedFromRows(StoreTestAccess::db(*store), big), StoreError);
    expectFiguresFollowTheRows(*store, {other}, "beside an overflowing folder");
}

// A database of the schema before the kept figures, holding files, replies and health rows of two folders: opening
// it fills the figures from those rows, and later saves keep them in step.
TEST(FolderFiguresMigration, AnOlderDatabaseGetsItsFiguresFromTheRowsItHolds) {
    TempDir dir;
    const fs::path path = dir / "plovik.sqlite";
    const Migrator all = Store::migrator();
    const auto figures = std::find_if(all.migrations().begin(), all.migrations().end(),
                                      [](const auto& migration) { return migration.identifier == "v9 folder figures"; });
    ASSERT_NE(figures, all.migrations().end());
    const auto figuresAt = static_cast<size_t>(figures - all.migrations().begin());
    {
        auto db = Database::openFile(path);
        Migrator before;
        for (size_t i = 0; i < figuresAt; ++i) {
            before.registerMigration(all.migrations()[i].identifier, all.migrations()[i].sql);
        }
        before.migrate(*db);
        db->write([](Connection& c) {
            c.exec(
                "INSERT INTO source (id, path, added) VALUES (1, '/one', 0), (2, '/two', 0);"
                "INSERT INTO file (id, sourceId, relPath, chatKey, chatId, project, isHelper, size, mtime, inode,"
                " bytesRead, replyCount, firstSeen, lastParsed, error, present) VALUES"
                " (1, 1, '-p/a.jsonl', 'a', 'a', '-p', 0, 10, 1, 1, 10, 3, 0, 0, NULL, 1),"
                " (2, 1, '-p/a/subagents/agent-1.jsonl', 'a/agent-1', 'agent-1', '-p', 1, 10, 1, 2, 10, 1, 0, 0,"
                "  'Input/output error', 0),"
                " (3, 2, '-p/z.jsonl', 'z', 'z', '-p', 0, 10, 1, 3, 10, 2, 0, 0, NULL, 1);"
                "INSERT INTO reply (fileId, ord, t, input, cacheRead, cacheWrite, cacheWrite1h, output, outputLast,"
                " webSearches) VALUES (1, 0, 500, 1, 0, 0, 0, 1, 1, 0), (1, 1, 100, 1, 0, 0, 0, 1, 1, 0),"
                " (1, 2, 300, 1, 0, 0, 0, 1, 1, 0), (2, 0, 50, 1, 0, 0, 0, 1, 1, 0),"
                " (3, 0, 7, 1, 0, 0, 0, 1, 1, 0), (3, 1, 9, 1, 0, 0, 0, 1, 1, 0);"
                "INSERT INTO formatHealth (fileId, key, value) VALUES (1, 'lines', 5), (1, 'bad_lines', 1),"
                " (2, 'lines', 2), (3, 'lines', 4), (3, 'type:user', 1);");
        });
    }
    auto store = Store::init(path);
    EXPECT_EQ(Migrator::appliedIdentifiers(StoreTestAccess::db(*store)).at(figuresAt), "v9 folder figures");
    expectFiguresFollowTheRows(*store, {1, 2}, "after the migration");
    const Store::SourceStats one = store->sourceStats(1);
    EXPECT_EQ(one.firstReply, Instant{50});
    EXPECT_EQ(one.lastReply, Instant{500});
    EXPECT_EQ(one.health, (std::map<std::string, int64_t>{{"bad_lines", 1}, {"lines", 7}}));
    EXPECT_EQ(one.filesFailed, 1);
    EXPECT_EQ(one.filesGone, 1);
    EXPECT_EQ(store->sourceStats(2).health, (std::map<std::string, int64_t>{{"lines", 4}, {"type:user", 1}}));

    // Rows stored before the stamps share the first one; a save gives its file a later one.
    const Store::StampedChats migrated = store->loadChats(1, nullptr);
    ASSERT_FALSE(migrated.stamps.empty());
    for (const Store::ChatStamp& stamp : migrated.stamps) EXPECT_EQ(stamp.stamp, 0);

    // A save over a migrated row replaces its part of the figures.
    store->saveParsed(1, test::sampleChat("-p/a.jsonl", 2), "a", 20, 2, 1);
    expectFiguresFollowTheRows(*store, {1, 2}, "after a save");
    EXPECT_GT(store->loadChats(1, nullptr).stamps[0].stamp, 0);
    EXPECT_EQ(store->sourceStats(1).lastReply, Instant{1'700'000'000'000'000 + 90'000'000LL});
}

}  // namespace
}  // namespace plovik
