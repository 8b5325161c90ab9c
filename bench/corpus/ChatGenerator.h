#pragma once

#include "bench/corpus/TextGen.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik::corpus {

// One project folder of the corpus: the working folder Claude Code ran in and its source files.
struct Project {
    std::string dirName;  // the encoded working folder, "-home-ana-shop"
    std::string cwd;      // "/home/ana/shop"
    std::string home;     // "/home/ana"
    Lang lang = Lang::typescript;
    std::vector<std::string> files;  // paths relative to cwd
    std::vector<std::string> branches;
};

// What one chat file should look like.
struct ChatSpec {
    const Project* project = nullptr;
    std::string sessionId;
    std::string agentId;  // a helper chat's id ("a" + 16 hex digits); empty for a main chat
    std::string model;    // the model the chat starts on
    int64_t targetBytes = 0;
    int64_t startMs = 0;     // milliseconds since 1970
    int64_t endLimitMs = 0;  // no long pauses are added past this time
    int versionPatch = 200;  // Claude Code 2.1.<versionPatch>; newer versions write newer line shapes
    uint64_t seed = 0;
    std::vector<std::string> helperAgentIds;  // helper chats this main chat launches, in order
};

struct ChatStats {
    int64_t bytes = 0;
    int64_t lines = 0;
    int64_t imageBytes = 0;  // base64 image data written
    int64_t endMs = 0;
    std::vector<int64_t> helperLaunchMs;  // when each helper of helperAgentIds was launched
};

// Writes the lines of one chat into a buffer; `flush` is called with the buffer's content whenever it
// holds a few megabytes (at a line end) and once at the end, then the buffer is emptied. Without a
// flush function everything stays in `out`.
ChatStats writeChat(const ChatSpec& spec, JsonOut& out, const std::function<void(std::string_view)>& flush);

}  // namespace plovik::corpus
