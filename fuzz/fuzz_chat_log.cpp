// Reads arbitrary bytes as a chat log file with ClaudeCodeReader::parseFile under every reading mode, checks the
// invariants a parsed chat keeps, and checks that the line splitter gives the same lines whatever its chunk size.
#include "core/common/Saturating.h"
#include "core/logs/ChatLog.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/logs/LineReader.h"
#include "fuzz/FuzzCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace plovik;

namespace {

const std::string& inputPath() {
    static const std::string path = [] {
        std::string p = "/tmp/plovik_fuzz_chat_log_" + std::to_string(getpid()) + ".jsonl";
        std::atexit([] { unlink(inputPath().c_str()); });
        return p;
    }();
    return path;
}

void writeInput(const uint8_t* data, size_t size) {
    const int fd = open(inputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    PLOVIK_FUZZ_CHECK(fd >= 0);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        PLOVIK_FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }
    close(fd);
}

bool fitsSum(int64_t a, int64_t b, int64_t c, int64_t& sum) {
    const __int128 exact = static_cast<__int128>(a) + b + c;
    if (exact < INT64_MIN || exact > INT64_MAX) return false;
    sum = static_cast<int64_t>(exact);
    return true;
}

void checkChat(const ChatLog& chat, size_t inputSize) {
    PLOVIK_FUZZ_CHECK(chat.bytesRead <= inputSize);

    std::set<std::optional<std::string>> ids;
    for (size_t i = 0; i < chat.replies.size(); ++i) {
        const Reply& r = chat.replies[i];
        PLOVIK_FUZZ_CHECK(ids.insert(r.id).second);
        PLOVIK_FUZZ_CHECK(r.outputLast >= r.output);
        int64_t context = 0;
        if (fitsSum(r.input, r.cacheRead, r.cacheWrite, context)) PLOVIK_FUZZ_CHECK(r.context == context);
        if (i == 0) {
            PLOVIK_FUZZ_CHECK(!r.gap && !r.compaction);
        } else {
            PLOVIK_FUZZ_CHECK(chat.replies[i - 1].t <= r.t);
            PLOVIK_FUZZ_CHECK(r.gap.has_value());
        }
    }

    if (auto lines = chat.health.find("lines"); lines != chat.health.end()) {
        int64_t accounted = 0;
        for (const auto& [name, count] : chat.health) {
            if (name == "bad_lines" || name.starts_with("type:")) accounted = satAdd(accounted, count);
        }
        PLOVIK_FUZZ_CHECK(accounted == lines->second);
    } else {
        PLOVIK_FUZZ_CHECK(chat.health.empty());
    }

    std::set<std::string> edited;
    for (const std::string& path : chat.editedFiles) {
        PLOVIK_FUZZ_CHECK(!path.empty() && path[0] != '/' && path[0] != '~');
        PLOVIK_FUZZ_CHECK(edited.insert(path).second);
    }
    std::set<std::string> partIds;
    for (const StartupLoad::Part& part : chat.startup.parts) {
        PLOVIK_FUZZ_CHECK(part.chars > 0);
        PLOVIK_FUZZ_CHECK(partIds.insert(part.id()).second);
    }
    for (size_t i = 1; i < chat.costRecords.size(); ++i)
        PLOVIK_FUZZ_CHECK(!(chat.costRecords[i] == chat.costRecords[i - 1]));

    // What the store writes must read back the same.
    PLOVIK_FUZZ_CHECK(decodeStartupLoad(encodeStartupLoad(chat.startup)) == chat.startup);
    PLOVIK_FUZZ_CHECK(decodeCostRecords(encodeCostRecords(chat.costRecords)) == chat.costRecords);
    PLOVIK_FUZZ_CHECK(decodeCommands(encodeCommands(chat.commands)) == chat.commands);
    PLOVIK_FUZZ_CHECK(decodeLimitHits(encodeLimitHits(chat.limitHits)) == chat.limitHits);
}

std::vector<std::string> linesOf(int64_t chunkSize, bool includeUnterminated, int64_t& consumed) {
    std::vector<std::string> lines;
    consumed = LineReader(inputPath(), chunkSize, includeUnterminated).forEachLine([&](std::string_view line) {
        lines.emplace_back(line);
    });
    return lines;
}

ChatLog parse(const ParseOptions& options, std::string_view relativePath) {
    return ClaudeCodeReader(options).parseFile(inputPath(), relativePath);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeInput(data, size);
    const int64_t wholeChunk = static_cast<int64_t>(size) + 1;

    using Mode = ParseOptions::Mode;
    const ParseOptions options[] = {
        {Mode::reference, true, false},
        {Mode::reference, false, true},
        {Mode::accurate, false, true},
        {Mode::accurate, true, false},
    };
    std::optional<uint64_t> bytesRead;
    for (const ParseOptions& o : options) {
        const ChatLog chat = parse(o, "-home-u-app/3f2a9c1e-0b1d-4c2e.jsonl");
        checkChat(chat, size);
        // Holding back the unfinished last line never changes the bytes counted as read.
        if (bytesRead) PLOVIK_FUZZ_CHECK(chat.bytesRead == *bytesRead);
        bytesRead = chat.bytesRead;
    }
    checkChat(parse(ParseOptions{}, "-home-u-app/3f2a9c1e-0b1d/subagents/agent-a1b2c3d4.jsonl"), size);

    // Lines split at chunk boundaries (a CR ending one chunk, an LF starting the next) come out the same.
    const int64_t chunkSize = size > 0 ? 1 + data[0] % 16 : 1;
    for (bool includeUnterminated : {false, true}) {
        int64_t wholeConsumed = 0;
        int64_t chunkedConsumed = 0;
        const auto whole = linesOf(wholeChunk, includeUnterminated, wholeConsumed);
        const auto chunked = linesOf(chunkSize, includeUnterminated, chunkedConsumed);
        PLOVIK_FUZZ_CHECK(whole == chunked);
        PLOVIK_FUZZ_CHECK(wholeConsumed == chunkedConsumed);
        PLOVIK_FUZZ_CHECK(static_cast<uint64_t>(wholeConsumed) == *bytesRead);
    }
    return 0;
}
