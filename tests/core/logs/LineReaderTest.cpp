/*
 * Tests LineReader, which reads a file in chunks of a given size and passes each line to a
 * handler, splitting at LF, CR and CRLF. forEachLine returns the byte count up to the end of the
 * last terminated line. The third constructor argument decides whether an unterminated last line
 * is also handed over, and it does not change that count. Other tests cover lines longer than a
 * chunk, the FileError raised for paths that cannot be read, and an exception from the handler
 * ending the call.
 */
#include "core/common/Errors.h"
#include "core/common/Json.h"
#include "core/logs/LineReader.h"
#include "tests/core/logs/LogTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace plovik {
namespace {

using test::TempDir;

// Collects what one forEachLine call handed over and the count it returned.
struct Split {
    std::vector<std::string> lines;
    int64_t consumed = 0;
};

// Runs a reader over the file and copies each line, since the string_view may not outlive the
// call.
Split split(const std::filesystem::path& file, int64_t chunkSize, bool includeLast) {
    Split result;
    LineReader reader(file, chunkSize, includeLast);
    result.consumed = reader.forEachLine([&](std::string_view line) { result.lines.emplace_back(line); });
    return result;
}

struct SplitCase {
    std::string bytes;
    std::vector<std::string> lines;  // with the unterminated last line read
    int64_t consumed;
    bool unterminatedTail;  // the last line above has no terminator
};

// "a\n\rb" shows that LF followed by CR is two terminators, giving an empty line, while "\r\n" is
// one. "abc" consumes 0 bytes even when its text is handed over.
TEST(LineReader, SplitsAtLfCrAndCrLfWhateverTheChunkBoundaries) {
    const std::vector<SplitCase> cases = {
        {"", {}, 0, false},
        {"abc", {"abc"}, 0, true},
        {"a\r\nb", {"a", "b"}, 3, true},
        {"a\r\rb\n", {"a", "", "b"}, 5, false},
        {"a\rb\r", {"a", "b"}, 4, false},
        {"\n\n", {"", ""}, 2, false},
        {"a\n\rb", {"a", "", "b"}, 3, true},
        {"x\r\n\r\ny\n", {"x", "", "y"}, 7, false},
        {"one\ntwo\r\nthree\rfour", {"one", "two", "three", "four"}, 15, true},
        {"\r\n", {""}, 2, false},
        {"\r", {""}, 1, false},
    };
    TempDir dir;
    for (const SplitCase& c : cases) {
        const auto file = dir.write("in.jsonl", c.bytes);
        // Without the unterminated tail, the expected lines lose only their last entry, and the
        // consumed count stays the same.
        std::vector<std::string> heldBack = c.lines;
        if (c.unterminatedTail) heldBack.pop_back();
        // Chunks of 1 to 8 put a boundary at every position, including between a CR and its LF;
        // 1048576 reads each file in one go.
        for (int64_t chunk : {1, 2, 3, 4, 5, 6, 7, 8, 1048576}) {
            SCOPED_TRACE(testing::Message() << "bytes " << testing::PrintToString(c.bytes) << " chunk " << chunk);
            const Split all = split(file, chunk, true);
            EXPECT_EQ(all.lines, c.lines);
            EXPECT_EQ(all.consumed, c.consumed);
            const Split held = split(file, chunk, false);
            EXPECT_EQ(held.lines, heldBack);
            EXPECT_EQ(held.consumed, c.consumed);
        }
    }
}

TEST(LineReader, LinesLongerThanAChunkDecodeInPlace) {
    TempDir dir;
    // Each long line of about 5000 bytes exceeds every chunk size tried except 4096 in part, so
    // lines must be joined across reads.
    std::string big = R"({"type":"user","text":")" + std::string(5000, 'x') + R"("})";
    const auto file = dir.write("long.jsonl", big + "\r\n" + big + "\n{\"a\":1}");
    JsonDecoder decoder;
    for (int64_t chunk : {1, 7, 64, 4096}) {
        int decoded = 0;
        LineReader reader(file, chunk, true);
        // decodePadded reads past the line's end; the sanitizer would catch a buffer without room for it.
        reader.forEachLine([&](std::string_view line) {
            if (decoder.decodePadded(line).isObject()) ++decoded;
        });
        // The three objects include the unterminated {"a":1}, because the reader was built to hand
        // over the last line.
        EXPECT_EQ(decoded, 3) << "chunk " << chunk;
    }
}

// Each path must raise a FileError whose what() equals the system message and whose path() is the
// given path.
TEST(LineReader, ReportsTheSystemErrorForFilesThatCannotBeRead) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "folder.jsonl");

    // A Unix socket is a directory entry that cannot be opened as a file, also for root.
    const std::filesystem::path socketPath = dir.path() / "socket.jsonl";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof(address.sun_path));
    std::copy_n(socketPath.c_str(), socketPath.string().size(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    // A FIFO without a writer would block a plain open; it must fail at once instead.
    const std::filesystem::path fifoPath = dir.path() / "fifo.jsonl";
    ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);

    const struct {
        std::filesystem::path path;
        std::string message;
    } cases[] = {
        {dir.path() / "missing.jsonl", "No such file or directory"},
        {dir.path() / "folder.jsonl", "Is a directory"},
        {socketPath, "No such device or address"},
        {fifoPath, "No such device or address"},
        {dir.path() / "folder.jsonl" / "x" / "y.jsonl", "No such file or directory"},
    };
    // Only FileError is caught, so any other exception, or none at all, fails the test.
    for (const auto& c : cases) {
        try {
            LineReader(c.path).forEachLine([](std::string_view) {});
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.systemMessage(), c.message) << c.path;
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.path(), c.path.string());
        }
    }
    ::close(sock);
}

// With a chunk size of 1 the throw happens in the middle of the file, and "c" must never reach the
// handler.
TEST(LineReader, AnErrorOfTheHandlerEndsTheCall) {
    TempDir dir;
    const auto file = dir.write("x.jsonl", "a\nb\nc\n");
    std::vector<std::string> seen;
    LineReader reader(file, 1);
    EXPECT_THROW(reader.forEachLine([&](std::string_view line) {
        seen.emplace_back(line);
        if (line == "b") throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace plovik
