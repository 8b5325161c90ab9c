#include "core/logs/LogLineHandler.h"

#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"
#include "core/logs/CostState.h"
#include "core/logs/ImageHeader.h"
#include "core/logs/PlanLimits.h"
#include "core/logs/StartupLoadReader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plovik {

namespace {

constexpr std::array<std::string_view, 8> kCounterNames = {
    "ai_text", "ai_thinking", "ai_tool_calls", "user_text", "other_user_text", "tool_output", "auto_attachments",
    "images_est_chars"};

// Characters an image counts for in the composition, whatever its size.
constexpr int64_t kImageChars = 3600;

// No reply comes near a billion tokens (no model's context does), nor a billion web searches. A count below 0
// or above this is damage, not a count: priced, it would make negative or absurd dollars.
constexpr int64_t kMostPerReply = 1'000'000'000;

int64_t lengthOf(std::optional<std::string_view> text) { return text ? PythonCompat::len(*text) : 0; }

// "isMeta" marks a message Claude Code wrote in the user's name: only true or a non-zero number count.
bool isMeta(JsonRef value) {
    switch (value.kind()) {
        case JsonKind::Bool: return value.node()->boolean;
        case JsonKind::Int: return value.node()->integer != 0;
        case JsonKind::Double: return value.node()->number != 0;
        case JsonKind::BigInt: return true;  // JSON allows no leading zeros, so a big integer is never 0
        default: return false;
    }
}

}  // namespace

LogLineHandler::LogLineHandler(const ParseOptions& options, std::string_view relativePath, JsonDecoder& decoder)
    : m_options(options), m_decoder(decoder) {
    ChatIdentity identity(relativePath);
    m_chat.file = std::string(relativePath);
    m_chat.id = std::move(identity.id);
    m_chat.parent = std::move(identity.parent);
    m_chat.project = std::move(identity.project);
    m_chat.isHelper = identity.isHelper;
}

void LogLineHandler::handle(std::string_view bytes) {
    m_lines = satAdd(m_lines.value_or(0), 1);
    // A line too dense to decode within its memory bound is counted as bad like any other line not read.
    const JsonRef line = m_decoder.decodeLine(bytes);
    const auto badLine = [this] { m_badLines = satAdd(m_badLines.value_or(0), 1); };
    if (!line.isObject()) {
        badLine();
        return;
    }
    const std::optional<std::string_view> type = line.text("type");
    const JsonRef message = line.object("message");
    // An assistant line whose usage holds an impossible count, or more written to the cache for an hour than at
    // all, is a bad line as a whole: a reply without that count would be priced wrong, and the line's other
    // numbers are no more to be trusted.
    std::optional<UsageCounts> usage;
    if (type == "assistant") {
        usage = readUsage(message.object("usage"));
        if (!usage) {
            badLine();
            return;
        }
    }
    {
        const std::string_view name = type ? *type : std::string_view("None");
        auto it = m_typeCounters.find(name);
        if (it == m_typeCounters.end()) it = m_typeCounters.emplace(std::string(name), 0).first;
        it->second = satAdd(it->second, 1);
    }
    std::optional<Instant> t;
    if (auto timestamp = line.text("timestamp")) t = Instant::parse(*timestamp);

    if (type == "assistant") {
        m_beforeFirstReply = false;
    } else if (m_beforeFirstReply) {
        absorb(m_chat.startup, line, type, m_requestShapeSeen);
    }

    if (type) {
        const std::string_view kind = *type;
        if (kind == "assistant") {
            assistantLine(line, message, *usage, t);
        } else if (kind == "user") {
            userLine(line, message.get("content"), t);
        } else if (kind == "attachment") {
            add(autoAttachments, PythonCompat::jsonLength(line.get("attachment")));
        } else if (kind == "system") {
            systemLine(line, t);
        } else if (kind == "file-history-snapshot") {
            snapshotLine(line);
        } else if (kind == "cost-state") {
            costStateLine(line);
        } else if (kind == "file-history-delta") {
            if (auto path = line.text("trackingPath")) ClaudeCodeReader::recordEdit(*path, 1, m_edits);
        }
    }
    if (t) m_lastTime = t;
}

// ---- assistant lines --------------------------------------------------------------------------------

std::optional<LogLineHandler::UsageCounts> LogLineHandler::readUsage(JsonRef usage) {
    UsageCounts counts;
    const auto read = [](JsonRef object, std::string_view key, int64_t& into) {
        const std::optional<int64_t> count = object.countWithin(key, kMostPerReply);
        if (count) into = *count;
        return count.has_value();
    };
    const bool possible = read(usage, "input_tokens", counts.input) &&
                          read(usage, "cache_read_input_tokens", counts.cacheRead) &&
                          read(usage, "cache_creation_input_tokens", counts.cacheWrite) &&
                          read(usage.object("cache_creation"), "ephemeral_1h_input_tokens", counts.cacheWrite1h) &&
                          read(usage, "output_tokens", counts.output) &&
                          read(usage.object("server_tool_use"), "web_search_requests", counts.webSearches);
    // The 1-hour part is part of the whole cache write: more of it than the whole would price the rest below 0.
    if (!possible || counts.cacheWrite1h > counts.cacheWrite) return std::nullopt;
    return counts;
}

void LogLineHandler::assistantLine(JsonRef line, JsonRef message, const UsageCounts& counts, std::optional<Instant> t) {
    if (t) {
        if (auto hit = PlanLimits::limitHit(line, *t)) m_chat.limitHits.push_back(*hit);
    }
    assistantContent(message.get("content"));
    reply(line, message, counts, t);
}

void LogLineHandler::assistantContent(JsonRef content) {
    if (!content.isArray()) return;
    for (JsonRef block : content.children())
        if (!block.isObject()) return;  // a list with anything but blocks is not read at all
    for (JsonRef block : content.children()) {
        const std::optional<std::string_view> type = block.text("type");
        if (type == "text") {
            add(aiText, lengthOf(block.text("text")));
        } else if (type == "thinking") {
            add(aiThinking, lengthOf(block.text("thinking")));
        } else if (type == "tool_use") {
            toolCall(block);
        }
    }
}

void LogLineHandler::toolCall(JsonRef block) {
    const JsonRef input = block.get("input");
    add(aiToolCalls, PythonCompat::jsonLength(input));
    const std::optional<std::string_view> callId = block.text("id");
    if (!callId) return;
    const std::optional<std::string_view> name = block.text("name");
    const std::string_view toolName = name ? *name : std::string_view("?");
    auto known = m_toolNames.find(*callId);
    if (known == m_toolNames.end()) {
        m_toolNames.emplace(std::string(*callId), std::string(toolName));
    } else {
        known->second.assign(toolName);
    }
    if (name != "Bash") return;
    const std::optional<std::string_view> command = input.isObject() ? input.text("command") : std::nullopt;
    if (!command) return;
    if (std::optional<CommandName> named = commandName(*command)) {
        auto pending = m_pendingShell.find(*callId);
        if (pending == m_pendingShell.end()) {
            m_pendingShell.emplace(std::string(*callId), std::move(*named));
        } else {
            pending->second = std::move(*named);
        }
    } else if (auto pending = m_pendingShell.find(*callId); pending != m_pendingShell.end()) {
        m_pendingShell.erase(pending);
    }
}

void LogLineHandler::reply(JsonRef line, JsonRef message, const UsageCounts& counts, std::optional<Instant> t) {
    const JsonRef usage = message.object("usage");
    if (!usage.exists() || usage.children().size() == 0) return;
    const std::optional<std::string_view> model = message.text("model");
    if (model == "<synthetic>" && !m_options.includeSynthetic) return;
    std::optional<std::string_view> id = message.text("id");
    if (!id) id = line.text("requestId");
    if (!id) id = line.text("uuid");

    int64_t* slot = nullptr;
    if (id) {
        auto seen = m_replyIndex.find(*id);
        if (seen == m_replyIndex.end()) {
            slot = &m_replyIndex.emplace(std::string(*id), -1).first->second;
        } else if (m_options.mode == ParseOptions::Mode::accurate && seen->second >= 0) {
            Reply& first = m_chat.replies[static_cast<size_t>(seen->second)];
            first.outputLast = std::max(first.outputLast, counts.output);
            return;
        } else {
            return;
        }
    } else if (!m_noIdReply) {
        m_noIdReply = -1;
        slot = &*m_noIdReply;
    } else {
        if (m_options.mode == ParseOptions::Mode::accurate && *m_noIdReply >= 0) {
            Reply& first = m_chat.replies[static_cast<size_t>(*m_noIdReply)];
            first.outputLast = std::max(first.outputLast, counts.output);
        }
        return;
    }
    // A line without a readable time makes no reply, but its id stays seen: later lines repeat it.
    if (!t) return;
    *slot = static_cast<int64_t>(m_chat.replies.size());

    Reply& r = m_chat.replies.emplace_back();
    if (id) r.id = std::string(*id);
    r.t = *t;
    if (model) r.model = std::string(*model);
    r.input = counts.input;
    r.cacheRead = counts.cacheRead;
    r.cacheWrite = counts.cacheWrite;
    r.cacheWrite1h = counts.cacheWrite1h;
    r.output = counts.output;
    r.outputLast = r.output;
    if (auto speed = usage.text("speed")) r.speed = std::string(*speed);
    if (auto geo = usage.text("inference_geo")) r.geo = std::string(*geo);
    r.webSearches = counts.webSearches;
}

// ---- user lines -------------------------------------------------------------------------------------

void LogLineHandler::userLine(JsonRef line, JsonRef content, std::optional<Instant> t) {
    const JsonRef origin = line.object("origin");
    const bool typed = origin.exists() && origin.text("kind") == "human" && !isMeta(line.get("isMeta"));
    int64_t typedChars = 0;

    auto textBlock = [&](std::string_view text) {
        if (typed) typedText(text, typedChars);
        add(typed ? userText : otherUserText, PythonCompat::len(text));
    };
    if (content.isString()) {
        textBlock(content.node()->text);
    } else if (content.isArray()) {
        for (JsonRef block : content.children()) {
            if (!block.isObject()) continue;
            const std::optional<std::string_view> type = block.text("type");
            if (type == "text") {
                textBlock(block.text("text").value_or(std::string_view{}));
            } else if (type == "image") {
                image(block.object("source"), typed ? ImageRef::Source::typed : ImageRef::Source::other, t);
            } else if (type == "tool_result") {
                toolResult(block, t);
            }
        }
    }
    if (typed) m_chat.typed.push_back(TypedMessage{t, typedChars});
}

void LogLineHandler::typedText(std::string_view text, int64_t& typedChars) {
    // Tags can only match where there is a "<"; most prompts have none and skip the regular expression.
    std::string untagged;
    std::string_view bare = text;
    if (text.find('<') != std::string_view::npos) {
        untagged = ClaudeCodeReader::removeTags(text);
        bare = untagged;
    }
    typedChars = satAdd(typedChars, PythonCompat::strippedLength(bare));
    if (!m_chat.firstPrompt) m_chat.firstPrompt = ClaudeCodeReader::firstPromptOfUntagged(bare);
}

void LogLineHandler::image(JsonRef source, ImageRef::Source kind, std::optional<Instant> t) {
    const std::string_view data = source.text("data").value_or(std::string_view{});
    m_chat.images.push_back(ImageRef{t, kind, ImageHeader::estimatedTokens(ImageHeader::sizeFromBase64(data))});
    add(imagesEstChars, kImageChars);
}

void LogLineHandler::toolResult(JsonRef block, std::optional<Instant> t) {
    const std::optional<std::string_view> callId = block.text("tool_use_id");
    std::string_view tool = "?";
    if (callId) {
        if (auto known = m_toolNames.find(*callId); known != m_toolNames.end()) tool = known->second;
    }
    int64_t chars = 0;
    const JsonRef content = block.get("content");
    if (content.isString()) {
        chars = PythonCompat::len(content.node()->text);
        addToolOutput(tool, chars);
    } else if (content.isArray()) {
        for (JsonRef element : content.children()) {
            if (!element.isObject()) continue;
            if (element.text("type") == "image") {
                image(element.object("source"), ImageRef::Source::tool, t);
            } else {
                const int64_t n = lengthOf(element.text("text"));
                chars = satAdd(chars, n);
                addToolOutput(tool, n);
            }
        }
    }
    if (!callId) return;
    auto pending = m_pendingShell.find(*callId);
    if (pending == m_pendingShell.end()) return;
    CommandName command = std::move(pending->second);
    m_pendingShell.erase(pending);
    CommandStat& stat = m_chat.commands[std::move(command.name)];
    stat.chars = satAdd(stat.chars, chars);
    stat.runs = satAdd(stat.runs, 1);
    stat.trimmed = satAdd(stat.trimmed, command.trimmed ? 1 : 0);
}

// ---- other line kinds -------------------------------------------------------------------------------

void LogLineHandler::systemLine(JsonRef line, std::optional<Instant> t) {
    if (t && line.text("subtype") == "compact_boundary") m_chat.compactMarkers.push_back(*t);
}

void LogLineHandler::snapshotLine(JsonRef line) {
    const JsonRef backups = line.object("snapshot").object("trackedFileBackups");
    if (!backups.exists()) return;
    std::vector<JsonRef> members;
    for (JsonRef member : backups.children()) members.push_back(member);
    // A path written twice counts once, with its last value.
    std::stable_sort(members.begin(), members.end(), [](JsonRef a, JsonRef b) { return a.key() < b.key(); });
    std::vector<JsonRef> paths;
    for (size_t i = 0; i < members.size(); ++i)
        if (i + 1 == members.size() || members[i + 1].key() != members[i].key()) paths.push_back(members[i]);
    std::stable_sort(paths.begin(), paths.end(),
                     [](JsonRef a, JsonRef b) { return Text::compareCanonical(a.key(), b.key()) < 0; });
    for (JsonRef entry : paths) {
        const JsonRef version = entry.get("version");
        const bool counted = entry.isObject() && (version.isNumber() || version.is(JsonKind::Bool));
        ClaudeCodeReader::recordEdit(entry.key(), counted ? version.asCount() : 1, m_edits);
    }
}

void LogLineHandler::costStateLine(JsonRef line) {
    std::optional<int64_t> at;
    if (m_lastTime) at = m_lastTime->micros;
    std::optional<CostRecord> record = parseCostState(line, at);
    if (!record) return;
    if (!m_chat.costRecords.empty() && m_chat.costRecords.back() == *record) return;
    m_chat.costRecords.push_back(std::move(*record));
}

// ---- counters and the finished chat -----------------------------------------------------------------

void LogLineHandler::add(Counter counter, int64_t amount) {
    std::optional<int64_t>& value = m_counters[counter];
    value = satAdd(value.value_or(0), amount);
}

void LogLineHandler::addToolOutput(std::string_view tool, int64_t amount) {
    add(toolOutput, amount);
    auto it = m_toolCounters.find(tool);
    if (it == m_toolCounters.end()) it = m_toolCounters.emplace(std::string(tool), 0).first;
    it->second = satAdd(it->second, amount);
}

ChatLog LogLineHandler::finish(uint64_t bytesRead) {
    std::vector<Reply>& replies = m_chat.replies;
    std::stable_sort(replies.begin(), replies.end(), [](const Reply& a, const Reply& b) { return a.t < b.t; });
    for (size_t i = 0; i < replies.size(); ++i) {
        Reply& r = replies[i];
        r.context = satSum({r.input, r.cacheRead, r.cacheWrite});
        if (i == 0) continue;
        const Reply& p = replies[i - 1];
        r.gap = static_cast<double>(satSub(r.t.micros, p.t.micros)) / 1000000.0 / 60.0;
        r.compaction = static_cast<double>(p.context) * 0.6 > static_cast<double>(r.context);
    }
    for (size_t c = 0; c < kCounterCount; ++c)
        if (m_counters[c]) m_chat.composition.emplace(std::string(kCounterNames[c]), *m_counters[c]);
    for (auto& [tool, chars] : m_toolCounters) m_chat.composition.emplace("tool:" + tool, chars);
    if (m_lines) m_chat.health.emplace("lines", *m_lines);
    if (m_badLines) m_chat.health.emplace("bad_lines", *m_badLines);
    for (auto& [type, count] : m_typeCounters) m_chat.health.emplace("type:" + type, count);
    m_chat.editedFiles = ClaudeCodeReader::editedFiles(m_edits);
    m_chat.bytesRead = bytesRead;
    return std::move(m_chat);
}

}  // namespace plovik
