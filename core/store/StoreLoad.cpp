#include "core/common/Saturating.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <algorithm>

namespace plovik {

namespace {

// A stored JSON text read back; NULL or a text that no longer decodes leaves the field empty.
template <class T, class Decode>
T decoded(const std::optional<std::string>& json, Decode decode) {
    if (!json) return T{};
    try {
        return decode(*json);
    } catch (const Error&) {
        return T{};
    }
}

std::vector<std::string> splitLines(const std::optional<std::string>& text) {
    std::vector<std::string> pieces;
    if (!text) return pieces;
    size_t start = 0;
    while (start <= text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) pieces.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::optional<Instant> instant(const std::optional<int64_t>& micros) {
    if (!micros) return std::nullopt;
    return Instant{*micros};
}

// The retained file row of a chat: what the loading query gives before the detail rows are read.
struct ChatRow {
    int64_t fileId = 0;
    int64_t sourceId = 0;
    ChatLog log;
};

ChatRow chatRow(const Query& row) {
    ChatRow chat;
    chat.fileId = row.get<int64_t>("id");
    chat.sourceId = row.get<int64_t>("sourceId");
    ChatLog& log = chat.log;
    log.file = row.get<std::string>("relPath");
    log.id = row.get<std::string>("chatId");
    log.parent = row.get<std::optional<std::string>>("parentId");
    log.project = row.get<std::string>("project");
    log.isHelper = row.get<bool>("isHelper");
    log.bytesRead = static_cast<uint64_t>(std::max<int64_t>(0, row.get<int64_t>("bytesRead")));
    log.firstPrompt = row.get<std::optional<std::string>>("firstPrompt");
    log.editedFiles = splitLines(row.get<std::optional<std::string>>("editedFiles"));
    log.startup = decoded<StartupLoad>(row.get<std::optional<std::string>>("startup"), decodeStartupLoad);
    log.costRecords =
        decoded<std::vector<CostRecord>>(row.get<std::optional<std::string>>("costRecords"), decodeCostRecords);
    log.commands =
        decoded<std::map<std::string, CommandStat>>(row.get<std::optional<std::string>>("commands"), decodeCommands);
    log.limitHits = decoded<std::vector<LimitHit>>(row.get<std::optional<std::string>>("limitHits"), decodeLimitHits);
    return chat;
}

void readDetails(Connection& c, int64_t fileId, ChatLog& log) {
    auto replies = c.query("SELECT * FROM reply WHERE fileId = ? ORDER BY ord", fileId);
    while (replies.step()) {
        Reply r;
        r.id = replies.get<std::optional<std::string>>("msgId");
        r.t = Instant{replies.get<int64_t>("t")};
        r.model = replies.get<std::optional<std::string>>("model");
        r.input = replies.get<int64_t>("input");
        r.cacheRead = replies.get<int64_t>("cacheRead");
        r.cacheWrite = replies.get<int64_t>("cacheWrite");
        r.cacheWrite1h = replies.get<int64_t>("cacheWrite1h");
        r.output = replies.get<int64_t>("output");
        r.outputLast = replies.get<int64_t>("outputLast");
        r.speed = replies.get<std::optional<std::string>>("speed");
        r.geo = replies.get<std::optional<std::string>>("geo");
        r.webSearches = replies.get<int64_t>("webSearches");
        r.context = satSum({r.input, r.cacheRead, r.cacheWrite});
        log.replies.push_back(std::move(r));
    }
    auto typed = c.query("SELECT t, chars FROM typedMessage WHERE fileId = ? ORDER BY ord", fileId);
    while (typed.step()) {
        log.typed.push_back({instant(typed.get<std::optional<int64_t>>(0)), typed.get<int64_t>(1)});
    }
    auto images = c.query("SELECT t, source, tokens FROM image WHERE fileId = ? ORDER BY ord", fileId);
    while (images.step()) {
        const auto source = imageSourceFromRaw(images.get<std::string>(1)).value_or(ImageRef::Source::other);
        log.images.push_back({instant(images.get<std::optional<int64_t>>(0)), source,
                              images.get<std::optional<int64_t>>(2)});
    }
    auto markers = c.query("SELECT t FROM compactMarker WHERE fileId = ? ORDER BY t", fileId);
    while (markers.step()) log.compactMarkers.push_back(Instant{markers.get<int64_t>(0)});
    auto composition = c.query("SELECT key, value FROM composition WHERE fileId = ?", fileId);
    while (composition.step()) log.composition[composition.get<std::string>(0)] = composition.get<int64_t>(1);
    auto health = c.query("SELECT key, value FROM formatHealth WHERE fileId = ?", fileId);
    while (health.step()) log.health[health.get<std::string>(0)] = health.get<int64_t>(1);
}

}  // namespace

std::vector<ChatLog> Store::loadChats() {
    return m_db->read([](Connection& c) {
        // Of the copies of one chat the first row wins; the path decides between equal copies in one folder,
        // so the choice is the same on every load.
        std::vector<ChatRow> retained;
        {
            auto rows = c.query(
                "SELECT file.* FROM file JOIN source ON source.id = file.sourceId\n"
                "WHERE source.enabled = 1 AND file.lastParsed IS NOT NULL\n"
                "ORDER BY file.chatKey, file.replyCount DESC, file.size DESC, file.sourceId, file.relPath");
            std::optional<std::string> lastKey;
            while (rows.step()) {
                std::string key = rows.get<std::string>("chatKey");
                if (lastKey && *lastKey == key) continue;
                lastKey = std::move(key);
                retained.push_back(chatRow(rows));
            }
        }
        std::stable_sort(retained.begin(), retained.end(), [](const ChatRow& a, const ChatRow& b) {
            if (a.log.file != b.log.file) return codePointLess(a.log.file, b.log.file);
            return a.sourceId < b.sourceId;
        });
        std::vector<ChatLog> chats;
        chats.reserve(retained.size());
        for (ChatRow& row : retained) {
            readDetails(c, row.fileId, row.log);
            chats.push_back(std::move(row.log));
        }
        return chats;
    });
}

Store::SourceStats Store::sourceStats(int64_t sourceId) {
    return m_db->read([&](Connection& c) {
        SourceStats stats;
        {
            auto q = c.query(
                "SELECT COUNT(*) AS files, SUM(present = 0) AS gone, SUM(error IS NOT NULL) AS failed,\n"
                "       COUNT(DISTINCT CASE WHEN isHelper = 0 THEN chatKey END) AS main,\n"
                "       COUNT(DISTINCT CASE WHEN isHelper = 1 THEN chatKey END) AS helpers,\n"
                "       SUM(replyCount) AS replies\n"
                "FROM file WHERE sourceId = ?",
                sourceId);
            q.step();
            stats.files = q.get<int64_t>("files");
            stats.filesGone = q.get<std::optional<int64_t>>("gone").value_or(0);
            stats.filesFailed = q.get<std::optional<int64_t>>("failed").value_or(0);
            stats.mainChats = q.get<int64_t>("main");
            stats.helperChats = q.get<int64_t>("helpers");
            stats.replies = q.get<std::optional<int64_t>>("replies").value_or(0);
        }
        {
            auto q = c.query(
                "SELECT MIN(t) AS a, MAX(t) AS b FROM reply JOIN file ON file.id = reply.fileId WHERE file.sourceId = ?",
                sourceId);
            q.step();
            stats.firstReply = instant(q.get<std::optional<int64_t>>("a"));
            stats.lastReply = instant(q.get<std::optional<int64_t>>("b"));
        }
        {
            auto q = c.query(
                "SELECT key, SUM(value) AS v FROM formatHealth JOIN file ON file.id = formatHealth.fileId\n"
                "WHERE file.sourceId = ? GROUP BY key",
                sourceId);
            while (q.step()) stats.health[q.get<std::string>("key")] = q.get<int64_t>("v");
        }
        {
            auto q = c.query("SELECT relPath, error FROM file WHERE sourceId = ? AND error IS NOT NULL ORDER BY relPath",
                             sourceId);
            while (q.step()) stats.failures.push_back({q.get<std::string>(0), q.get<std::string>(1)});
        }
        return stats;
    });
}

}  // namespace plovik
