// Writing summary.json: the plovik folder made when missing, the old file kept whole when a write fails, nothing
// touched when the document cannot be encoded. Tests run as root on CI, so writes are made to fail without
// permissions: a file where the folder goes, a folder where the file goes, and the file-size limit.

#include "core/analysis/Analysis.h"
#include "core/common/Errors.h"
#include "core/reports/CommentarySummary.h"
#include "tests/core/reports/SummaryFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <functional>
#include <limits>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const CommentarySummary& summary() {
    static const CommentarySummary instance = [] {
        const Analysis analysis(testing::fixtureChats(), testing::fixtureSettings());
        return buildSummary(analysis, testing::fixtureNow().seconds(), false, Plan::api, {}, FindingSettings{});
    }();
    return instance;
}

CommentarySummary unwritable() {
    CommentarySummary broken = summary();
    broken.projects.front().usd = std::numeric_limits<double>::infinity();
    return broken;
}

TEST(SummaryFile, AMissingPlovikFolderIsMadeAndAPresentOneUsed) {
    TempDir dir;
    const fs::path claude = dir / ".claude";  // not there yet either
    const fs::path written = writeSummaryFile(claude, summary());
    EXPECT_EQ(written, claude / "plovik" / "summary.json");
    EXPECT_EQ(readFile(written), encodeSummary(summary()));

    test::writeFile(claude / "plovik" / "nudge.json", "{}\n");
    CommentarySummary other = summary();
    other.includesChatTitles = true;
    writeSummaryFile(claude, other);
    EXPECT_EQ(readFile(written), encodeSummary(other));
    EXPECT_EQ(namesIn(claude / "plovik"), (std::vector<std::string>{"nudge.json", "summary.json"}));
}

TEST(SummaryFile, ANumberThatIsNotFiniteFailsBeforeTheDiskIsTouched) {
    TempDir dir;
    EXPECT_THROW(writeSummaryFile(dir / ".claude", unwritable()), Error);
    EXPECT_FALSE(fs::exists(dir / ".claude"));  // not even the folder

    const fs::path file = dir.write(".claude/plovik/summary.json", "old");
    try {
        writeSummaryFile(dir / ".claude", unwritable());
        ADD_FAILURE() << "written";
    } catch (const FileError&) {
        ADD_FAILURE() << "a file error for a value";
    } catch (const Error&) {
    }
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(namesIn(dir / ".claude/plovik"), std::vector<std::string>{"summary.json"});
}

TEST(SummaryFile, FailuresReportTheSystemsErrorAndLeaveWhatWasThere) {
    TempDir dir;
    // A file where the plovik folder goes.
    const fs::path blocked = dir.write("a/plovik", "not a folder");
    try {
        writeSummaryFile(dir / "a", summary());
        ADD_FAILURE() << "written through a file";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), (dir / "a/plovik").string());
        EXPECT_FALSE(error.systemMessage().empty());
    }
    EXPECT_EQ(readFile(blocked), "not a folder");

    // A folder where summary.json goes: the rename fails and the temporary file goes.
    fs::create_directories(dir / "b/plovik/summary.json");
    try {
        writeSummaryFile(dir / "b", summary());
        ADD_FAILURE() << "written over a folder";
    } catch (const FileError& error) {
        EXPECT_EQ(error.systemMessage(), "Is a directory");
    }
    EXPECT_EQ(namesIn(dir / "b/plovik"), std::vector<std::string>{"summary.json"});
}

TEST(SummaryFile, AWriteStoppedByTheFileSizeLimitKeepsTheOldFileByteForByte) {
    TempDir dir;
    const std::string old = "{\n  \"about\": \"the summary before\"\n}";
    const fs::path target = dir.write(".claude/plovik/summary.json", old);
    ASSERT_GT(encodeSummary(summary()).size(), 4096u);
    const test::ChildExit child = test::inChildProcess([&] {
        test::limitFileSize(4096);
        try {
            writeSummaryFile(dir / ".claude", summary());
            return 2;
        } catch (const FileError& error) {
            return error.systemMessage() == "File too large" ? 0 : 1;
        }
    });
    ASSERT_TRUE(child.exited) << "killed by signal " << child.signal;
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(namesIn(dir / ".claude/plovik"), std::vector<std::string>{"summary.json"});
}

TEST(SummaryFile, AReplacedFileKeepsItsModeAndItsLink) {
    TempDir dir;
    const fs::path real = dir.write("elsewhere/summary.json", "old");
    ::chmod(real.c_str(), 0600);
    fs::create_directories(dir / ".claude/plovik");
    fs::create_symlink(real, dir / ".claude/plovik/summary.json");
    writeSummaryFile(dir / ".claude", summary());
    EXPECT_TRUE(fs::is_symlink(dir / ".claude/plovik/summary.json"));
    EXPECT_EQ(readFile(real), encodeSummary(summary()));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// After a failed write the summary from before goes, so that Claude reads no numbers Plovik no longer shows: a file
// or a link (the link alone) is removed; a folder in its place is not the summary and stays.
TEST(SummaryFile, RemovingTheOneBeforeTakesAFileOrALinkAndNothingElse) {
    TempDir dir;
    const struct {
        const char* name;
        std::function<void(const fs::path& plovik)> make;
        SummaryRemoval removal;
        bool stays;
    } cases[] = {
        {"nothing there", [](const fs::path&) {}, SummaryRemoval::absent, false},
        {"a file", [](const fs::path& plovik) { test::writeFile(plovik / "summary.json", "{\"replies\": 0}"); },
         SummaryRemoval::removed, false},
        {"a link",
         [&dir](const fs::path& plovik) {
             fs::create_symlink(dir.write("elsewhere/summary.json", "old"), plovik / "summary.json");
         },
         SummaryRemoval::removed, false},
        {"a folder", [](const fs::path& plovik) { fs::create_directories(plovik / "summary.json/inside"); },
         SummaryRemoval::kept, true},
    };
    for (const auto& c : cases) {
        const fs::path claude = dir / c.name / ".claude";
        fs::create_directories(claude / "plovik");
        test::writeFile(claude / "plovik" / "nudge.json", "{}\n");
        c.make(claude / "plovik");
        EXPECT_EQ(removeSummaryFile(claude), c.removal) << c.name;
        EXPECT_EQ(fs::exists(fs::symlink_status(claude / "plovik" / "summary.json")), c.stays) << c.name;
        EXPECT_TRUE(fs::exists(claude / "plovik" / "nudge.json")) << c.name;
    }
    EXPECT_EQ(readFile(dir / "elsewhere/summary.json"), "old");
    EXPECT_EQ(removeSummaryFile(dir / "no such folder"), SummaryRemoval::absent);
}

}  // namespace
}  // namespace plovik
