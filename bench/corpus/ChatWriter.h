#pragma once

#include "bench/corpus/ChatGenerator.h"

#include <map>
#include <string>
#include <vector>

namespace plovik::corpus {

enum class ToolKind { bash, read, readImage, edit, write, grep, glob, todo, webSearch, mcp, task };

struct ToolCall {
    ToolKind kind = ToolKind::bash;
    std::string id;
    std::string name;
    std::string path;     // relative to the project for read, edit and write
    std::string command;  // escaped, as are the two texts below
    std::string oldText;  // an edit's old and new strings
    std::string newText;
    OutputKind output = OutputKind::plain;
    int64_t resultBytes = 0;  // planned size of the result text (or of the image data)
    bool error = false;
    size_t helper = 0;  // for a task: index into the chat's helper ids
    ImageFormat imageFormat = ImageFormat::png;
    int64_t width = 0;
    int64_t height = 0;
};

// Running totals of one model in the current Claude Code process, as a cost-state line reports them.
struct ModelUsage {
    int64_t input = 0;
    int64_t output = 0;
    int64_t cacheRead = 0;
    int64_t cacheWrite = 0;
    int64_t webSearches = 0;
    double usd = 0;
};

// Writes one chat. The structure (turns, replies, compactions, turn ends) is in ChatWriter.cpp, the tool
// calls and their results in ChatTools.cpp.
class ChatWriter {
public:
    ChatWriter(const ChatSpec& spec, JsonOut& out, const std::function<void(std::string_view)>& flush);
    ChatStats run();

private:
    // ChatWriter.cpp
    int64_t bytes() const { return m_flushed + static_cast<int64_t>(m_out.size()); }
    int64_t remaining() const { return m_spec.targetBytes - bytes(); }
    bool full() const { return remaining() <= 0; }
    bool isHelper() const { return !m_spec.agentId.empty(); }
    bool newer(int patch) const { return m_spec.versionPatch >= patch; }
    void advance(int64_t loMs, int64_t hiMs) { m_now += m_rng.range(loMs, hiMs); }

    void makeTail();
    void head(std::string_view parent);
    void endLine();
    std::string nextUuid();
    void startup();
    void attachment(std::string_view type);
    void requestShape();
    void turn(int index);
    void pause();
    void prompt(bool withImage);
    void notification();
    void metaLine();
    void snapshot(bool update);
    void fileDelta(const std::string& path, int64_t version);
    void step(bool final);
    // Writes one reply, a line per content block; gives the uuid of the line of each tool call.
    std::vector<std::string> writeReply(bool thinking, int64_t textChars, const std::vector<ToolCall>& tools);
    void usage(int64_t input, int64_t read, int64_t write, int64_t output, int64_t searches);
    void compaction();
    void turnEnd(int index);
    void costState();
    void limitStop();
    bool imageDue(bool atPrompt);
    int64_t takeImage();
    void addUsage(const std::string& model, int64_t input, int64_t read, int64_t write, int64_t write1h, int64_t output,
                  int64_t searches);

    // ChatTools.cpp
    ToolCall planTool();
    ToolCall planTask();
    ToolCall planImageRead();
    std::string absolute(const std::string& path) const;
    int64_t budget(double natural, double copies) const;
    void toolInput(const ToolCall& call);
    void toolResult(const ToolCall& call, const std::string& assistantUuid);
    void resultContent(const ToolCall& call, size_t& textFrom, size_t& textLength);
    void structuredResult(const ToolCall& call, size_t textFrom, size_t textLength);

    const ChatSpec& m_spec;
    JsonOut& m_out;
    const std::function<void(std::string_view)>& m_flush;
    Rng m_rng;
    TextGen m_text;
    ChatStats m_stats;
    int64_t m_flushed = 0;

    std::string m_tail;
    std::string m_branch;
    std::string m_lastUuid;
    std::string m_promptId;
    std::string m_promptUuid;
    std::string m_lastPrompt;
    std::string m_model;
    int64_t m_now = 0;

    // Prompt cache: tokens cached after the last reply, tokens added since, and when that reply was.
    int64_t m_cached = 0;
    int64_t m_pending = 0;
    int64_t m_context = 0;
    int64_t m_lastReplyMs = -1;
    int64_t m_ttlMinutes = 60;
    int64_t m_compactAt = 0;
    bool m_compactDue = false;
    std::string m_speed;
    std::string m_geo;
    bool m_hooks = false;
    int m_limitTurn = -1;

    int64_t m_processStart = 0;
    std::map<std::string, ModelUsage> m_usage;

    std::vector<std::pair<std::string, int64_t>> m_tracked;  // edited paths and their backup versions
    std::vector<std::string> m_editedThisTurn;

    std::vector<int64_t> m_imageAt;    // byte offsets at which the next image is due
    std::vector<int64_t> m_imageSize;  // base64 characters of each image
    size_t m_nextImage = 0;
    size_t m_nextHelper = 0;
    int m_repliesInTurn = 0;
};

}  // namespace plovik::corpus
