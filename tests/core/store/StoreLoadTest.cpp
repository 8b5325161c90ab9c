#include "core/store/Store.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace plovik {
namespace {

using test::asLoaded;
using test::sampleChat;

// A sample chat whose numbers, texts and list lengths differ from those of any other seed, so that a detail
// row handed to the wrong chat shows.
ChatLog distinctChat(const std::string& relPath, int replies, int64_t seed) {
    ChatLog log = sampleChat(relPath, replies);
    const std::string tag = std::to_string(seed);
    for (Reply& r : log.replies) {
        r.input += seed;
        r.cacheRead += seed;
        r.outputLast += seed;
        r.webSearches += seed;
        if (r.id) *r.id += "-" + tag;
    }
    log.typed.resize(static_cast<size_t>(seed % 3));
    for (TypedMessage& m : log.typed) m.chars += seed;
    log.images.resize(static_cast<size_t>(seed % 4));
    for (ImageRef& image : log.images) image.tokens = image.tokens.value_or(0) + seed;
    log.compactMarkers.resize(static_cast<size_t>(seed % 4));
    for (Instant& t : log.compactMarkers) t.micros += seed;
    for (auto& [key, value] : log.composition) value += seed;
    log.composition["seed:" + tag] = seed;
    for (auto& [key, value] : log.health) value += seed;
    log.firstPrompt = "prompt " + tag;
    log.editedFiles.push_back("f" + tag);
    log.commands["cmd" + tag] = {seed, 1, 0};
    log.limitHits[0].t.micros += seed;
    log.costRecords[0].usd["opus"] += static_cast<double>(seed);
    return log;
}

// The detail tables are read in one pass each beside the kept file rows: rows of a disabled folder, of a
// losing copy and of chats without details lie between the kept ones, and the winning copy of a chat was
// saved after the chats that follow it.
TEST(StoreLoad, EveryChatGetsExactlyItsOwnFieldsAndDetailRows) {
    auto store = Store::initInMemory();
    const auto one = store->addSource("/one", std::nullopt, false);
    const auto two = store->addSource("/two", std::nullopt, false);
    const auto off = store->addSource("/off", std::nullopt, false);

    const ChatLog a = distinctChat("-p/a.jsonl", 2, 1);
    const ChatLog hidden = distinctChat("-r/b.jsonl", 4, 2);
    const ChatLog loser = distinctChat("-q/k.jsonl", 3, 3);
    ChatLog empty;
    empty.file = "-p/c.jsonl";
    empty.id = "c.jsonl";
    empty.project = "-p";
    const ChatLog e = distinctChat("-p/e.jsonl", 2, 6);
    const ChatLog winner = distinctChat("-p/k.jsonl", 5, 4);
    const ChatLog d = distinctChat("-p/3f2a/subagents/agent-d.jsonl", 1, 5);

    store->saveParsed(one.id, a, "a", 10, 1, 1);
    store->saveParsed(off.id, hidden, "b", 10, 1, 1);
    store->saveParsed(one.id, empty, "c", 10, 1, 1);
    store->saveParsed(two.id, loser, "k", 10, 1, 1);
    store->saveParsed(one.id, e, "e", 10, 1, 1);
    store->saveFailure(one.id, "-p/never.jsonl", "unreadable");
    store->saveParsed(one.id, winner, "k", 10, 1, 1);
    store->saveParsed(one.id, d, ChatIdentity(d.file).key, 10, 1, 1);
    store->setEnabled(false, off.id);

    const std::vector<ChatLog> expected = {asLoaded(d), asLoaded(a), empty, asLoaded(e), asLoaded(winner)};
    const auto loaded = store->loadChats();
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(loaded[i], expected[i]) << expected[i].file;
}

// A chat whose stored numbers agree across the tables that the load reads on different connections: the file
// row's bytesRead, every reply's input, every typed message's length and the composition entry "n". kAddOne
// changes all of them in one commit, so every committed state keeps them equal.
ChatLog agreeingChat(const std::string& relPath, int replies, int64_t seed) {
    ChatLog log = distinctChat(relPath, replies, seed);
    log.bytesRead = 100;
    for (Reply& r : log.replies) r.input = 100;
    for (TypedMessage& m : log.typed) m.chars = 100;
    log.composition["n"] = 100;
    return log;
}

constexpr const char* kAddOne =
    "UPDATE file SET bytesRead = bytesRead + 1; UPDATE reply SET input = input + 1;"
    "UPDATE typedMessage SET chars = chars + 1; UPDATE composition SET value = value + 1 WHERE key = 'n';";

void expectAgreeing(const std::vector<ChatLog>& chats) {
    for (const ChatLog& chat : chats) {
        const auto n = static_cast<int64_t>(chat.bytesRead);
        for (const Reply& r : chat.replies) ASSERT_EQ(r.input, n) << chat.file;
        for (const TypedMessage& m : chat.typed) ASSERT_EQ(m.chars, n) << chat.file;
        ASSERT_EQ(chat.composition.at("n"), n) << chat.file;
    }
}

// A database file, so that loads read on several connections: 40 chats, a losing and a winning copy in a second
// folder saved after them, and a disabled folder's chat.
class StoreLoadOnFile : public ::testing::Test {
protected:
    static constexpr size_t kChats = 40;

    void SetUp() override {
        store = Store::init(path);
        const auto one = store->addSource("/one", std::nullopt, false);
        const auto two = store->addSource("/two", std::nullopt, false);
        const auto off = store->addSource("/off", std::nullopt, false);
        for (size_t i = 0; i < kChats; ++i) {
            const std::string relPath = "-p/c" + std::to_string(i) + ".jsonl";
            store->saveParsed(one.id, agreeingChat(relPath, 2 + static_cast<int>(i % 5), static_cast<int64_t>(i)),
                              ChatIdentity(relPath).key, 10, 1, 1);
        }
        store->saveParsed(two.id, agreeingChat("-p/c0.jsonl", 1, 50), ChatIdentity("-p/c0.jsonl").key, 10, 1, 1);
        store->saveParsed(two.id, agreeingChat("-p/c1.jsonl", 9, 51), ChatIdentity("-p/c1.jsonl").key, 10, 1, 1);
        store->saveParsed(off.id, agreeingChat("-p/hidden.jsonl", 3, 52), "hidden", 10, 1, 1);
        store->setEnabled(false, off.id);
    }

    test::TempDir dir;
    const std::filesystem::path path = dir / "plovik.sqlite";
    std::shared_ptr<Store> store;
};

// Each number of connections splits the passes differently; the chats must not change.
TEST_F(StoreLoadOnFile, EveryNumberOfConnectionsLoadsTheSameChats) {
    const std::vector<ChatLog> one = store->loadChats(1);
    ASSERT_EQ(one.size(), kChats);
    EXPECT_EQ(one[1].file, "-p/c1.jsonl");
    EXPECT_EQ(one[1].replies.size(), 9u);  // the winning copy, in the second folder
    for (int connections = 2; connections <= Store::kLoadConnections + 1; ++connections) {
        EXPECT_EQ(store->loadChats(connections), one) << connections << " connections";
    }
}

// Another process commits between the starts of the load's connections. Were it let in, each connection would
// see another state, and a chat's file row, replies and other details, read on different connections, would
// disagree.
TEST_F(StoreLoadOnFile, OneLoadReadsOneCommittedStateOnAllItsConnections) {
    SQLite::Database other(path.string(), SQLite::OPEN_READWRITE);  // waits for no lock
    int refused = 0;
    StoreTestAccess::db(*store).setBetweenReaderStartsForTest([&] {
        try {
            other.exec(std::string("BEGIN IMMEDIATE;") + kAddOne + "COMMIT;");
        } catch (const SQLite::Exception& e) {
            EXPECT_EQ(e.getErrorCode() & 0xff, SQLITE_BUSY);
            ++refused;
        }
    });
    const auto loaded = store->loadChats(Store::kLoadConnections);
    EXPECT_EQ(refused, Store::kLoadConnections - 1);
    ASSERT_EQ(loaded.size(), kChats);
    expectAgreeing(loaded);
    EXPECT_EQ(loaded[0].bytesRead, 100u);
}

// A load that holds some chats reads the others alone, in runs of file ids that skip the held ones, on any number of
// connections: each read chat equals its full load, each held one comes back with its path alone. A save of a file
// gives its chat a new stamp; marking files present does not.
TEST_F(StoreLoadOnFile, HeldChatsAreLeftUnreadAndSavesChangeTheirStamps) {
    const Store::StampedChats all = store->loadChats(Store::kLoadConnections, nullptr);
    ASSERT_EQ(all.chats, store->loadChats());
    ASSERT_EQ(all.stamps.size(), kChats);
    for (int connections : {1, 3, Store::kLoadConnections}) {
        for (size_t every : {size_t{2}, size_t{3}, size_t{7}}) {
            std::set<int64_t> heldIds;
            for (size_t i = 0; i < kChats; i += every) heldIds.insert(all.stamps[i].fileId);
            const Store::StampedChats some = store->loadChats(
                connections, [&](const Store::ChatStamp& stamp) { return heldIds.count(stamp.fileId) != 0; });
            ASSERT_EQ(some.stamps, all.stamps);
            for (size_t i = 0; i < kChats; ++i) {
                if (heldIds.count(all.stamps[i].fileId) != 0) {
                    ChatLog pathOnly;
                    pathOnly.file = all.chats[i].file;
                    EXPECT_EQ(some.chats[i], pathOnly) << i << " of every " << every;
                } else {
                    EXPECT_EQ(some.chats[i], all.chats[i]) << i << " of every " << every;
                }
            }
        }
    }

    const int64_t source = store->sources().front().id;
    store->setPresent({all.stamps[3].fileId, all.stamps[4].fileId}, false);
    store->setPresent({all.stamps[3].fileId, all.stamps[4].fileId}, true);
    store->saveParsed(source, agreeingChat("-p/c5.jsonl", 2, 5), ChatIdentity("-p/c5.jsonl").key, 10, 1, 1);
    store->saveParsed(source, agreeingChat("-p/c5.jsonl", 2, 5), ChatIdentity("-p/c5.jsonl").key, 10, 1, 1);
    const Store::StampedChats after = store->loadChats(Store::kLoadConnections, nullptr);
    const auto saved = static_cast<size_t>(
        std::find_if(all.chats.begin(), all.chats.end(), [](const ChatLog& c) { return c.file == "-p/c5.jsonl"; }) -
        all.chats.begin());
    ASSERT_LT(saved, kChats);
    for (size_t i = 0; i < kChats; ++i) {
        EXPECT_EQ(after.stamps[i].fileId, all.stamps[i].fileId);
        EXPECT_EQ(after.stamps[i].stamp == all.stamps[i].stamp, i != saved) << i;
    }
    EXPECT_GT(after.stamps[saved].stamp, all.stamps[saved].stamp);
}

// Loads beside a thread that commits all the time through a database of its own, as another process would:
// every load sees whole commits.
TEST_F(StoreLoadOnFile, LoadsBesideCommitsSeeWholeCommits) {
    const auto elsewhere = Store::init(path);
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        while (!stop) {
            StoreTestAccess::db(*elsewhere).write([](Connection& c) { c.exec(kAddOne); });
            ++commits;
        }
    });
    while (commits.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
        const auto loaded = store->loadChats();
        ASSERT_EQ(loaded.size(), kChats);
        expectAgreeing(loaded);
    }
    stop = true;
    writer.join();
}

// Valid UTF-8 sorts by code point as by byte; an invalid byte reads as U+FFFD, which sorts after every other
// scalar of the basic plane but before the supplementary planes, where its byte (0xFF) would not.
TEST(StoreLoad, PathsWithInvalidBytesSortByCodePoint) {
    auto store = Store::initInMemory();
    const auto folder = store->addSource("/f", std::nullopt, false);
    const std::vector<std::string> inOrder = {
        "z.jsonl",
        "\xc3\xa9.jsonl",          // U+00E9
        "\xef\xbf\xbd.jsonl",      // U+FFFD itself; reads as the invalid byte below does, so the bytes decide
        "\xff.jsonl",              // invalid: U+FFFD
        "\xf0\x9f\x98\x80.jsonl",  // U+1F600
    };
    for (auto it = inOrder.rbegin(); it != inOrder.rend(); ++it) {
        store->saveParsed(folder.id, sampleChat(*it, 1), ChatIdentity(*it).key, 1, 1, 1);
    }
    std::vector<std::string> paths;
    for (const ChatLog& chat : store->loadChats()) paths.push_back(chat.file);
    EXPECT_EQ(paths, inOrder);
}

}  // namespace
}  // namespace plovik
