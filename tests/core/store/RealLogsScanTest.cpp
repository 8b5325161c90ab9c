/*
 * Scans the real logs under PLOVIK_REALDATA and checks the store against the reader. The tests
 * check four things: one and eight parses at once store the same rows, each loaded chat equals the
 * reader's parse of its key's winning file, the folder figures count only chats with replies, and
 * a chat in two folders loads from its fuller copy. Each test builds its own store, adds the logs
 * as a source and scans through scanInto, so every check runs on real data and not on hand-written
 * lines.
 */
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Scanner.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <gtest/gtest.h>

#include <map>

namespace plovik {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// The scanner and the reader both use these options, so a loaded chat and a fresh parse can be
// compared field by field.
const fs::path kRealData = PLOVIK_REALDATA;
const ParseOptions kOptions = ParseOptions::scanner();

// Scans every source at the path it was added with, with `parallel` parses at once and no progress
// callback.
ScanReport scanInto(const std::shared_ptr<Store>& store, int parallel) {
    Scanner scanner(store, kOptions, parallel);
    return scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
}

TEST(RealLogsScan, OneAndEightParsesAtOnceStoreTheSame) {
    TempDir dir;
    auto one = Store::init(dir / "one.sqlite");
    auto eight = Store::init(dir / "eight.sqlite");
    one->addSource(kRealData.string(), std::nullopt, false);
    eight->addSource(kRealData.string(), std::nullopt, false);
    const ScanReport a = scanInto(one, 1);
    const ScanReport b = scanInto(eight, 8);
    // The lower bounds on parsed files and dump size stop the test from passing when the data
    // folder is empty or missing.
    EXPECT_GT(a.filesParsed, 20);
    EXPECT_TRUE(a.failures.empty());
    EXPECT_EQ(a.filesParsed, b.filesParsed);
    const auto dumpOne = test::canonicalDump(StoreTestAccess::db(*one));
    EXPECT_GT(dumpOne.size(), 1000u);
    EXPECT_EQ(dumpOne, test::canonicalDump(StoreTestAccess::db(*eight)));
}

TEST(RealLogsScan, LoadedChatsEqualWhatTheReaderGivesForTheWinningFile) {
    auto store = Store::initInMemory();
    store->addSource(kRealData.string(), std::nullopt, false);
    scanInto(store, 4);

    // The winner of each chat key: most replies, then the larger file, then the first path in code-point order.
    const ClaudeCodeReader reader(kOptions);
    // For each chat key, the best log so far and the size of its file.
    std::map<std::string, std::pair<ChatLog, int64_t>> winners;
    for (const std::string& relPath : ClaudeCodeReader::chatFiles(kRealData)) {
        ChatLog log = reader.parseFile(kRealData / relPath, relPath);
        const auto size = static_cast<int64_t>(fs::file_size(kRealData / relPath));
        const std::string key = ChatIdentity(relPath).key;
        auto it = winners.find(key);
        if (it == winners.end()) {
            winners.emplace(key, std::make_pair(std::move(log), size));
            continue;
        }
        const auto& [best, bestSize] = it->second;
        // A later file wins only when it is strictly better, so on a full tie the file listed
        // first stays. For example, 5 replies against 5 replies with sizes 900 and 800 replaces
        // the kept log.
        if (log.replies.size() > best.replies.size() || (log.replies.size() == best.replies.size() && size > bestSize)) {
            it->second = {std::move(log), size};
        }
    }
    std::vector<ChatLog> expected;
    for (auto& [key, winner] : winners) expected.push_back(test::asLoaded(winner.first));
    // The expected list is sorted by file path in code-point order, so it can be compared index by
    // index with what loadChats returns.
    std::sort(expected.begin(), expected.end(), [](const ChatLog& x, const ChatLog& y) { return codePointLess(x.file, y.file); });

    const std::vector<ChatLog> loaded = store->loadChats();
    ASSERT_EQ(loaded.size(), expected.size());
    for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], expected[i]) << expected[i].file;
}

// The folder's chat figures count what the chat list shows: loaded chats with at least one reply. The real logs
// hold a file of one summary line, which is no chat.
TEST(RealLogsScan, FolderFiguresCountTheChatsThatHaveReplies) {
    auto store = Store::initInMemory();
    const int64_t id = store->addSource(kRealData.string(), std::nullopt, false).id;
    scanInto(store, 4);

    int64_t main = 0;
    int64_t helpers = 0;
    int64_t empty = 0;
    for (const ChatLog& chat : store->loadChats()) {
        if (chat.replies.empty())
            ++empty;
        else
            ++(chat.isHelper ? helpers : main);
    }
    // At least one chat without replies must be loaded, or the test would not show that such chats
    // are left out of the figures.
    ASSERT_GE(empty, 1);
    const Store::SourceStats stats = store->sourceStats(id);
    EXPECT_EQ(stats.mainChats, main);
    EXPECT_EQ(stats.helperChats, helpers);
}

TEST(RealLogsScan, AChatInTwoFoldersLoadsOnceFromTheFullerCopy) {
    TempDir dir;
    const fs::path copy = dir / "copy";
    fs::copy(kRealData / "spotter", copy, fs::copy_options::recursive);
    // The copy of the long chat lost its second half.
    const fs::path longChat = copy / "4d5611e5-241a-462a-8d15-5122611a9569.jsonl";
    // Halving the size cuts the copy's long chat short, so it has fewer replies than the original.
    fs::resize_file(longChat, fs::file_size(longChat) / 2);

    auto store = Store::initInMemory();
    store->addSource(copy.string(), std::nullopt, false);  // the lower id
    store->addSource((kRealData / "spotter").string(), std::nullopt, false);
    scanInto(store, 4);

    const ClaudeCodeReader reader(kOptions);
    const auto files = ClaudeCodeReader::chatFiles(kRealData / "spotter");
    const auto loaded = store->loadChats();
    // Each chat key loads once, so the count equals the number of files in the one original
    // folder.
    ASSERT_EQ(loaded.size(), files.size());
    for (const ChatLog& chat : loaded) {
        // Every loaded chat must equal the full original's parse, even though the cut copy sits in
        // the source with the lower id.
        EXPECT_EQ(chat, test::asLoaded(reader.parseFile(kRealData / "spotter" / chat.file, chat.file))) << chat.file;
    }
}

}  // namespace
}  // namespace plovik
