#include "core/common/Saturating.h"
#include "core/common/Text.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace plovik {

namespace {

// A statement of the loading read, stepped on SQLite's own handle: loading reads a million rows, and columns
// taken by position straight out of the row cost a fraction of the wrapper's, which looks each name up and
// makes an object per column. Failures are thrown as the wrapper throws them, so the read reports them alike.
class Rows {
public:
    Rows(sqlite3* db, std::string_view sql) : m_db(db) {
        const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
        if (rc != SQLITE_OK) throw SQLite::Exception(db, rc);
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows() { sqlite3_finalize(m_statement); }

    bool step() {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw SQLite::Exception(m_db, rc);
    }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    // Valid until the next step; NULL reads as empty.
    std::string_view text(int column) const {
        const char* data = textData(column);
        if (data == nullptr) return {};
        return {data, static_cast<size_t>(sqlite3_column_bytes(m_statement, column))};
    }
    std::optional<std::string> optionalText(int column) const {
        const char* data = textData(column);
        if (data == nullptr) return std::nullopt;
        return std::string(data, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
    }
    std::optional<int64_t> optionalInteger(int column) const {
        if (isNull(column)) return std::nullopt;
        return integer(column);
    }
    std::optional<Instant> optionalInstant(int column) const {
        if (isNull(column)) return std::nullopt;
        return Instant{integer(column)};
    }

private:
    // The text of a column, null for NULL: an empty text is never a null pointer, and a null pointer for
    // anything but NULL means SQLite ran out of memory making the text.
    const char* textData(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        if (data == nullptr && !isNull(column)) throw std::bad_alloc();
        return data;
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// A stored JSON text read back; NULL or a text that no longer decodes leaves the field empty.
template <class T, class Decode>
T decoded(const Rows& row, int column, Decode decode) {
    if (row.isNull(column)) return T{};
    try {
        return decode(row.text(column));
    } catch (const Error&) {
        return T{};
    }
}

std::vector<std::string> splitLines(const Rows& row, int column) {
    std::vector<std::string> pieces;
    if (row.isNull(column)) return pieces;
    const std::string_view text = row.text(column);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// What decides between the copies of a chat, beside each loaded chat.
struct Copy {
    int64_t fileId = 0;
    int64_t sourceId = 0;
    int64_t replyCount = 0;
    int64_t size = 0;
};

// Of the copies of one chat the one with most replies, then the largest, then the lowest folder id wins; the
// path decides between equal copies in one folder, so the choice is the same on every load.
bool betterCopy(const Rows& row, const Copy& held, const ChatLog& heldLog) {
    const int64_t replyCount = row.integer(8);
    if (replyCount != held.replyCount) return replyCount > held.replyCount;
    const int64_t size = row.integer(15);
    if (size != held.size) return size > held.size;
    const int64_t sourceId = row.integer(1);
    if (sourceId != held.sourceId) return sourceId < held.sourceId;
    return row.text(2) < std::string_view(heldLog.file);  // SQLite's own text order: bytewise
}

// A reply list bigger than this is not reserved ahead from its stored count, which a damaged row could make
// absurd; it grows as it is read instead.
constexpr int64_t kMaxReservedReplies = int64_t{1} << 20;

void readFileRow(const Rows& row, Copy& copy, ChatLog& log) {
    copy = {row.integer(0), row.integer(1), row.integer(8), row.integer(15)};
    log = ChatLog{};
    log.file = row.text(2);
    log.id = row.text(3);
    log.parent = row.optionalText(4);
    log.project = row.text(5);
    log.isHelper = row.integer(6) != 0;
    log.bytesRead = static_cast<uint64_t>(std::max<int64_t>(0, row.integer(7)));
    log.replies.reserve(static_cast<size_t>(std::clamp<int64_t>(copy.replyCount, 0, kMaxReservedReplies)));
    log.firstPrompt = row.optionalText(9);
    log.editedFiles = splitLines(row, 10);
    log.startup = decoded<StartupLoad>(row, 11, decodeStartupLoad);
    log.costRecords = decoded<std::vector<CostRecord>>(row, 12, decodeCostRecords);
    log.commands = decoded<std::map<std::string, CommandStat>>(row, 13, decodeCommands);
    log.limitHits = decoded<std::vector<LimitHit>>(row, 14, decodeLimitHits);
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// The loaded chats, one per chat key, and beside each the copy it was read from.
struct Chats {
    std::vector<ChatLog> logs;
    std::vector<Copy> copies;
};

// The parsed rows of the enabled folders in one pass in file id order, one per chat key. A copy that loses
// to a later one was decoded for nothing, but copies are rare and one pass reads the table front to back.
Chats retainedFiles(sqlite3* db) {
    Rows rows(db,
              "SELECT file.id, file.sourceId, file.relPath, file.chatId, file.parentId, file.project, file.isHelper,\n"
              "       file.bytesRead, file.replyCount, file.firstPrompt, file.editedFiles, file.startup,\n"
              "       file.costRecords, file.commands, file.limitHits, file.size, file.chatKey\n"
              "FROM file JOIN source ON source.id = file.sourceId\n"
              "WHERE source.enabled = 1 AND file.lastParsed IS NOT NULL ORDER BY file.id");
    Chats chats;
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> byKey;
    while (rows.step()) {
        const std::string_view key = rows.text(16);
        const auto found = byKey.find(key);
        if (found == byKey.end()) {
            byKey.emplace(key, chats.logs.size());
            readFileRow(rows, chats.copies.emplace_back(), chats.logs.emplace_back());
        } else if (const size_t i = found->second; betterCopy(rows, chats.copies[i], chats.logs[i])) {
            readFileRow(rows, chats.copies[i], chats.logs[i]);
        }
    }
    return chats;
}

// Relative paths in code-point order, ties by folder id. Valid UTF-8 sorts by code point as it sorts by byte,
// so only a path with invalid bytes needs the slower comparison (two such paths may read alike: their bytes
// then decide, so the order never depends on the order of reading).
bool pathBefore(const std::string& pathA, int64_t sourceA, bool aValid, const std::string& pathB, int64_t sourceB,
                bool bValid) {
    if (aValid && bValid) {
        const int order = pathA.compare(pathB);
        if (order != 0) return order < 0;
    } else if (pathA != pathB) {
        if (codePointLess(pathA, pathB)) return true;
        if (codePointLess(pathB, pathA)) return false;
        return pathA < pathB;
    }
    return sourceA < sourceB;
}

// Puts the chats in path order where they lie, following each cycle of the permutation, rather than moving
// them into a second list: no more than one chat is ever held aside.
void sortByPath(Chats& chats) {
    const size_t count = chats.logs.size();
    std::vector<size_t> order(count);
    std::vector<char> valid(count);
    for (size_t i = 0; i < count; ++i) {
        order[i] = i;
        valid[i] = Text::isValidUtf8(chats.logs[i].file) ? 1 : 0;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pathBefore(chats.logs[a].file, chats.copies[a].sourceId, valid[a] != 0, chats.logs[b].file,
                          chats.copies[b].sourceId, valid[b] != 0);
    });
    std::vector<char> placed(count);
    for (size_t start = 0; start < count; ++start) {
        if (placed[start] != 0) continue;
        ChatLog heldLog = std::move(chats.logs[start]);
        const Copy heldCopy = chats.copies[start];
        size_t at = start;
        for (size_t from = order[at]; from != start; at = from, from = order[at]) {
            chats.logs[at] = std::move(chats.logs[from]);
            chats.copies[at] = chats.copies[from];
            placed[at] = 1;
        }
        chats.logs[at] = std::move(heldLog);
        chats.copies[at] = heldCopy;
        placed[at] = 1;
    }
}

// Walks one detail table in file id order (its first column), beside the retained files' ids, and hands each
// row of a retained file to onRow with the file's position; rows of other files are stepped over.
template <class OnRow>
void forEachDetail(sqlite3* db, std::string_view sql, const std::vector<int64_t>& ids, OnRow onRow) {
    Rows rows(db, sql);
    size_t file = 0;
    while (file < ids.size() && rows.step()) {
        const int64_t fileId = rows.integer(0);
        while (file < ids.size() && ids[file] < fileId) ++file;
        if (file < ids.size() && ids[file] == fileId) onRow(file, rows);
    }
}

// As forEachDetail for a list whose length is not stored: one file's rows are gathered in a buffer that serves
// every file, then copied into a list of their exact number, so no list keeps the spare room of its growth.
template <class T, class MakeItem>
void readList(sqlite3* db, std::string_view sql, const std::vector<int64_t>& ids, const std::vector<ChatLog*>& logs,
              std::vector<T> ChatLog::*list, MakeItem makeItem) {
    std::vector<T> buffer;
    size_t current = 0;
    const auto flush = [&] {
        if (buffer.empty()) return;
        (logs[current]->*list).assign(buffer.begin(), buffer.end());
        buffer.clear();
    };
    forEachDetail(db, sql, ids, [&](size_t file, const Rows& row) {
        if (file != current) {
            flush();
            current = file;
        }
        buffer.push_back(makeItem(row));
    });
    flush();
}

// Fills the chats' detail lists; logs[i] is the chat of file ids[i].
void readDetails(sqlite3* db, const std::vector<int64_t>& ids, const std::vector<ChatLog*>& logs) {
    forEachDetail(db,
                  "SELECT fileId, msgId, t, model, input, cacheRead, cacheWrite, cacheWrite1h, output, outputLast,\n"
                  "       speed, geo, webSearches\n"
                  "FROM reply ORDER BY fileId, ord",
                  ids, [&](size_t file, const Rows& row) {
                      Reply& r = logs[file]->replies.emplace_back();
                      r.id = row.optionalText(1);
                      r.t = Instant{row.integer(2)};
                      r.model = row.optionalText(3);
                      r.input = row.integer(4);
                      r.cacheRead = row.integer(5);
                      r.cacheWrite = row.integer(6);
                      r.cacheWrite1h = row.integer(7);
                      r.output = row.integer(8);
                      r.outputLast = row.integer(9);
                      r.speed = row.optionalText(10);
                      r.geo = row.optionalText(11);
                      r.webSearches = row.integer(12);
                      r.context = satSum({r.input, r.cacheRead, r.cacheWrite});
                  });
    readList(db, "SELECT fileId, t, chars FROM typedMessage ORDER BY fileId, ord", ids, logs, &ChatLog::typed,
             [](const Rows& row) {
                 return TypedMessage{row.optionalInstant(1), row.integer(2)};
             });
    readList(db, "SELECT fileId, t, source, tokens FROM image ORDER BY fileId, ord", ids, logs, &ChatLog::images,
             [](const Rows& row) {
                 const auto source = imageSourceFromRaw(row.text(2)).value_or(ImageRef::Source::other);
                 return ImageRef{row.optionalInstant(1), source, row.optionalInteger(3)};
             });
    readList(db, "SELECT fileId, t FROM compactMarker ORDER BY fileId, t", ids, logs, &ChatLog::compactMarkers,
             [](const Rows& row) { return Instant{row.integer(1)}; });
    // Keys come in the table's order, which is the maps' own (bytewise), so each goes in at the end.
    forEachDetail(db, "SELECT fileId, key, value FROM composition ORDER BY fileId, key", ids,
                  [&](size_t file, const Rows& row) {
                      auto& map = logs[file]->composition;
                      map.emplace_hint(map.end(), row.text(1), row.integer(2));
                  });
    forEachDetail(db, "SELECT fileId, key, value FROM formatHealth ORDER BY fileId, key", ids,
                  [&](size_t file, const Rows& row) {
                      auto& map = logs[file]->health;
                      map.emplace_hint(map.end(), row.text(1), row.integer(2));
                  });
}

std::optional<Instant> instant(const std::optional<int64_t>& micros) {
    if (!micros) return std::nullopt;
    return Instant{*micros};
}

}  // namespace

// One pass over each table in file id order rather than six queries per chat: the detail tables are keyed by
// (fileId, ord), so every pass reads its table front to back without sorting. The chats take their final
// places before their details are read, so that only their bare rows are ever moved.
std::vector<ChatLog> Store::loadChats() {
    return m_db->read([](Connection& c) {
        sqlite3* db = c.handle().getHandle();
        Chats chats = retainedFiles(db);
        sortByPath(chats);

        std::vector<std::pair<int64_t, ChatLog*>> byId(chats.logs.size());
        for (size_t i = 0; i < byId.size(); ++i) byId[i] = {chats.copies[i].fileId, &chats.logs[i]};
        chats.copies = {};
        std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<int64_t> ids(byId.size());
        std::vector<ChatLog*> logs(byId.size());
        for (size_t i = 0; i < byId.size(); ++i) std::tie(ids[i], logs[i]) = byId[i];
        byId = {};
        readDetails(db, ids, logs);
        return std::move(chats.logs);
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
                "SELECT MIN(t) AS a, MAX(t) AS b FROM reply JOIN file ON file.id = reply.fileId WHERE file.sourceId = "
                "?",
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
            auto q = c.query(
                "SELECT relPath, error FROM file WHERE sourceId = ? AND error IS NOT NULL ORDER BY relPath", sourceId);
            while (q.step()) stats.failures.push_back({q.get<std::string>(0), q.get<std::string>(1)});
        }
        return stats;
    });
}

}  // namespace plovik
