/*
 * Exercises the Store against a fresh in-memory database through its public calls, and reaches
 * into the underlying connection through StoreTestAccess to read raw columns and to plant SQLite
 * triggers that force failures at chosen points. The fixture's value helper runs one SQL query
 * inside a read and returns its result, and rows counts a table. The tests cover folder
 * registration and scan runs, round-tripping chats, rollback of failed single and batched saves,
 * choosing between copies of one chat, load order, tolerant decoding, per-folder statistics, and
 * how opening a file-backed store fails on damaged files or held locks.
 */
#include "core/store/Store.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace plovik {
namespace {

using test::asLoaded;
using test::sampleChat;

class StoreTest : public ::testing::Test {
protected:
    // Each test gets its own new store, so folder ids start fresh and no rows carry over between
    // tests.
    std::shared_ptr<Store> store = Store::initInMemory();

    // Runs the query through the store's own database inside a read, so it sees exactly what the
    // store committed; T must match the type the first column yields.
    template <class T>
    std::optional<T> value(const std::string& sql) {
        return StoreTestAccess::db(*store).read([&](Connection& c) { return c.fetchValue<T>(sql); });
    }
    // The dereference holds because COUNT(*) always yields one row; the table name is pasted into
    // the SQL, so only literal names belong here.
    int64_t rows(const std::string& table) { return *value<int64_t>("SELECT COUNT(*) FROM " + table); }
};

// ---- folders and runs

TEST_F(StoreTest, AddingAMainFolderMakesItTheOnlyMainOneAndEnablesIt) {
    // sources() is expected to list folders in the order they were added, so /a comes back first
    // below.
    const auto a = store->addSource("/a", std::nullopt, true);
    store->addSource("/b", Blob{1, 2}, false);
    store->setEnabled(false, a.id);
    // After /a is disabled, adding it again without the main flag returns it still disabled: a
    // plain re-add does not re-enable.
    EXPECT_FALSE(store->addSource("/a", std::nullopt, false).enabled);  // no main flag: nothing changes

    // A new main folder starts enabled, never scanned and with no bookmark.
    const auto c = store->addSource("/c", std::nullopt, true);
    EXPECT_TRUE(c.main && c.enabled && !c.lastScan && c.bookmark == std::nullopt);
    // Re-adding /a as main keeps its id and added time, makes it main and enabled again and takes
    // the new bookmark; /c loses the main flag, as the count_if below checks.
    auto again = store->addSource("/a", Blob{9}, true);
    EXPECT_EQ(again.id, a.id);
    EXPECT_EQ(again.added, a.added);
    EXPECT_TRUE(again.enabled && again.main);
    EXPECT_EQ(again.bookmark, Blob{9});

    const auto all = store->sources();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].path, "/a");
    // all[1] is /b, whose bookmark from its first add survived.
    EXPECT_EQ(all[1].bookmark, (Blob{1, 2}));
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& s) { return s.main; }), 1);

    // An empty blob is kept as an empty bookmark, which compares unequal to nullopt.
    store->setBookmark(Blob{}, all[1].id);
    EXPECT_EQ(store->sources()[1].bookmark, Blob{});
    // Unknown folder ids are ignored rather than reported as errors.
    store->setEnabled(false, 999);  // no row: nothing happens
    store->removeSource(999);
    EXPECT_EQ(store->sources().size(), 3u);
}

TEST_F(StoreTest, RunsAreOpenedAndClosedWithTheirCountsAndNote) {
    EXPECT_EQ(store->lastRun(), std::nullopt);
    const auto folder = store->addSource("/f", std::nullopt, false);
    // beginRun returns the new run's id, and lastRun shows that run open with all counts at zero.
    const int64_t first = store->beginRun();
    auto open = store->lastRun();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->id, first);
    EXPECT_FALSE(open->finished);
    EXPECT_EQ(open->filesSeen + open->filesParsed + open->filesFailed, 0);

    ScanReport report;
    report.filesSeen = 9;
    report.filesParsed = 3;
    report.filesUnchanged = 2;
    report.filesGone = 1;
    report.failures = {{"a", "x"}, {"b", "y"}, {"c", "z"}, {"d", "w"}};
    report.unreachableSources = {3, 7};
    // 555 matches no folder and is passed over without error. filesFailed comes from the four
    // failures, and the note joins unreachableSources with commas.
    store->finishRun(first, report, {folder.id, 555});
    auto closed = store->lastRun();
    ASSERT_TRUE(closed && closed->finished);
    EXPECT_EQ(closed->note, "unreachable: 3,7");
    EXPECT_EQ(closed->filesFailed, 4);
    EXPECT_EQ(closed->filesSeen, 9);
    EXPECT_EQ(closed->filesUnchanged, 2);
    EXPECT_EQ(closed->filesGone, 1);
    // The folder's lastScan equals the run's finish time exactly, so both come from one clock
    // reading.
    EXPECT_EQ(store->sources()[0].lastScan, closed->finished);

    const int64_t second = store->beginRun();
    // With no unreachable folders the note stays null; run ids grow.
    store->finishRun(second, ScanReport{}, {});
    EXPECT_EQ(store->lastRun()->note, std::nullopt);
    EXPECT_GT(second, first);
}

// ---- saving and loading

TEST_F(StoreTest, ASavedChatLoadsBackEqual) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    const ChatLog chat = sampleChat("-p/3f2a9c1e-0b1d/subagents/agent-a1.jsonl");
    // ChatIdentity turns the helper path into the chat key checked below; 123456789 is the value
    // the mtime column is expected to hold.
    store->saveParsed(folder.id, chat, ChatIdentity(chat.file).key, 4096, 123456789, 42);
    const auto loaded = store->loadChats();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], asLoaded(chat));
    // Edited files are stored as one newline-joined text.
    EXPECT_EQ(value<std::string>("SELECT editedFiles FROM file"), "a.txt\nb/c.md");
    EXPECT_EQ(value<std::string>("SELECT chatKey FROM file"), "3f2a9c1e-0b1d/agent-a1");
    EXPECT_EQ(value<int64_t>("SELECT mtime FROM file"), 123456789);
    // The sample's second image has neither time nor token count and its second typed message has
    // no time; both are stored as NULL.
    EXPECT_EQ(value<int64_t>("SELECT COUNT(*) FROM image WHERE tokens IS NULL AND t IS NULL"), 1);
    EXPECT_EQ(value<int64_t>("SELECT COUNT(*) FROM typedMessage WHERE t IS NULL"), 1);
}

TEST_F(StoreTest, SavingAgainKeepsTheRowAndReplacesItsDetails) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    store->saveParsed(folder.id, sampleChat("-p/a.jsonl", 5), "a", 1, 1, 1);
    const auto firstId = value<int64_t>("SELECT id FROM file");
    const auto firstSeen = value<double>("SELECT firstSeen FROM file");
    const auto firstParsed = value<double>("SELECT lastParsed FROM file");
    // The file is marked gone so the re-save below can be seen setting present back to 1.
    store->setPresent({*firstId}, false);

    ChatLog empty;
    empty.file = "-p/a.jsonl";
    empty.id = "a.jsonl";
    empty.project = "-p";
    // Re-saving an empty parse of the same path keeps the row id and firstSeen, moves lastParsed
    // forward and clears every detail table, so a save replaces the old child rows instead of
    // merging with them.
    store->saveParsed(folder.id, empty, "a", 2, 2, 2);
    EXPECT_EQ(value<int64_t>("SELECT id FROM file"), firstId);
    EXPECT_EQ(value<double>("SELECT firstSeen FROM file"), firstSeen);
    EXPECT_GT(value<double>("SELECT lastParsed FROM file"), firstParsed);
    EXPECT_EQ(value<int64_t>("SELECT present FROM file"), 1);
    EXPECT_EQ(value<int64_t>("SELECT replyCount FROM file"), 0);
    for (const char* table : {"reply", "typedMessage", "image", "compactMarker", "composition", "formatHealth"}) {
        EXPECT_EQ(rows(table), 0) << table;
    }
    EXPECT_EQ(value<int64_t>("SELECT COUNT(*) FROM file WHERE firstPrompt IS NULL AND editedFiles IS NULL AND "
                             "startup IS NULL AND costRecords IS NULL AND commands IS NULL AND limitHits IS NULL"),
              1);
    // A chat that was parsed but has no replies still loads.
    EXPECT_EQ(store->loadChats(), std::vector<ChatLog>{empty});
}

TEST_F(StoreTest, AFailedSaveChangesNothing) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    const ChatLog chat = sampleChat("-p/a.jsonl");
    store->saveParsed(folder.id, chat, "a", 1, 1, 1);
    StoreTestAccess::db(*store).write([](Connection& c) {
        // formatHealth rows are written during the save, so aborting there shows that the file row
        // and reply writes made before it are rolled back as one transaction.
        c.exec("CREATE TRIGGER boom BEFORE INSERT ON formatHealth BEGIN SELECT RAISE(ABORT, 'boom'); END");
    });
    try {
        store->saveParsed(folder.id, sampleChat("-p/a.jsonl", 9), "a", 2, 2, 2);
        FAIL() << "the trigger did not fire";
    } catch (const StoreError& e) {
        // StoreError carries the trigger's message text.
        EXPECT_STREQ(e.what(), "boom");
    }
    EXPECT_EQ(store->loadChats(), std::vector<ChatLog>{asLoaded(chat)});
    // Size stays at 1 from the first save, not the 2 from the failed one.
    EXPECT_EQ(value<int64_t>("SELECT size FROM file"), 1);

    // A list of ids is marked in one transaction: a failure on the second leaves the first as it was.
    StoreTestAccess::db(*store).write([](Connection& c) { c.exec("DROP TRIGGER boom"); });
    store->saveParsed(folder.id, sampleChat("-p/b.jsonl"), "b", 1, 1, 1);
    StoreTestAccess::db(*store).write([](Connection& c) {
        c.exec(
            "CREATE TRIGGER boom2 BEFORE UPDATE OF present ON file WHEN NEW.relPath = '-p/b.jsonl'"
            " BEGIN SELECT RAISE(ABORT, 'boom'); END");
    });
    const auto a = *value<int64_t>("SELECT id FROM file WHERE relPath = '-p/a.jsonl'");
    const auto b = *value<int64_t>("SELECT id FROM file WHERE relPath = '-p/b.jsonl'");
    // The trigger fires only on b's row, yet a keeps present = 1, so both rows count as present.
    EXPECT_THROW(store->setPresent({a, b}, false), StoreError);
    EXPECT_EQ(value<int64_t>("SELECT COUNT(*) FROM file WHERE present = 1"), 2);
}

// A batch shares one commit, yet a failing file is undone alone: the ones before it stay, the ones after it are
// not tried. A trigger that rolls back the whole transaction (as SQLite does itself on a full disk) keeps none.
TEST_F(StoreTest, ABatchOfSavesKeepsWhatCameBeforeAFailure) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    // prepare runs once per chat; each FileSave holds a pointer into this vector, which must
    // outlive the saveFiles call.
    const std::vector<Store::PreparedChat> chats = {Store::prepare(sampleChat("-p/a.jsonl")),
                                                    Store::prepare(sampleChat("-p/b.jsonl", 2)),
                                                    Store::prepare(sampleChat("-p/c.jsonl", 4))};
    const auto batch = [&](std::initializer_list<const char*> names) {
        std::vector<Store::FileSave> saves;
        for (const char* name : names) {
            const std::string relPath = std::string("-p/") + name + ".jsonl";
            // The same size, mtime and inode for every file; these tests look only at which rows
            // survive.
            Store::FileSave save{.relPath = relPath, .chat = nullptr, .error = {}, .size = 1, .mtime = 1, .inode = 1};
            for (const auto& chat : chats) {
                if (chat.log.file == relPath) save.chat = &chat;
            }
            // A name with no prepared chat stands for a file that could not be read and is saved
            // as a failure row.
            if (!save.chat) save.error = "Input/output error";
            saves.push_back(save);
        }
        return store->saveFiles(folder.id, saves);
    };
    // The store error a batch came back with, or "" when it is not one.
    const auto errorText = [](const std::exception_ptr& error) -> std::string {
        try {
            std::rethrow_exception(error);
        } catch (const StoreError& e) {
            return e.what();
        } catch (...) {
            // Any other exception type yields "", so the comparisons below then fail.
            return "";
        }
    };
    // The abort hits b's second reply (ord 1), after b's file row and first reply were already
    // written.
    StoreTestAccess::db(*store).write([](Connection& c) {
        c.exec(
            "CREATE TRIGGER boom BEFORE INSERT ON reply WHEN NEW.fileId = (SELECT id FROM file WHERE relPath = "
            "'-p/b.jsonl') AND NEW.ord = 1 BEGIN SELECT RAISE(ABORT, 'boom'); END");
    });
    // a and x are saved (2); b is undone alone, leaving no row; c is never tried. Only a's three
    // replies remain, since x has none.
    Store::SaveOutcome outcome = batch({"a", "x", "b", "c"});
    EXPECT_EQ(outcome.saved, 2u);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(errorText(outcome.error), "boom");
    EXPECT_EQ(store->loadChats(), std::vector<ChatLog>{asLoaded(chats[0].log)});
    EXPECT_EQ(value<std::string>("SELECT group_concat(relPath, ' ') FROM (SELECT relPath FROM file ORDER BY relPath)"),
              "-p/a.jsonl -p/x.jsonl");
    EXPECT_EQ(rows("reply"), 3);

    StoreTestAccess::db(*store).write([](Connection& c) {
        c.exec("DROP TRIGGER boom");
        c.exec(
            "CREATE TRIGGER boom BEFORE INSERT ON file WHEN NEW.relPath = '-p/c.jsonl'"
            " BEGIN SELECT RAISE(ROLLBACK, 'all gone'); END");
    });
    outcome = batch({"b", "c"});
    EXPECT_EQ(outcome.saved, 0u);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(errorText(outcome.error), "all gone");
    EXPECT_EQ(rows("file"), 2);
    EXPECT_EQ(rows("reply"), 3);

    StoreTestAccess::db(*store).write([](Connection& c) { c.exec("DROP TRIGGER boom"); });
    // Without the trigger all three are saved; re-saving a replaces its three replies, giving 3 +
    // 2 + 4 = 9.
    outcome = batch({"b", "c", "a"});
    EXPECT_EQ(outcome.saved, 3u);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(store->loadChats().size(), 3u);
    EXPECT_EQ(rows("reply"), 3 + 2 + 4);
}

TEST_F(StoreTest, ParseFailuresKeepEarlierContent) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    // A failure row is built from the path alone: chatKey, project, parent and helper flag come
    // from the path, size is 0 and lastParsed stays NULL.
    store->saveFailure(folder.id, "-p/x/subagents/agent-b.jsonl", "No such file or directory");
    EXPECT_TRUE(store->loadChats().empty());  // never parsed: not loaded
    EXPECT_EQ(value<std::string>("SELECT chatKey || ' ' || project || ' ' || parentId || ' ' || isHelper FROM file"),
              "x/agent-b -p x 1");
    EXPECT_EQ(value<int64_t>("SELECT COUNT(*) FROM file WHERE size = 0 AND lastParsed IS NULL"), 1);

    const ChatLog chat = sampleChat("-p/a.jsonl");
    store->saveParsed(folder.id, chat, "a", 500, 1, 1);
    // A failure after a good parse sets size to 0 but keeps the parsed content loadable.
    store->saveFailure(folder.id, "-p/a.jsonl", "Input/output error");
    EXPECT_EQ(value<int64_t>("SELECT size FROM file WHERE relPath = '-p/a.jsonl'"), 0);
    EXPECT_EQ(store->loadChats(), std::vector<ChatLog>{asLoaded(chat)});
    const auto stats = store->sourceStats(folder.id);
    EXPECT_EQ(stats.filesFailed, 2);
    ASSERT_EQ(stats.failures.size(), 2u);
    // The a.jsonl failure is expected first, carrying the newer error text.
    EXPECT_EQ(stats.failures[0], (FileFailure{"-p/a.jsonl", "Input/output error"}));
}

TEST_F(StoreTest, TheSameChatInSeveralFoldersLoadsOnce) {
    const auto one = store->addSource("/one", std::nullopt, false);
    const auto two = store->addSource("/two", std::nullopt, false);
    const auto three = store->addSource("/three", std::nullopt, false);
    struct Case {
        const char* name;
        int repliesOne, repliesTwo;
        int64_t sizeOne, sizeTwo;
        int64_t winner;
    };
    // Each case overwrites the same two rows for key "k". Replies decide first, then file size,
    // then the lower folder id; a size of 0 loses on size even with equal replies.
    const Case cases[] = {
        {"more replies", 10, 12, 9000, 100, two.id},
        {"larger file", 12, 12, 5000, 4000, one.id},
        {"lower folder id", 12, 12, 4000, 4000, one.id},
        {"failed copy has size 0", 12, 12, 0, 4000, two.id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->saveParsed(one.id, sampleChat("-p/k.jsonl", c.repliesOne), "k", c.sizeOne, 1, 1);
        store->saveParsed(two.id, sampleChat("-q/k.jsonl", c.repliesTwo), "k", c.sizeTwo, 1, 1);
        const auto loaded = store->loadChats();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].project, c.winner == one.id ? "-p" : "-q");
    }
    // A disabled folder takes no part, even with the only copy or the better one.
    store->saveParsed(three.id, sampleChat("-r/k.jsonl", 50), "k", 9999, 1, 1);
    store->saveParsed(three.id, sampleChat("-r/only.jsonl", 1), "only", 1, 1, 1);
    store->setEnabled(false, three.id);
    const auto loaded = store->loadChats();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].project, "-q");
}

TEST_F(StoreTest, ChatsComeInCodePointOrderOfPathThenFolder) {
    const auto one = store->addSource("/one", std::nullopt, false);
    const auto two = store->addSource("/two", std::nullopt, false);
    // Distinct keys stop any merging of copies, so all five chats load.
    store->saveParsed(one.id, sampleChat("a.jsonl", 1), "k1", 1, 1, 1);
    store->saveParsed(two.id, sampleChat("B.jsonl", 1), "k2", 1, 1, 1);
    store->saveParsed(two.id, sampleChat("same.jsonl", 3), "k3", 1, 1, 1);
    store->saveParsed(one.id, sampleChat("same.jsonl", 2), "k4", 1, 1, 1);
    store->saveParsed(one.id, sampleChat("\xc3\xa9.jsonl", 1), "k5", 1, 1, 1);  // é after every ASCII letter
    const auto loaded = store->loadChats();
    ASSERT_EQ(loaded.size(), 5u);
    // Paths compare byte by byte, so uppercase B sorts before lowercase a.
    EXPECT_EQ(loaded[0].file, "B.jsonl");
    EXPECT_EQ(loaded[1].file, "a.jsonl");
    EXPECT_EQ(loaded[2].file, "same.jsonl");
    EXPECT_EQ(loaded[2].replies.size(), 2u);  // equal paths: the lower folder id first
    EXPECT_EQ(loaded[3].replies.size(), 3u);
    EXPECT_EQ(loaded[4].file, "\xc3\xa9.jsonl");
}

TEST_F(StoreTest, UnreadableStoredValuesLeaveTheirFieldEmpty) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    ChatLog chat = sampleChat("-p/a.jsonl");
    store->saveParsed(folder.id, chat, "a", 1, 1, 1);
    StoreTestAccess::db(*store).write([](Connection& c) {
        // Each changed column holds something the loader cannot read or does not recognise;
        // loading must still succeed.
        c.exec(
            "UPDATE file SET startup = '{\"parts\":[{\"kind\":\"plugins\",\"name\":\"\",\"chars\":3}]}',"
            " costRecords = 'not json', commands = '[]', limitHits = '[{\"t\":1,\"kind\":\"five-hour\"}]',"
            " editedFiles = 'a.txt\n\nb.md\n';"
            "UPDATE image SET source = 'camera' WHERE ord = 0;");
    });
    const auto loaded = store->loadChats();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded[0].startup.isEmpty());
    EXPECT_TRUE(loaded[0].costRecords.empty());
    EXPECT_TRUE(loaded[0].commands.empty());
    EXPECT_TRUE(loaded[0].limitHits.empty());
    // Blank lines in the stored text are skipped.
    EXPECT_EQ(loaded[0].editedFiles, (std::vector<std::string>{"a.txt", "b.md"}));
    // An unknown image source falls back to other.
    EXPECT_EQ(loaded[0].images[0].source, ImageRef::Source::other);
    EXPECT_EQ(loaded[0].replies, asLoaded(chat).replies);
}

TEST_F(StoreTest, FolderStatisticsCountEveryRow) {
    const auto folder = store->addSource("/f", std::nullopt, false);
    const auto other = store->addSource("/other", std::nullopt, false);
    // A folder with no rows yields the default statistics.
    EXPECT_EQ(store->sourceStats(folder.id), Store::SourceStats{});

    store->saveParsed(folder.id, sampleChat("-p/a.jsonl", 3), "a", 1, 1, 1);
    store->saveParsed(folder.id, sampleChat("-p/a/subagents/agent-1.jsonl", 2), "a/agent-1", 1, 1, 1);
    // Shares key "a" with the first chat, so the two count as one main chat.
    store->saveParsed(folder.id, sampleChat("-q/a.jsonl", 1), "a", 1, 1, 1);  // same chat key: one main chat
    store->saveParsed(other.id, sampleChat("-p/z.jsonl", 4), "z", 1, 1, 1);
    store->saveFailure(folder.id, "-p/broken.jsonl", "Is a directory");
    store->setPresent({*value<int64_t>("SELECT id FROM file WHERE relPath = '-q/a.jsonl'")}, false);

    Store::SourceStats expected;
    // Four rows belong to this folder: a, agent-1, -q/a and the failure; z is in the other folder.
    expected.files = 4;
    expected.filesGone = 1;
    expected.filesFailed = 1;
    expected.mainChats = 1;  // "a"; the broken file read no reply, so it is no chat
    expected.helperChats = 1;
    // 3 + 2 + 1 replies, counting the file marked gone.
    expected.replies = 6;
    expected.firstReply = Instant{1'700'000'000'000'000};
    // The last reply is index 2 of the three-reply chat, two 90'000'000 steps after the first.
    expected.lastReply = Instant{1'700'000'000'000'000 + 2 * 90'000'000LL};
    // Three parsed files, each adding the sample's ten lines, one bad line, six assistant and
    // three user entries.
    expected.health = {{"lines", 30}, {"bad_lines", 3}, {"type:assistant", 18}, {"type:user", 9}};
    // Failure equality ignores the message text but not the path, as the next two checks show.
    expected.failures = {{"-p/broken.jsonl", "a different text compares equal"}};
    EXPECT_EQ(store->sourceStats(folder.id), expected);
    expected.failures[0].path = "-p/other.jsonl";
    EXPECT_NE(store->sourceStats(folder.id), expected);
}

// ---- opening

std::string bytesOf(const std::filesystem::path& file) {
    // A directory has no bytes to read, so a fixed marker lets the before and after comparison
    // still work.
    return std::filesystem::is_regular_file(file) ? test::readFile(file) : std::string("(folder)");
}

// A store that cannot be opened fails with what the user can act on, and the file is left exactly as it was: a
// damaged database is evidence, never something to write over.
TEST(StoreOpening, AFileThatIsNotAUsableDatabaseFailsAndStaysAsItWas) {
    test::TempDir dir;
    const std::filesystem::path good = dir / "good.sqlite";
    Store::init(good)->addSource("/home/me/.claude/projects", std::nullopt, true);
    const std::string valid = test::readFile(good);
    // The database must be larger than 8192 bytes so that the 4196-byte truncation below cuts
    // through real content.
    ASSERT_GT(valid.size(), 8192u);
    ASSERT_FALSE(std::filesystem::exists(dir / "good.sqlite-wal"));  // the log went back into the file

    // Each case leaves something at `place` and opens the store at `file`.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& place)> damage;
        const char* file;
        Store::Failure failure;
    } cases[] = {
        {"garbage", [](const auto& at) { test::writeFile(at, std::string(20000, 'Z')); }, "", Store::Failure::damaged},
        {"header", [&](const auto& at) { test::writeFile(at, std::string(100, '\0') + valid.substr(100)); }, "",
         Store::Failure::damaged},
        {"truncated", [&](const auto& at) { test::writeFile(at, valid.substr(0, 4096 + 100)); }, "",
         Store::Failure::damaged},
        {"folder", [](const auto& at) { std::filesystem::create_directories(at / "inside"); }, "",
         Store::Failure::other},
        {"path through a file", [](const auto& at) { test::writeFile(at, "notes"); }, "plovik.sqlite",
         Store::Failure::other},
    };
    for (const auto& c : cases) {
        const std::filesystem::path place = dir / c.name / "plovik.sqlite";
        std::filesystem::create_directories(place.parent_path());
        c.damage(place);
        const std::string before = bytesOf(place);
        try {
            // An empty file name opens place itself; otherwise the store is opened at a path under
            // place.
            Store::init(*c.file != 0 ? place / c.file : place);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const std::exception& e) {
            EXPECT_EQ(Store::failureOf(e), c.failure) << c.name << ": " << e.what();
        }
        // Opening must not change a single byte at place.
        EXPECT_EQ(bytesOf(place), before) << c.name;
    }
}

// Another program holding the write lock keeps a store from opening only as long as it holds it; the opening
// waits no longer than asked.
TEST(StoreOpening, ALockHeldElsewhereFailsAsInUseUntilItIsLetGo) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "plovik.sqlite";
    Store::init(file)->addSource("/home/me/.claude/projects", std::nullopt, true);
    // A separate connection outside the store; BEGIN EXCLUSIVE holds the database lock.
    SQLite::Database other(file.string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    try {
        // 50 is the wait limit, so the open fails quickly as inUse instead of blocking.
        Store::init(file, 50);
        ADD_FAILURE() << "opened a store held by another connection";
    } catch (const std::exception& e) {
        EXPECT_EQ(Store::failureOf(e), Store::Failure::inUse) << e.what();
    }
    other.exec("ROLLBACK");
    // Once the lock is released, the same call opens normally.
    const auto store = Store::init(file, 50);
    EXPECT_EQ(store->sources().size(), 1u);
    // Once open, the store waits for another's lock as long as ever: a write held up briefly still goes through.
    other.exec("BEGIN IMMEDIATE");
    // The lock is held for 300 ms, far longer than the 50 given at opening, so the write below
    // shows that limit applies only to opening.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    EXPECT_NO_THROW(store->addSource("/elsewhere", std::nullopt, false));
    release.join();
}

}  // namespace
}  // namespace plovik
