#include "core/store/Store.h"

#include <limits>

namespace plovik {

namespace {

constexpr const char* kUpsertParsed =
    "INSERT INTO file (sourceId, relPath, chatKey, chatId, parentId, project, isHelper, size, mtime, inode,\n"
    "                  bytesRead, replyCount, present, firstSeen, lastParsed, error, firstPrompt, editedFiles, "
    "startup,\n"
    "                  costRecords, commands, limitHits)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, NULL, ?, ?, ?, ?, ?, ?)\n"
    "ON CONFLICT (sourceId, relPath) DO UPDATE SET\n"
    "    chatKey = excluded.chatKey, chatId = excluded.chatId, parentId = excluded.parentId,\n"
    "    project = excluded.project, isHelper = excluded.isHelper, size = excluded.size,\n"
    "    mtime = excluded.mtime, inode = excluded.inode, bytesRead = excluded.bytesRead,\n"
    "    replyCount = excluded.replyCount, present = 1, lastParsed = excluded.lastParsed, error = NULL,\n"
    "    firstPrompt = excluded.firstPrompt, editedFiles = excluded.editedFiles, startup = excluded.startup,\n"
    "    costRecords = excluded.costRecords, commands = excluded.commands, limitHits = excluded.limitHits";

constexpr const char* kUpsertFailure =
    "INSERT INTO file (sourceId, relPath, chatKey, chatId, parentId, project, isHelper, size, mtime, inode,\n"
    "                  bytesRead, replyCount, present, firstSeen, error)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 1, ?, ?)\n"
    "ON CONFLICT (sourceId, relPath) DO UPDATE SET present = 1, error = excluded.error, size = 0";

// The JSON and joined-text columns of a parsed chat, made before any statement runs.
struct FileTexts {
    std::optional<std::string> editedFiles;
    std::optional<std::string> startup;
    std::optional<std::string> costRecords;
    std::optional<std::string> commands;
    std::optional<std::string> limitHits;
};

FileTexts fileTexts(const ChatLog& log) {
    FileTexts texts;
    if (!log.editedFiles.empty()) {
        std::string joined = log.editedFiles.front();
        for (size_t i = 1; i < log.editedFiles.size(); ++i) {
            joined += '\n';
            joined += log.editedFiles[i];
        }
        texts.editedFiles = std::move(joined);
    }
    if (!log.startup.isEmpty()) texts.startup = encodeStartupLoad(log.startup);
    if (!log.costRecords.empty()) texts.costRecords = encodeCostRecords(log.costRecords);
    if (!log.commands.empty()) texts.commands = encodeCommands(log.commands);
    if (!log.limitHits.empty()) texts.limitHits = encodeLimitHits(log.limitHits);
    return texts;
}

std::optional<int64_t> micros(const std::optional<Instant>& t) {
    if (!t) return std::nullopt;
    return t->micros;
}

void insertDetails(Connection& c, int64_t fileId, const ChatLog& log) {
    for (const char* sql : {"DELETE FROM reply WHERE fileId = ?", "DELETE FROM typedMessage WHERE fileId = ?",
                            "DELETE FROM image WHERE fileId = ?", "DELETE FROM compactMarker WHERE fileId = ?",
                            "DELETE FROM composition WHERE fileId = ?", "DELETE FROM formatHealth WHERE fileId = ?"}) {
        c.execute(sql, fileId);
    }
    int64_t ord = 0;
    for (const Reply& r : log.replies) {
        c.execute("INSERT INTO reply VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", fileId, ord++, r.id,
                  r.t.micros, r.model, r.input, r.cacheRead, r.cacheWrite, r.cacheWrite1h, r.output, r.outputLast,
                  r.speed, r.geo, r.webSearches);
    }
    ord = 0;
    for (const TypedMessage& m : log.typed) {
        c.execute("INSERT INTO typedMessage VALUES (?, ?, ?, ?)", fileId, ord++, micros(m.t), m.chars);
    }
    ord = 0;
    for (const ImageRef& image : log.images) {
        c.execute("INSERT INTO image VALUES (?, ?, ?, ?, ?)", fileId, ord++, micros(image.t), toRaw(image.source),
                  image.tokens);
    }
    for (const Instant& marker : log.compactMarkers) {
        c.execute("INSERT INTO compactMarker VALUES (?, ?)", fileId, marker.micros);
    }
    for (const auto& [key, value] : log.composition) {
        c.execute("INSERT INTO composition VALUES (?, ?, ?)", fileId, key, value);
    }
    for (const auto& [key, value] : log.health) {
        c.execute("INSERT INTO formatHealth VALUES (?, ?, ?)", fileId, key, value);
    }
}

}  // namespace

std::map<std::string, Store::FileState> Store::fileStates(int64_t sourceId) {
    return m_db->read([&](Connection& c) {
        std::map<std::string, FileState> states;
        auto query = c.query("SELECT id, relPath, size, mtime, inode, present FROM file WHERE sourceId = ?", sourceId);
        while (query.step()) {
            FileState state{
                .id = query.get<int64_t>(0),
                .relPath = query.get<std::string>(1),
                .size = query.get<int64_t>(2),
                .mtime = query.get<int64_t>(3),
                .inode = query.get<int64_t>(4),
                .present = query.get<bool>(5),
            };
            std::string key = state.relPath;
            states.emplace(std::move(key), std::move(state));
        }
        return states;
    });
}

void Store::setPresent(const std::vector<int64_t>& fileIds, bool present) {
    if (fileIds.empty()) return;
    m_db->write([&](Connection& c) {
        for (int64_t id : fileIds) c.execute("UPDATE file SET present = ? WHERE id = ?", present, id);
    });
}

void Store::saveParsed(int64_t sourceId, const ChatLog& log, const std::string& chatKey, int64_t size,
                       int64_t mtime, int64_t inode) {
    const double time = now();
    const FileTexts texts = fileTexts(log);
    const auto bytesRead = static_cast<int64_t>(
        std::min<uint64_t>(log.bytesRead, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
    m_db->write([&](Connection& c) {
        c.execute(kUpsertParsed, sourceId, log.file, chatKey, log.id, log.parent, log.project, log.isHelper, size,
                  mtime, inode, bytesRead, static_cast<int64_t>(log.replies.size()), time, time, log.firstPrompt,
                  texts.editedFiles, texts.startup, texts.costRecords, texts.commands, texts.limitHits);
        const auto fileId = c.fetchValue<int64_t>("SELECT id FROM file WHERE sourceId = ? AND relPath = ?", sourceId,
                                                  log.file);
        if (!fileId) throw StoreError(0, "the saved file row is missing");
        insertDetails(c, *fileId, log);
    });
}

void Store::saveFailure(int64_t sourceId, const std::string& relPath, const std::string& error) {
    const double time = now();
    const ChatIdentity identity(relPath);
    m_db->write([&](Connection& c) {
        c.execute(kUpsertFailure, sourceId, relPath, identity.key, identity.id, identity.parent, identity.project,
                  identity.isHelper, time, error);
    });
}

}  // namespace plovik
