#pragma once

#include "core/common/Instant.h"
#include "core/common/Json.h"
#include "core/common/StringMap.h"
#include "core/logs/ChatLog.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/logs/ShellCommand.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plovik {

// The reading state of one chat log file: takes its lines one by one and builds its ChatLog.
// Lines are decoded with the caller's decoder; nothing of a line is kept by reference after it is handled.
class LogLineHandler {
public:
    LogLineHandler(const ParseOptions& options, std::string_view relativePath, JsonDecoder& decoder);

    // One line without its terminator, followed by at least JsonDecoder::kPadding readable bytes.
    void handle(std::string_view line);
    // The finished chat: replies sorted, contexts, gaps and compactions derived, counters moved in.
    ChatLog finish(uint64_t bytesRead);

private:
    // Composition counters with fixed names; tool counters are kept by tool name apart from these.
    enum Counter { aiText, aiThinking, aiToolCalls, userText, otherUserText, toolOutput, autoAttachments,
                   imagesEstChars, kCounterCount };

    // The counts of an assistant line's usage, each read once.
    struct UsageCounts {
        int64_t input = 0;
        int64_t cacheRead = 0;
        int64_t cacheWrite = 0;
        int64_t cacheWrite1h = 0;
        int64_t output = 0;
        int64_t webSearches = 0;
    };
    // No value when a count is one no reply can have, or the 1-hour cache write exceeds the whole cache write:
    // the line is then read as a bad line.
    static std::optional<UsageCounts> readUsage(JsonRef usage);

    void assistantLine(JsonRef line, JsonRef message, const UsageCounts& counts, std::optional<Instant> t);
    void assistantContent(JsonRef content);
    void toolCall(JsonRef block);
    void reply(JsonRef line, JsonRef message, const UsageCounts& counts, std::optional<Instant> t);
    void userLine(JsonRef line, JsonRef content, std::optional<Instant> t);
    void typedText(std::string_view text, int64_t& typedChars);
    void image(JsonRef source, ImageRef::Source kind, std::optional<Instant> t);
    void toolResult(JsonRef block, std::optional<Instant> t);
    void systemLine(JsonRef line, std::optional<Instant> t);
    void snapshotLine(JsonRef line);
    void costStateLine(JsonRef line);

    void add(Counter counter, int64_t amount);
    void addToolOutput(std::string_view tool, int64_t amount);

    const ParseOptions m_options;
    JsonDecoder& m_decoder;
    ChatLog m_chat;

    bool m_beforeFirstReply = true;
    bool m_requestShapeSeen = false;
    std::optional<Instant> m_lastTime;

    std::array<std::optional<int64_t>, kCounterCount> m_counters;
    std::map<std::string, int64_t, std::less<>> m_toolCounters;  // by tool name
    std::optional<int64_t> m_lines;
    std::optional<int64_t> m_badLines;
    std::map<std::string, int64_t, std::less<>> m_typeCounters;  // by line type, "None" when it has none

    StringMap<std::string> m_toolNames;           // call id -> tool name
    StringMap<CommandName> m_pendingShell;        // call id -> command of a Bash call awaiting its result
    StringMap<int64_t> m_replyIndex;              // message id -> reply position, -1 when seen without a reply
    std::optional<int64_t> m_noIdReply;           // the same for lines without any id
    EditMap m_edits;
};

}  // namespace plovik
