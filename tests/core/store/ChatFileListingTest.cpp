#include "core/logs/ChatFileWalk.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/ChatFileListing.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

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

std::vector<std::string> unreadablePaths(const ChatFileListing& listing) {
    std::vector<std::string> relPaths;
    for (const auto& place : listing.unreadable) relPaths.push_back(place.relPath);
    return relPaths;
}

// A tree of folders `depth` levels deep, made and removed through descriptors because its full paths can be
// longer than the system accepts. Each level is one folder with one-letter names; with `sides`, each level also
// holds a side folder with a chat file, so that every folder on the way down still has a sub-folder to enter.
// The two names swap from level to level and the order of making them changes every other level, so that
// whatever order the file system lists them in, many levels enter their side folder last.
class DeepTree {
public:
    DeepTree(const fs::path& base, int depth, bool sides) : m_base(base), m_depth(depth) {
        int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string relPath;
        for (int level = 0; level < depth && folder >= 0; ++level) {
            const char* down = downName(level);
            if (sides && (level / 2) % 2 == 1) makeSide(folder, sideName(level), relPath);
            mkdirat(folder, down, 0700);
            if (sides && (level / 2) % 2 == 0) makeSide(folder, sideName(level), relPath);
            folder = descend(folder, down);
            relPath += std::string(down) + "/";
        }
        m_bottomFile = relPath + "x.jsonl";
        if (folder >= 0) close(openat(folder, "x.jsonl", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        close(folder);
    }
    // Removing a folder far down is slow on some file systems (the time grows with its depth), so each level is
    // moved up under the base before it is emptied and removed.
    ~DeepTree() {
        const int base = open(m_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        removeSide(base, 0);
        std::string name = downName(0);
        for (int level = 0; level < m_depth; ++level) {
            const int folder = openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) break;
            unlinkat(folder, "x.jsonl", 0);
            removeSide(folder, level + 1);
            const std::string next = "up" + std::to_string(level);
            renameat(folder, downName(level + 1), base, next.c_str());
            close(folder);
            unlinkat(base, name.c_str(), AT_REMOVEDIR);
            name = next;
        }
        close(base);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    const std::string& bottomFile() const { return m_bottomFile; }  // relative to the base
    const std::vector<std::string>& sideFiles() const { return m_sideFiles; }

private:
    // The names of the folders made at a level (inside the folder of the level above).
    static const char* downName(int level) { return level % 2 == 0 ? "a" : "b"; }
    static const char* sideName(int level) { return level % 2 == 0 ? "b" : "a"; }

    static void removeSide(int folder, int level) {
        const int side = openat(folder, sideName(level), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (side < 0) return;
        unlinkat(side, "f.jsonl", 0);
        close(side);
        unlinkat(folder, sideName(level), AT_REMOVEDIR);
    }
    static int descend(int folder, const char* name) {
        const int child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        return child;
    }
    void makeSide(int folder, const char* side, const std::string& relPath) {
        mkdirat(folder, side, 0700);
        const int sideFolder = openat(folder, side, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(openat(sideFolder, "f.jsonl", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        close(sideFolder);
        m_sideFiles.push_back(relPath + side + "/f.jsonl");
    }

    fs::path m_base;
    int m_depth;
    std::string m_bottomFile;
    std::vector<std::string> m_sideFiles;
};

// Runs work on a thread whose stack is 1 MiB, as small as some systems give their threads.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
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
    // A name that is not UTF-8 is listed like any other, as its bytes.
    const std::vector<std::string> expected = {"Z.jsonl",        "a-b.jsonl",         "a/b.jsonl",
                                               "b.jsonl",        "bad\xff.jsonl",     "linked/y.jsonl",
                                               "sub/deeper/y.jsonl"};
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
    // Without a limit everything but the loop is found. (This also lets the sanitizers' runtime set up what it
    // would otherwise open descriptors for under the limit below.)
    const auto unlimited = ChatFileListing::list(dir.path());
    ASSERT_TRUE(unlimited);
    EXPECT_EQ(paths(*unlimited), (std::vector<std::string>{"a.jsonl", "sub/b.jsonl", "sub/c/d.jsonl"}));
    EXPECT_EQ(unlimited->unreadable, (std::vector<ChatFileListing::Unreadable>{{"loop.jsonl", ELOOP}}));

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
                        unreadablePaths(*listing) == std::vector<std::string>{"loop.jsonl", "sub/c"} &&
                        listing->unreadable.back().error == EMFILE &&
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

// A temporary folder in memory where there is one (/dev/shm): making and removing tens of thousands of folders
// on a disk takes seconds.
class MemoryTempDir {
public:
    MemoryTempDir() {
        const fs::path parent = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (parent / "plovik-deep-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~MemoryTempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    MemoryTempDir(const MemoryTempDir&) = delete;
    MemoryTempDir& operator=(const MemoryTempDir&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const std::string& relative) const { return m_path / relative; }

private:
    fs::path m_path;
};

TEST(ChatFileListing, AFolderTwentyThousandLevelsDeepIsListedOnASmallStack) {
    MemoryTempDir dir;
    writeFile(dir / "top.jsonl", "{}\n");
    writeFile(dir / "other" / "b.jsonl", "{}\n");
    fs::create_directory(dir / "deep");
    const DeepTree tree(dir / "deep", 20'000, false);
    const std::string deepFile = "deep/" + tree.bottomFile();

    std::optional<ChatFileListing> listing;
    std::vector<std::string> readerFiles;
    onSmallStack([&] {
        listing = ChatFileListing::list(dir.path());
        readerFiles = ClaudeCodeReader::chatFiles(dir.path());
    });
    ASSERT_TRUE(listing);
    const std::vector<std::string> expected = {deepFile, "other/b.jsonl", "top.jsonl"};
    EXPECT_EQ(paths(*listing), expected);
    EXPECT_TRUE(listing->unreadable.empty());
    EXPECT_TRUE(listing->files.front().stat.has_value());
    EXPECT_EQ(readerFiles, expected);
}

TEST(ChatFileListing, ADeepTreeIsListedWithAFewOpenFolders) {
    // Every folder on the way down keeps a side folder to enter later, so a listing that kept each one open
    // would need an open file per level; in a child process only a few more may be open than are open.
    TempDir dir;
    const DeepTree tree(dir.path(), 300, true);
    std::vector<std::string> expected = tree.sideFiles();
    expected.push_back(tree.bottomFile());
    std::sort(expected.begin(), expected.end(), codePointLess);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int lowest = open("/dev/null", O_RDONLY);
        close(lowest);
        const auto allowed = static_cast<rlim_t>(lowest) + ChatFileWalk::kHeldFolders + 4;
        const rlimit limit{allowed, allowed};
        setrlimit(RLIMIT_NOFILE, &limit);
        const auto listing = ChatFileListing::list(dir.path());
        const bool ok = listing && paths(*listing) == expected && listing->unreadable.empty() &&
                        ClaudeCodeReader::chatFiles(dir.path()) == expected;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(paths(*ChatFileListing::list(dir.path(), 3)), expected);
}

}  // namespace
}  // namespace plovik
