/*
 * Checks that AtomicFile::write either puts the whole new content in place or leaves the old
 * bytes, keeps an existing file's mode and any links on the way, reports failures as a FileError
 * carrying the system's message and the path as given, and removes its own abandoned temporary
 * files. Also checks that JsonFileWriter prints sorted, indented JSON and rejects non-finite
 * numbers before writing. modeOf and namesIn read permission bits and folder listings, so each
 * test can also see that no temporary file is left.
 */
#include "core/common/AtomicFile.h"

#include "core/common/Errors.h"
#include "core/common/JsonFileWriter.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace plovik {
namespace {

using test::readFile;
using test::TempDir;
namespace fs = std::filesystem;

// Masking with 07777 drops the file-type bits, leaving only permission bits to compare with values
// such as 0644.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Every name in the folder: a failed or finished write leaves no temporary file behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The umask is read at each write: under 022 a new file gets 0644, under 027 it gets 0640, and an
// explicit mode sets the bits.
TEST(AtomicFile, NewFileGetsTheUmaskedDefaultOrTheGivenMode) {
    TempDir dir;
    // The umask is process-wide, so the old one is kept here and put back before the checks.
    const mode_t old = ::umask(022);
    AtomicFile::write(dir / "a.json", "one");
    AtomicFile::write(dir / "b.sh", "two", 0755);
    ::umask(027);
    AtomicFile::write(dir / "c.json", "three");
    ::umask(old);
    EXPECT_EQ(readFile(dir / "a.json"), "one");
    EXPECT_EQ(modeOf(dir / "a.json"), 0644u);
    EXPECT_EQ(modeOf(dir / "b.sh"), 0755u);
    EXPECT_EQ(modeOf(dir / "c.json"), 0640u);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.json", "b.sh", "c.json"}));
}

// A replaced file keeps its earlier 0600 rather than taking the umasked default.
TEST(AtomicFile, ReplacedFileKeepsItsModeAndALinkStays) {
    TempDir dir;
    const fs::path settings = dir.write("real/settings.json", "old");
    ::chmod(settings.c_str(), 0600);
    AtomicFile::write(settings, "new");
    EXPECT_EQ(readFile(settings), "new");
    EXPECT_EQ(modeOf(settings), 0600u);

    // A relative link to a link: the final file is replaced, both links stay links.
    fs::create_directories(dir / "home");
    // Each link target is relative to the link's own folder: inner.json reaches real/settings.json
    // through "..", and settings.json reaches inner.json.
    fs::create_symlink("../real/settings.json", dir / "home/inner.json");
    fs::create_symlink("inner.json", dir / "home/settings.json");
    AtomicFile::write(dir / "home/settings.json", "through the link");
    EXPECT_TRUE(fs::is_symlink(dir / "home/settings.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "home/inner.json"));
    EXPECT_EQ(readFile(settings), "through the link");
    EXPECT_EQ(modeOf(settings), 0600u);
    // The folder holding the final file ends up with only that file.
    EXPECT_EQ(namesIn(dir / "real"), std::vector<std::string>{"settings.json"});

    // A dangling link creates its target.
    fs::create_symlink("made.json", dir / "home/dangling.json");
    // The dangling link's target is made next to the link, and the link stays a link.
    AtomicFile::write(dir / "home/dangling.json", "x");
    EXPECT_EQ(readFile(dir / "home/made.json"), "x");
    EXPECT_TRUE(fs::is_symlink(dir / "home/dangling.json"));
}

// Each path fails in its own way: missing parent folder, a folder where the file should be, a path
// through a plain file, and a link to itself.
TEST(AtomicFile, FailuresReportTheSystemsErrorAndLeaveTheOldFile) {
    TempDir dir;
    fs::create_directories(dir / "folder.json");
    fs::create_symlink("loop.json", dir / "loop.json");
    const fs::path file = dir.write("plain", "x");
    const struct {
        fs::path path;
        std::string message;
    } cases[] = {
        {dir / "missing/summary.json", "No such file or directory"},
        {dir / "folder.json", "Is a directory"},
        {file / "through-a-file.json", "Not a directory"},
        {dir / "loop.json", "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        try {
            AtomicFile::write(c.path, "new");
            ADD_FAILURE() << c.path << " was written";
        } catch (const FileError& error) {
            // The message is the system's error text, and the path is reported as passed in, not
            // as resolved.
            EXPECT_EQ(error.systemMessage(), c.message) << c.path;
            EXPECT_EQ(error.path(), c.path.string());
        }
    }
    // No failed write leaves a file or temporary behind.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder.json", "loop.json", "plain"}));
}

TEST(AtomicFile, AWriteStoppedByTheFileSizeLimitKeepsTheOldBytes) {
    TempDir dir;
    const std::string old = "{\"keep\": true}";
    const fs::path target = dir.write("summary.json", old);
    // The size limit is set inside a child process so it cannot touch the test runner; the child
    // returns 0 for the expected error, 1 for another error, and 2 if the write went through.
    const test::ChildExit child = test::inChildProcess([&] {
        test::limitFileSize(1024);
        try {
            AtomicFile::write(target, std::string(4096, 'x'));
            return 2;
        } catch (const FileError& error) {
            return error.systemMessage() == "File too large" ? 0 : 1;
        }
    });
    // A child ended by a signal never reached its return, so its status means nothing.
    ASSERT_TRUE(child.exited) << "killed by signal " << child.signal;
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"summary.json"});
}

// A process killed between creating its temporary file and renaming it leaves the file behind; the next write
// into the folder clears those of this writer's naming once they are clearly abandoned, and nothing else.
TEST(AtomicFile, AWriteRemovesItsOwnStaleTemporaryFilesInTheFolder) {
    TempDir dir;
    const auto age = [&](const std::string& name, int seconds) {
        const fs::path path = dir / name;
        // Access and change times are both set back, and AT_SYMLINK_NOFOLLOW ages a link itself
        // rather than its target.
        const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    // Only a hidden regular file named "." + some name + ".tmp-" + exactly eight lowercase letters
    // or digits, old enough, is removed; 120 s counts as old, 10 s does not.
    const struct {
        std::string name;
        int ageSeconds;
        bool kept;
    } cases[] = {
        {".summary.json.tmp-k3x9a0qz", 120, false},  // the target's own
        {".settings.json.tmp-aaaaaaaa", 61 * 60, false},  // another file's, same folder
        {".summary.json.tmp-b7c1d2e3", 10, true},       // perhaps still being written
        {"summary.json.tmp-k3x9a0qz", 120, true},       // not hidden: not this writer's name
        {".summary.json.tmp-K3X9A0QZ", 120, true},      // letters it never uses
        {".summary.json.tmp-k3x9a0q", 120, true},       // too short
        {".tmp-k3x9a0qz", 120, true},                   // no name before the mark
        {".summary.json.tmp-k3x9a0qz.bak", 120, true},
    };
    for (const auto& c : cases) {
        dir.write(c.name, "");
        age(c.name, c.ageSeconds);
    }
    // The folder and the link match the naming and the age, yet both stay.
    fs::create_directory(dir / ".folder.tmp-abcdefgh");  // a folder of that name is not a file it made
    age(".folder.tmp-abcdefgh", 120);
    fs::create_symlink("summary.json", dir / ".link.tmp-abcdefgh");
    age(".link.tmp-abcdefgh", 120);

    // One write into the folder is enough to clear the stale files.
    AtomicFile::write(dir / "summary.json", "{}");

    std::vector<std::string> expected = {".folder.tmp-abcdefgh", ".link.tmp-abcdefgh", "summary.json"};
    for (const auto& c : cases)
        if (c.kept) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(readFile(dir / "summary.json"), "{}");
}

TEST(JsonFileWriter, SortsKeysWritesRawUtf8AndShortestDoubles) {
    using J = JSONValue;
    const J value = J::object({
        {"monthlyFeeUSD", J::number(20.0)},
        {"monthWorthAPIUSD", J::number(0.13)},
        {"path", J::string("a/b × … ·")},
        {"nested", J::object({{"é", J::integer(1)}, {"z", J::number(1e30)}, {"a", J::numberText("365.50")}})},
        {"list", J::array({J::number(2.0 / 3.0), J::string("\x01\n")})},
    });
    EXPECT_EQ(JsonFileWriter::text(value),
              "{\n"
              "  \"list\": [\n    0.6666666666666666,\n    \"\\u0001\\n\"\n  ],\n"
              "  \"monthWorthAPIUSD\": 0.13,\n"
              "  \"monthlyFeeUSD\": 20,\n"
              "  \"nested\": {\n    \"a\": 365.50,\n    \"z\": 1e+30,\n    \"é\": 1\n  },\n"
              "  \"path\": \"a/b × … ·\"\n"
              "}");
    // The options escape "/" as "\/" and add a line feed after the closing brace.
    EXPECT_EQ(JsonFileWriter::text(J::object({{"p", J::string("/x")}}), {.escapeSlash = true, .finalLineFeed = true}),
              "{\n  \"p\": \"\\/x\"\n}\n");
}

// Infinity has no JSON form, so an Error is thrown; the old file keeps "old" and new.json is never
// created.
TEST(JsonFileWriter, ANonFiniteNumberFailsBeforeTheDiskIsTouched) {
    TempDir dir;
    const fs::path target = dir.write("nudge.json", "old");
    const JSONValue bad = JSONValue::object({{"x", JSONValue::number(std::numeric_limits<double>::infinity())}});
    EXPECT_THROW(JsonFileWriter::write(target, bad), Error);
    EXPECT_THROW(JsonFileWriter::write(dir / "new.json", bad), Error);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"nudge.json"});
}

}  // namespace
}  // namespace plovik
