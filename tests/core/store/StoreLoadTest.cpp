#include "core/store/Store.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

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
