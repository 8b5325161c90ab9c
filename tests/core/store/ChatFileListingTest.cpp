#include "core/logs/ClaudeCodeReader.h"
#include "core/store/ChatFileListing.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plovik {
namespace {

using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

std::vector<std::string> paths(const ChatFileListing& listing) {
    std::vector<std::string> relPaths;
    for (const auto& file : listing.files) relPaths.push_back(file.relPath);
    return relPaths;
}

TEST(ChatFileListing, ListsWhatTheReaderLists) {
    const fs::path realData = PLOVIK_REALDATA;
    const auto listing = ChatFileListing::list(realData);
    ASSERT_TRUE(listing);
    EXPECT_EQ(paths(*listing), ClaudeCodeReader::chatFiles(realData));
    EXPECT_TRUE(listing->unreadable.empty());
    EXPECT_EQ(paths(*ChatFileListing::list(realData, 4)), paths(*listing));

    TempDir dir;
    for (const char* name : {"b.jsonl", "Z.jsonl", "a/b.jsonl", "a-b.jsonl", ".hidden.jsonl", ".git/x.jsonl",
                             "x.JSONL", "x.jsonl.bak", "sub/deeper/y.jsonl"}) {
        writeFile(dir / name, "{}\n");
    }
    writeFile(dir / std::string("bad\xff.jsonl"), "{}\n");
    fs::create_symlink("..", dir / "sub" / "up");                 // a loop back to the root
    fs::create_symlink("sub/deeper", dir / "linked");             // a link to a folder is followed
    fs::create_symlink("nowhere.jsonl", dir / "dangling.jsonl");  // skipped
    const auto mine = ChatFileListing::list(dir.path(), 3);
    ASSERT_TRUE(mine);
    const std::vector<std::string> expected = {"Z.jsonl",        "a-b.jsonl", "a/b.jsonl", "b.jsonl",
                                               "linked/y.jsonl", "sub/deeper/y.jsonl"};
    EXPECT_EQ(paths(*mine), expected);
    for (const auto& file : mine->files) EXPECT_EQ(file.stat, FileStat::of(dir / file.relPath)) << file.relPath;
    EXPECT_EQ(ClaudeCodeReader::chatFiles(dir.path()), expected);
    EXPECT_TRUE(mine->unreadable.empty());
}

TEST(ChatFileListing, OnlyRegularFilesAreListed) {
    TempDir dir;
    writeFile(dir / "chat.jsonl", "{}\n");
    // A socket named like a chat file is not one (reading it would fail or block).
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.jsonl").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    EXPECT_EQ(paths(*ChatFileListing::list(dir.path())), std::vector<std::string>{"chat.jsonl"});
}

TEST(ChatFileListing, AFolderThatCannotBeListedIsUnreadableNotEmpty) {
    TempDir dir;
    writeFile(dir / "a.jsonl", "{}\n");
    writeFile(dir / "sub" / "b.jsonl", "{}\n");
    writeFile(dir / "sub" / "c" / "d.jsonl", "{}\n");
    fs::create_symlink("loop.jsonl", dir / "loop.jsonl");  // its status cannot be taken

    // In a child process, allow two more open files than are open: the root (held open while its sub-folders
    // are listed) and one sub-folder can be listed, but not the sub-folder inside that (too many open files).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int lowest = open("/dev/null", O_RDONLY);
        close(lowest);
        const rlimit limit{static_cast<rlim_t>(lowest + 2), static_cast<rlim_t>(lowest + 2)};
        setrlimit(RLIMIT_NOFILE, &limit);
        const auto listing = ChatFileListing::list(dir.path());
        const bool ok = listing && paths(*listing) == std::vector<std::string>{"a.jsonl", "sub/b.jsonl"} &&
                        listing->unreadable == std::vector<std::string>{"loop.jsonl", "sub/c"} &&
                        listing->isUnreadable("sub/c/d.jsonl") && listing->isUnreadable("loop.jsonl") &&
                        !listing->isUnreadable("sub/c.jsonl") && !listing->isUnreadable("sub/b.jsonl");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(ChatFileListing::list(dir / "a.jsonl"), std::nullopt);
    EXPECT_EQ(ChatFileListing::list(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace plovik
