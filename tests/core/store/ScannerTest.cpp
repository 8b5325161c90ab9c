/*
 * Tests the Scanner on a temporary folder of small chat files. The parse is wrapped by
 * CountingParse, so a test can see which files were opened and how many ran at once, and can make
 * one name fail. The fixture stores to a file and adds one folder, "projects". Each call to scan()
 * builds a new Scanner around the same counting parse and can collect every progress report. The
 * tests cover change detection, files that go and come back, the order of progress reports, parse
 * and store failures, unreachable and unlistable folders, and stops from the same or another
 * thread. Separate tests cover FileStat's clamping of modification times and
 * ScanProgress::fraction.
 */
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Scanner.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>

namespace plovik {
namespace {

using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

const ParseOptions kOptions = ParseOptions::scanner();

// One assistant line per reply, each with its own id.
std::string chatText(int replies, const std::string& tag = "") {
    std::string text;
    for (int i = 0; i < replies; ++i) {
        // The minute is the single digit i after "10:0", so the text stays well-formed only up to
        // 10 replies. The tag is appended to each message id, so two texts with the same reply
        // count differ in content.
        text += R"({"type":"assistant","timestamp":"2026-01-01T10:0)" + std::to_string(i) +
                R"(:00.000Z","message":{"id":"m)" + std::to_string(i) + tag +
                R"(","model":"claude-x","usage":{"input_tokens":1,"output_tokens":2}}})" + "\n";
    }
    return text;
}

// Sets the access and modification times to the same value, following links.
void setMtime(const fs::path& path, int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The reader's parse, counting the files it opens; can be told to fail for one name.
class CountingParse {
public:
    // The lambda captures this, so the CountingParse must outlive every Scanner that holds the
    // function. The fixture member does.
    Scanner::ParseFunction function() {
        return [this](const fs::path& file, const std::string& relPath, const ParseOptions& options) {
            {
                std::lock_guard lock(m_mutex);
                m_opened.push_back(relPath);
                // The count of parses in flight and its peak are both updated under the lock, so
                // the peak is exact even with parallel parses.
                m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
            }
            m_changed.notify_all();
            // With m_waitForCompany at 2 and two workers, the first parse waits until the second
            // starts, and from then on every parse passes straight through because the peak has
            // already reached 2.
            if (m_waitForCompany) {
                // Hold the first parses until `parallel` of them run at once (or give up after a while).
                std::unique_lock lock(m_mutex);
                m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_maxInFlight >= m_waitForCompany; });
            }
            // Every way out of the parse, whether return or throw, calls done, so the count of
            // parses in flight goes back to zero.
            const auto done = [this] {
                std::lock_guard lock(m_mutex);
                --m_inFlight;
            };
            // ends_with with an empty suffix is true for every path, so the emptiness check keeps
            // an unset name from failing every file.
            if (relPath.ends_with(m_failFor) && !m_failFor.empty()) {
                done();
                throw FileError(file.string(), "Input/output error");
            }
            try {
                ChatLog log = ClaudeCodeReader(options).parseFile(file, relPath);
                done();
                return log;
            } catch (...) {
                done();
                throw;
            }
        };
    }
    // The list is sorted because parallel parses open files in no fixed order. The clear leaves
    // the member empty, since a moved-from vector is only in a valid but unspecified state.
    std::vector<std::string> takeOpened() {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> opened = std::move(m_opened);
        m_opened.clear();
        std::sort(opened.begin(), opened.end());
        return opened;
    }
    int maxInFlight() {
        std::lock_guard lock(m_mutex);
        return m_maxInFlight;
    }
    // Public settings that a test changes only between scans, never while one runs. An
    // m_waitForCompany of 0 means no parse is held.
    std::string m_failFor;
    int m_waitForCompany = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_opened;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = Store::init(home / "plovik.sqlite");
        folder = store->addSource((home / "projects").string(), std::nullopt, true);
        fs::create_directories(home / "projects");
    }

    ScanReport scan(int parallel = 4, std::vector<ScanProgress>* progress = nullptr) {
        Scanner scanner(store, kOptions, parallel, parse.function());
        return scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); },
                            [progress](const ScanProgress& p) {
                                if (progress) progress->push_back(p);
                            });
    }
    fs::path file(const std::string& relPath) { return home / "projects" / relPath; }
    // Returns -1 when there is no row at all, which tells a missing row apart from one marked gone
    // (0).
    int64_t present(const std::string& relPath) {
        return StoreTestAccess::db(*store).read([&](Connection& c) {
            return c.fetchValue<int64_t>("SELECT present FROM file WHERE relPath = ?", relPath).value_or(-1);
        });
    }

    // Members are destroyed in reverse order, so the store closes before the temporary folder that
    // holds its file is removed.
    TempDir home;
    std::shared_ptr<Store> store;
    Store::Source folder;
    CountingParse parse;
};

TEST_F(ScannerTest, OnlyNewAndChangedFilesAreOpened) {
    writeFile(file("-p/a.jsonl"), chatText(1));
    writeFile(file("-p/b.jsonl"), chatText(2));
    writeFile(file("-p/s/subagents/agent-c.jsonl"), chatText(3));
    auto report = scan();
    EXPECT_EQ(parse.takeOpened(),
              (std::vector<std::string>{"-p/a.jsonl", "-p/b.jsonl", "-p/s/subagents/agent-c.jsonl"}));
    EXPECT_EQ(report.filesSeen, 3);
    EXPECT_EQ(report.filesParsed, 3);
    EXPECT_EQ(store->loadChats().size(), 3u);

    // A second scan with nothing changed opens no file.
    report = scan();
    EXPECT_TRUE(parse.takeOpened().empty());
    EXPECT_EQ(report.filesUnchanged, 3);

    // A touch without a change of content is a change.
    const FileStat before = *FileStat::of(file("-p/b.jsonl"));
    setMtime(file("-p/b.jsonl"), 1'800'000'000, 5);
    // The stored time is in nanoseconds: 1'800'000'000 s plus 5 ns gives
    // 1'800'000'000'000'000'005.
    EXPECT_EQ(FileStat::of(file("-p/b.jsonl"))->mtime, 1'800'000'000'000'000'005);
    // So is a file replaced by another of equal size and modification time (a new inode).
    const FileStat c = *FileStat::of(file("-p/s/subagents/agent-c.jsonl"));
    writeFile(home / "replacement", chatText(3, "x"));
    // The nanosecond time is split back into seconds and remainder, so the replacement takes the
    // old file's exact modification time. The rename then gives the path a new inode.
    setMtime(home / "replacement", c.mtime / 1'000'000'000, c.mtime % 1'000'000'000);
    fs::rename(home / "replacement", file("-p/s/subagents/agent-c.jsonl"));
    ASSERT_NE(FileStat::of(file("-p/s/subagents/agent-c.jsonl"))->inode, c.inode);
    report = scan();
    EXPECT_EQ(parse.takeOpened(), (std::vector<std::string>{"-p/b.jsonl", "-p/s/subagents/agent-c.jsonl"}));
    EXPECT_EQ(report.filesParsed, 2);
    EXPECT_EQ(report.filesUnchanged, 1);
    // The size kept for b is the size measured before the touch, because its content never
    // changed.
    EXPECT_EQ(store->fileStates(folder.id).at("-p/b.jsonl").size, before.size);

    // A file that leaves is marked gone once and keeps its rows; coming back unchanged, it is present again.
    fs::rename(file("-p/a.jsonl"), home / "aside.jsonl");
    report = scan();
    EXPECT_EQ(report.filesGone, 1);
    EXPECT_EQ(present("-p/a.jsonl"), 0);
    EXPECT_EQ(store->loadChats().size(), 3u);
    EXPECT_EQ(store->lastRun()->filesGone, 1);
    // A file already marked gone is not counted as gone again.
    EXPECT_EQ(scan().filesGone, 0);
    fs::rename(home / "aside.jsonl", file("-p/a.jsonl"));
    report = scan();
    EXPECT_TRUE(parse.takeOpened().empty());
    EXPECT_EQ(report.filesUnchanged, 3);
    EXPECT_EQ(present("-p/a.jsonl"), 1);

    const auto run = store->lastRun();
    EXPECT_TRUE(run->finished);
    EXPECT_EQ(run->filesSeen, 3);
    EXPECT_EQ(run->filesUnchanged, 3);
    // The fixture's folder is the only source here.
    EXPECT_TRUE(store->sources()[0].lastScan);
}

TEST_F(ScannerTest, ProgressComesPerFolderAndPerHandledFile) {
    for (int i = 0; i < 5; ++i) writeFile(file("-p/f" + std::to_string(i) + ".jsonl"), chatText(i + 1));
    const auto second = store->addSource((home / "second").string(), std::nullopt, false);
    writeFile(home / "second" / "only.jsonl", chatText(2));
    const auto empty = store->addSource((home / "empty").string(), std::nullopt, false);
    fs::create_directories(home / "empty");
    const auto disabled = store->addSource((home / "disabled").string(), std::nullopt, false);
    store->setEnabled(false, disabled.id);
    writeFile(home / "disabled" / "x.jsonl", chatText(1));
    const auto missing = store->addSource((home / "missing").string(), std::nullopt, false);

    int64_t firstBytes = 0;
    for (int i = 0; i < 5; ++i) firstBytes += static_cast<int64_t>(chatText(i + 1).size());
    const auto secondBytes = static_cast<int64_t>(chatText(2).size());

    // Holding the first parse until a second starts makes the peak of parses in flight exactly 2.
    parse.m_waitForCompany = 2;
    std::vector<ScanProgress> progress;
    const ScanReport report = scan(2, &progress);
    EXPECT_EQ(parse.maxInFlight(), 2);

    // The expected count is one report at each folder's start plus one per handled file: 1 + 5 for
    // the first folder, 1 + 1 for the second, and 1 for the empty folder. The disabled and missing
    // folders report nothing.
    ASSERT_EQ(progress.size(), 1u + 5u + 1u + 1u + 1u);
    // The fields are files to read, files read, bytes to read and bytes read. The totals grow as
    // each folder is listed, so the first report knows only the first folder's 5 files.
    EXPECT_EQ(progress[0], (ScanProgress{5, 0, firstBytes, 0}));
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(progress[i].filesRead, i);
        EXPECT_EQ(progress[i].filesToRead, 5);
        EXPECT_GT(progress[i].bytesRead, progress[i - 1].bytesRead);
    }
    EXPECT_EQ(progress[5].bytesRead, firstBytes);
    // Listing the second folder raises the totals to 6 files and both byte sums, while the counts
    // read stay at the first folder's.
    EXPECT_EQ(progress[6], (ScanProgress{6, 5, firstBytes + secondBytes, firstBytes}));
    EXPECT_EQ(progress[7], (ScanProgress{6, 6, firstBytes + secondBytes, firstBytes + secondBytes}));
    EXPECT_EQ(progress[8], progress[7]);  // the empty folder

    EXPECT_EQ(report.unreachableSources, std::vector<int64_t>{missing.id});
    EXPECT_EQ(report.filesSeen, 6);
    EXPECT_EQ(store->lastRun()->note, "unreachable: " + std::to_string(missing.id));
    for (const auto& source : store->sources()) {
        const bool scanned = source.id == folder.id || source.id == second.id || source.id == empty.id;
        // The empty folder counts as scanned. The disabled and missing folders get no lastScan.
        EXPECT_EQ(source.lastScan.has_value(), scanned) << source.path;
    }
    EXPECT_TRUE(store->fileStates(disabled.id).empty());
}

TEST_F(ScannerTest, NothingToScanStillMakesARun) {
    store->setEnabled(false, folder.id);
    std::vector<ScanProgress> progress;
    const ScanReport report = scan(2, &progress);
    EXPECT_TRUE(progress.empty());
    // With the only folder disabled, the scan reports nothing, but it still records a finished run
    // without a note.
    EXPECT_EQ(report.filesSeen + report.filesParsed + report.filesUnchanged + report.filesGone, 0);
    const auto run = store->lastRun();
    ASSERT_TRUE(run && run->finished);
    EXPECT_EQ(run->note, std::nullopt);
}

TEST(FileStat, AModificationTimeBeyondTheNanosecondRangeIsClamped) {
    TempDir dir;
    writeFile(dir / "late.jsonl", "{}\n");
    // In nanoseconds, 10^10 s is 10^19, which is past the int64 maximum of about 9.22 × 10^18, so
    // the value must clamp.
    setMtime(dir / "late.jsonl", 10'000'000'000, 0);  // the year 2286
    struct stat st {};
    ASSERT_EQ(stat((dir / "late.jsonl").c_str(), &st), 0);
    if (st.st_mtim.tv_sec != 10'000'000'000) GTEST_SKIP() << "the file system cannot store that time";
    EXPECT_EQ(FileStat::of(dir / "late.jsonl")->mtime, std::numeric_limits<int64_t>::max());
    // -1 s plus 500'000'000 ns is -0.5 s, which is -500'000'000 ns.
    setMtime(dir / "late.jsonl", -1, 500'000'000);  // half a second before 1970
    EXPECT_EQ(FileStat::of(dir / "late.jsonl")->mtime, -500'000'000);
}

TEST(ScanProgress, Fraction) {
    // With no bytes to read, the fraction follows the files (1 of 4 gives 0.25). With nothing to
    // read at all it is none. A count past its total still gives 1.0.
    EXPECT_EQ((ScanProgress{4, 1, 0, 0}).fraction(), 0.25);
    EXPECT_EQ((ScanProgress{0, 0, 0, 0}).fraction(), std::nullopt);
    EXPECT_EQ((ScanProgress{2, 1, 100, 50}).fraction(), 0.5);
    EXPECT_EQ((ScanProgress{2, 2, 100, 150}).fraction(), 1.0);
}

TEST_F(ScannerTest, AParseFailureIsRecordedAndTheScanGoesOn) {
    writeFile(file("-p/good.jsonl"), chatText(2));
    writeFile(file("-p/bad.jsonl"), chatText(3));
    parse.m_failFor = "bad.jsonl";
    std::vector<ScanProgress> progress;
    const ScanReport report = scan(2, &progress);
    EXPECT_EQ(report.filesParsed, 1);
    EXPECT_EQ(report.failures, (std::vector<FileFailure>{{"-p/bad.jsonl", "Input/output error"}}));
    EXPECT_EQ(progress.back().filesRead, 2);
    // The failed file's bytes still count as read, so the progress ends full.
    EXPECT_EQ(progress.back().bytesRead, progress.back().bytesToRead);
    EXPECT_EQ(store->sourceStats(folder.id).failures, report.failures);
    EXPECT_EQ(store->lastRun()->filesFailed, 1);
    // Each seen file ends up either unchanged, parsed or failed.
    EXPECT_EQ(report.filesSeen,
              report.filesUnchanged + report.filesParsed + static_cast<int64_t>(report.failures.size()));

    // Stored with size 0, so the next scan tries it again.
    parse.m_failFor.clear();
    // Drops the first scan's list, so the next check sees only the rescan's opens.
    parse.takeOpened();
    // The good file is unchanged. Only the failed one, stored with size 0, is opened again.
    EXPECT_EQ(scan().filesParsed, 1);
    EXPECT_EQ(parse.takeOpened(), std::vector<std::string>{"-p/bad.jsonl"});
}

TEST_F(ScannerTest, AStoreFailureEndsTheScanAndKeepsEarlierSaves) {
    for (int i = 0; i < 5; ++i) writeFile(file("-p/f" + std::to_string(i) + ".jsonl"), chatText(2));
    StoreTestAccess::db(*store).write([](Connection& c) {
        // The trigger lets two file rows in and aborts the insert of the third, so the first two
        // saves stay and the third throws.
        c.exec(
            "CREATE TRIGGER boom BEFORE INSERT ON file WHEN (SELECT COUNT(*) FROM file) >= 2"
            " BEGIN SELECT RAISE(ABORT, 'boom'); END");
    });
    std::vector<ScanProgress> progress;
    try {
        scan(4, &progress);
        // Fails the test if the scan returns without throwing.
        FAIL() << "the scan went past the store failure";
    } catch (const StoreError& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
    // The two saved files were reported, the failed one was not.
    EXPECT_EQ(progress.back().filesRead, 2);
    EXPECT_EQ(store->fileStates(folder.id).size(), 2u);
    EXPECT_EQ(store->loadChats().size(), 2u);
    const auto run = store->lastRun();
    ASSERT_TRUE(run);
    // A scan ended by a store error leaves its run unfinished and sets no lastScan.
    EXPECT_FALSE(run->finished);
    EXPECT_FALSE(store->sources()[0].lastScan);
}

TEST_F(ScannerTest, UnreachablePlacesKeepTheirFiles) {
    writeFile(file("-p/a.jsonl"), chatText(1));
    writeFile(file("-p/sub/b.jsonl"), chatText(1));
    scan();
    // A sub-folder whose listing fails for another reason than absence (here a loop of links) is not emptied.
    fs::rename(file("-p/sub"), home / "sub-aside");
    // The relative link "sub" inside -p points to itself, so listing it fails with a loop of links
    // instead of as absent.
    fs::create_symlink("sub", file("-p/sub"));
    ScanReport report = scan();
    EXPECT_EQ(report.filesGone, 0);
    EXPECT_EQ(present("-p/sub/b.jsonl"), 1);

    // The whole folder gone, replaced by a file, or not given: unreachable, nothing marked gone.
    fs::rename(home / "projects", home / "projects-aside");
    EXPECT_EQ(scan().unreachableSources, std::vector<int64_t>{folder.id});
    writeFile(home / "projects", "not a folder");
    EXPECT_EQ(scan().unreachableSources, std::vector<int64_t>{folder.id});
    Scanner scanner(store, kOptions, 2, parse.function());
    // A path function that returns no path means the folder is not given at all.
    report = scanner.scan([](const Store::Source&) { return std::nullopt; }, nullptr);
    EXPECT_EQ(report.unreachableSources, std::vector<int64_t>{folder.id});
    EXPECT_EQ(present("-p/a.jsonl"), 1);
    EXPECT_EQ(present("-p/sub/b.jsonl"), 1);
    EXPECT_EQ(store->lastRun()->filesSeen, 0);

    // A sub-folder that is simply gone empties it.
    fs::remove(home / "projects");
    fs::rename(home / "projects-aside", home / "projects");
    fs::remove(file("-p/sub"));
    EXPECT_EQ(scan().filesGone, 1);
    EXPECT_EQ(present("-p/sub/b.jsonl"), 0);
}

// A project folder that cannot be listed (a loop of links here; for anyone but root, a folder of another user's) holds
// chats the numbers leave out: the scan reports it with the system's reason, the run counts it and the store keeps it
// with its folder until a scan that reads the folder lists it.
TEST_F(ScannerTest, AFolderThatCannotBeListedIsReportedAndKeptUntilListed) {
    writeFile(file("-p/a.jsonl"), chatText(1));
    // A link to itself, so listing "-locked" fails with the system's text for a loop of links.
    fs::create_symlink("-locked", file("-locked"));
    const std::string reason = "Too many levels of symbolic links";
    const ScanReport report = scan();
    // A folder failure holds the source id, the relative path and the system's reason.
    EXPECT_EQ(report.unreadableFolders, (std::vector<FolderFailure>{{folder.id, "-locked", reason}}));
    EXPECT_EQ(report.filesParsed, 1);
    EXPECT_EQ(store->lastRun()->foldersFailed, 1);
    const std::vector<FileFailure> kept = {{"-locked", reason}};
    EXPECT_EQ(store->sourceStats(folder.id).unreadableFolders, kept);

    // A scan that cannot reach the folder at all says nothing new about what is inside it.
    Scanner scanner(store, kOptions, 2, parse.function());
    // A scan that cannot reach the folder reports no unreadable folder and keeps the stored one.
    EXPECT_TRUE(scanner.scan([](const Store::Source&) { return std::nullopt; }, nullptr).unreadableFolders.empty());
    EXPECT_EQ(store->lastRun()->foldersFailed, 0);
    EXPECT_EQ(store->sourceStats(folder.id).unreadableFolders, kept);

    // Once the link is gone, a scan that lists the folder clears the stored entry.
    fs::remove(file("-locked"));
    EXPECT_TRUE(scan().unreadableFolders.empty());
    EXPECT_TRUE(store->sourceStats(folder.id).unreadableFolders.empty());
}

// A stop asked while the second folder's first file is parsed: the first folder's saves stay, nothing of the second
// is saved or opened after it, and the run stays unfinished. The next scan picks up where it ended.
TEST_F(ScannerTest, AStopEndsTheScanAndKeepsWhatWasSaved) {
    for (int i = 0; i < 3; ++i) writeFile(file("-p/a" + std::to_string(i) + ".jsonl"), chatText(2));
    const auto second = store->addSource((home / "second").string(), std::nullopt, false);
    for (int i = 0; i < 4; ++i) writeFile(home / "second" / ("b" + std::to_string(i) + ".jsonl"), chatText(2));

    std::stop_source stop;
    std::atomic<int> opened = 0;
    const Scanner::ParseFunction inner = parse.function();
    // With one parse at a time, files are opened in order: the three in the first folder, then the
    // second folder's.
    Scanner scanner(store, kOptions, 1, [&](const fs::path& path, const std::string& relPath, const ParseOptions& o) {
        ++opened;
        // Only the second folder's files start with "b", so the stop is asked during its first
        // parse.
        if (relPath.starts_with("b")) stop.request_stop();
        return inner(path, relPath, o);
    });
    std::vector<ScanProgress> progress;
    const auto urlFor = [](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); };
    EXPECT_THROW(scanner.scan(
                     urlFor, [&](const ScanProgress& p) { progress.push_back(p); }, stop.get_token()),
                 ScanStopped);
    // The three files of the first folder plus the one that asked for the stop.
    EXPECT_EQ(opened, 4);
    // 7 files are known and 3 are read. The file parsed while the stop was asked is neither saved
    // nor reported.
    EXPECT_EQ(progress.back(), (ScanProgress{7, 3, progress.back().bytesToRead, progress.back().bytesRead}));
    EXPECT_EQ(store->fileStates(folder.id).size(), 3u);
    EXPECT_TRUE(store->fileStates(second.id).empty());
    const auto run = store->lastRun();
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->finished);
    EXPECT_FALSE(store->sources()[0].lastScan);

    parse.takeOpened();
    // The rescan keeps the first folder's 3 files as unchanged and parses all 4 of the second.
    const ScanReport report = scan();
    EXPECT_EQ(report.filesUnchanged, 3);
    EXPECT_EQ(report.filesParsed, 4);
    EXPECT_TRUE(store->lastRun()->finished);
}

// A stop asked from another thread while the parses in flight are held: once they are let go, no other file is
// opened and the scan ends stopped.
TEST_F(ScannerTest, AStopFromAnotherThreadStartsNoFurtherParse) {
    for (int i = 0; i < 12; ++i) writeFile(file("-p/f" + std::to_string(i) + ".jsonl"), chatText(2));
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool open = false;
    const Scanner::ParseFunction inner = parse.function();
    Scanner scanner(store, kOptions, 2, [&](const fs::path& path, const std::string& relPath, const ParseOptions& o) {
        // Every parse counts itself, then blocks until the test opens the gate.
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        lock.unlock();
        return inner(path, relPath, o);
    });
    std::stop_source stop;
    std::thread scanning([&] {
        EXPECT_THROW(scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); },
                                  nullptr, stop.get_token()),
                     ScanStopped);
    });
    {
        std::unique_lock lock(mutex);
        // Waits until both workers hold a parse.
        changed.wait(lock, [&] { return started == 2; });
    }
    // The stop is asked before the held parses are let go.
    stop.request_stop();
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    changed.notify_all();
    scanning.join();
    // No third parse started after the stop.
    EXPECT_EQ(started, 2);
    // The two held parses finished after the stop, and neither was saved.
    EXPECT_TRUE(store->fileStates(folder.id).empty());
    EXPECT_FALSE(store->lastRun()->finished);
}

}  // namespace
}  // namespace plovik
