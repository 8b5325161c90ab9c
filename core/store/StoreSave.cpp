/*
 * Saves the results of reading chat log files into the SQLite store: each file gets one row in the
 * file table, keyed by source and relative path, plus detail rows and a reply time span. A parsed
 * file's row is upserted with RETURNING id, then insertDetails clears the old detail rows if the
 * row existed before and inserts fresh ones in batched multi-row INSERTs. A file that failed to
 * read gets an upserted row carrying its error instead. prepare encodes a log's list fields before
 * any write starts, and saveFiles wraps each file in its own savepoint so one failure undoes only
 * that file and stops the batch.
 */
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>

namespace plovik {

namespace {

// The update clause never touches firstSeen, so it keeps the time of the first insert; present is
// forced to 1 and error cleared on every save. RETURNING id yields the row's id whether it was
// inserted or updated.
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
    "    costRecords = excluded.costRecords, commands = excluded.commands, limitHits = excluded.limitHits\n"
    "RETURNING id";

// On conflict only present, error and size change, so the identity columns, bytesRead and any
// detail rows from an earlier successful save stay in place while size becomes 0.
constexpr const char* kUpsertFailure =
    "INSERT INTO file (sourceId, relPath, chatKey, chatId, parentId, project, isHelper, size, mtime, inode,\n"
    "                  bytesRead, replyCount, present, firstSeen, error)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 1, ?, ?)\n"
    "ON CONFLICT (sourceId, relPath) DO UPDATE SET present = 1, error = excluded.error, size = 0";

// Keeps absence as nullopt rather than turning it into a zero time.
std::optional<int64_t> micros(const std::optional<Instant>& t) {
    if (!t) return std::nullopt;
    return t->micros;
}

// Detail rows go in statements of up to this many rows: one statement per row costs more in SQLite's
// statement start-up than in the insertion itself.
constexpr size_t kBatchRows = 32;

// "INSERT INTO table VALUES (?, ...), ..." for 1 to kBatchRows rows, made once.
class BatchInsert {
public:
    // For table "image" with 5 columns the row is "(?, ?, ?, ?, ?)"; m_texts[1] holds one row, and
    // each later entry appends ", " and one more row. m_texts[0] stays empty and is never used,
    // since a batch always has at least one row.
    BatchInsert(const char* table, int columns) : m_columns(columns) {
        std::string row = "(?";
        for (int i = 1; i < columns; ++i) row += ", ?";
        row += ")";
        std::string text = std::string("INSERT INTO ") + table + " VALUES " + row;
        for (size_t rows = 1; rows <= kBatchRows; ++rows) {
            m_texts[rows] = text;
            text += ", " + row;
        }
    }

    // Inserts `count` rows; bindRow(query, first, i) binds row i from placeholder `first` on. Every statement
    // text is prepared once per connection.
    template <class BindRow>
    void insert(Connection& c, size_t count, BindRow bindRow) const {
        // For example, 70 rows run as batches of 32, 32 and 6, the last using m_texts[6]; a count
        // of 0 runs nothing.
        for (size_t start = 0; start < count; start += kBatchRows) {
            const size_t rows = std::min(kBatchRows, count - start);
            // The text's address is passed alongside the text; the BatchInsert objects are
            // function-local statics, so these addresses stay fixed for the program's life.
            Query query = c.queryFixed(&m_texts[rows], m_texts[rows]);
            // SQLite placeholders are numbered from 1, so with 5 columns row 0 binds from 1 and
            // row 1 from 6.
            for (size_t r = 0; r < rows; ++r) bindRow(query, static_cast<int>(r) * m_columns + 1, start + r);
            query.run();
        }
    }

private:
    // Placeholders per row, which sets each row's starting placeholder.
    int m_columns;
    // Indexed by the number of rows in the statement, 1 to kBatchRows.
    std::array<std::string, kBatchRows + 1> m_texts;
};

// A file saved before may still have detail rows; a new one cannot.
void insertDetails(Connection& c, int64_t sourceId, int64_t fileId, const ChatLog& log, bool savedBefore) {
    if (savedBefore) {
        for (const char* sql :
             {"DELETE FROM reply WHERE fileId = ?", "DELETE FROM typedMessage WHERE fileId = ?",
              "DELETE FROM image WHERE fileId = ?", "DELETE FROM compactMarker WHERE fileId = ?",
              "DELETE FROM composition WHERE fileId = ?", "DELETE FROM formatHealth WHERE fileId = ?"}) {
            c.execute(sql, fileId);
        }
    }
    // The INSERT has no column list, so the count given here must match the table's columns and
    // values are bound in the table's column order.
    static const BatchInsert replies("reply", 14);
    replies.insert(c, log.replies.size(), [&](Query& q, int first, size_t i) {
        const Reply& r = log.replies[i];
        // The second value is the reply's position in the log, so the log's order can be restored.
        q.bindInPlaceFrom(first, fileId, static_cast<int64_t>(i), r.id, r.t.micros, r.model, r.input, r.cacheRead,
                          r.cacheWrite, r.cacheWrite1h, r.output, r.outputLast, r.speed, r.geo, r.webSearches);
    });
    static const BatchInsert typed("typedMessage", 4);
    typed.insert(c, log.typed.size(), [&](Query& q, int first, size_t i) {
        q.bindInPlaceFrom(first, fileId, static_cast<int64_t>(i), micros(log.typed[i].t), log.typed[i].chars);
    });
    static const BatchInsert images("image", 5);
    images.insert(c, log.images.size(), [&](Query& q, int first, size_t i) {
        const ImageRef& image = log.images[i];
        q.bindInPlaceFrom(first, fileId, static_cast<int64_t>(i), micros(image.t), toRaw(image.source), image.tokens);
    });
    static const BatchInsert markers("compactMarker", 2);
    markers.insert(c, log.compactMarkers.size(), [&](Query& q, int first, size_t i) {
        q.bindInPlaceFrom(first, fileId, log.compactMarkers[i].micros);
    });
    // The maps are walked in step with the row numbers the batches ask for.
    static const BatchInsert composition("composition", 3);
    // entry is shared by the lambdas below; insert asks for rows in increasing order, so entry
    // advances once per row and reaches the map's end after exactly size() rows.
    auto entry = log.composition.begin();
    composition.insert(c, log.composition.size(), [&](Query& q, int first, size_t) {
        q.bindInPlaceFrom(first, fileId, entry->first, entry->second);
        ++entry;
    });
    static const BatchInsert health("formatHealth", 3);
    // Reusing entry requires health to have the same map type as composition.
    entry = log.health.begin();
    health.insert(c, log.health.size(), [&](Query& q, int first, size_t) {
        q.bindInPlaceFrom(first, fileId, entry->first, entry->second);
        ++entry;
    });
    // The replies' time span, which the folder's figures read in place of the replies themselves.
    if (log.replies.empty()) {
        // Only a row saved before can have a span left to remove.
        if (savedBefore) c.execute("DELETE FROM fileSpan WHERE sourceId = ? AND fileId = ?", sourceId, fileId);
        return;
    }
    // With reply times 5, 2 and 9, first points at 2 and last at 9, which become firstT and lastT.
    const auto [first, last] = std::minmax_element(log.replies.begin(), log.replies.end(),
                                                   [](const Reply& a, const Reply& b) { return a.t < b.t; });
    // OR REPLACE lets a later save overwrite the span stored by an earlier one.
    c.execute("INSERT OR REPLACE INTO fileSpan (sourceId, fileId, firstT, lastT) VALUES (?, ?, ?, ?)", sourceId, fileId,
              first->t.micros, last->t.micros);
}

}  // namespace

// Returns every file row of the source keyed by relPath, present or not, read inside a single read
// call.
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
            // The key is copied out first so it does not rely on state after state is moved.
            std::string key = state.relPath;
            states.emplace(std::move(key), std::move(state));
        }
        return states;
    });
}

void Store::setPresent(const std::vector<int64_t>& fileIds, bool present) {
    // An empty list returns without opening a write; otherwise all the updates run inside one
    // write call.
    if (fileIds.empty()) return;
    m_db->write([&](Connection& c) {
        for (int64_t id : fileIds) c.execute("UPDATE file SET present = ? WHERE id = ?", present, id);
    });
}

namespace {

void upsertParsed(Connection& c, int64_t sourceId, const Store::PreparedChat& chat, const std::string& chatKey,
                  int64_t size, int64_t mtime, int64_t inode, double time) {
    const ChatLog& log = chat.log;
    // Checked before the upsert, because afterwards the row exists either way and RETURNING gives
    // no hint whether it was an insert or an update.
    const bool savedBefore =
        c.fetchValue<int64_t>("SELECT id FROM file WHERE sourceId = ? AND relPath = ?", sourceId, log.file).has_value();
    // bytesRead is unsigned while SQLite integers are signed 64-bit, so larger counts are clamped
    // to the int64 maximum.
    const auto bytesRead = static_cast<int64_t>(
        std::min<uint64_t>(log.bytesRead, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
    const auto fileId = c.fetchValue<int64_t>(
        kUpsertParsed, sourceId, log.file, chatKey, log.id, log.parent, log.project, log.isHelper, size, mtime, inode,
        bytesRead, static_cast<int64_t>(log.replies.size()), time, time, log.firstPrompt, chat.editedFiles,
        chat.startup, chat.costRecords, chat.commands, chat.limitHits);
    // RETURNING on an upsert gives the id in both branches, so an empty result is treated as an
    // error rather than skipping the details.
    if (!fileId) throw StoreError(0, "the saved file row is missing");
    insertDetails(c, sourceId, *fileId, log, savedBefore);
}

void upsertFailure(Connection& c, int64_t sourceId, const std::string& relPath, const std::string& error, double time) {
    // Even a file that could not be read gets its chat key, ids, project and helper flag derived
    // from its path.
    const ChatIdentity identity(relPath);
    c.execute(kUpsertFailure, sourceId, relPath, identity.key, identity.id, identity.parent, identity.project,
              identity.isHelper, time, error);
}

void saveOne(Connection& c, int64_t sourceId, const Store::FileSave& file, double time) {
    if (file.chat) {
        // The chat key comes from the path here, whereas saveParsed takes it from its caller.
        upsertParsed(c, sourceId, *file.chat, ChatIdentity(file.relPath).key, file.size, file.mtime, file.inode, time);
    } else {
        upsertFailure(c, sourceId, file.relPath, file.error, time);
    }
}

// SQLite::Exception is turned into the error built by db.failure with this connection; any other
// exception passes through unchanged.
std::exception_ptr asStoreError(std::exception_ptr error, Database& db, Connection& c) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception& e) {
        return std::make_exception_ptr(db.failure(e, &c));
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

// Edited file paths are joined with newlines, so ["a", "b"] becomes "a\nb"; each list left empty
// leaves its field untouched.
Store::PreparedChat Store::prepare(ChatLog log) {
    PreparedChat chat;
    if (!log.editedFiles.empty()) {
        std::string joined = log.editedFiles.front();
        for (size_t i = 1; i < log.editedFiles.size(); ++i) {
            joined += '\n';
            joined += log.editedFiles[i];
        }
        chat.editedFiles = std::move(joined);
    }
    if (!log.startup.isEmpty()) chat.startup = encodeStartupLoad(log.startup);
    if (!log.costRecords.empty()) chat.costRecords = encodeCostRecords(log.costRecords);
    if (!log.commands.empty()) chat.commands = encodeCommands(log.commands);
    if (!log.limitHits.empty()) chat.limitHits = encodeLimitHits(log.limitHits);
    chat.log = std::move(log);
    return chat;
}

void Store::saveParsed(int64_t sourceId, const ChatLog& log, const std::string& chatKey, int64_t size, int64_t mtime,
                       int64_t inode) {
    const double time = Instant::now().seconds();
    // Encoding happens before m_db->write, so none of it runs inside the write callback.
    const PreparedChat chat = prepare(log);
    m_db->write([&](Connection& c) { upsertParsed(c, sourceId, chat, chatKey, size, mtime, inode, time); });
}

void Store::saveFailure(int64_t sourceId, const std::string& relPath, const std::string& error) {
    const double time = Instant::now().seconds();
    m_db->write([&](Connection& c) { upsertFailure(c, sourceId, relPath, error, time); });
}

// Each file sits behind a savepoint, so a failing one is undone alone and the ones before it commit. When
// SQLite has dropped the whole transaction itself (a full disk, an I/O error), or found the file damaged, nothing
// of the batch is kept.
Store::SaveOutcome Store::saveFiles(int64_t sourceId, std::span<const FileSave> files) {
    SaveOutcome outcome;
    if (files.empty()) return outcome;
    const double time = Instant::now().seconds();
    try {
        m_db->write([&](Connection& c) {
            // Reset at the start of the callback, so nothing from an earlier run of it carries
            // over if write calls it again.
            outcome.saved = 0;
            outcome.error = nullptr;
            for (const FileSave& file : files) {
                c.execute("SAVEPOINT saveFile");
                try {
                    saveOne(c, sourceId, file, time);
                } catch (...) {
                    outcome.error = asStoreError(std::current_exception(), *m_db, c);
                    // A nonzero autocommit means SQLite no longer has a transaction open, having
                    // rolled it back itself; rethrowing then aborts the whole write and the outer
                    // catch reports nothing saved.
                    if (sqlite3_get_autocommit(c.handle().getHandle()) != 0 || m_db->damaged()) {
                        std::rethrow_exception(outcome.error);
                    }
                    // ROLLBACK TO undoes this file's changes but leaves the savepoint open, so
                    // RELEASE is still needed; returning stops the loop, so later files are not
                    // tried and the earlier ones commit.
                    c.execute("ROLLBACK TO saveFile");
                    c.execute("RELEASE saveFile");
                    return;
                }
                c.execute("RELEASE saveFile");
                ++outcome.saved;
            }
        });
    } catch (...) {
        // Nothing of the batch is kept on this path, so the count drops back to 0.
        outcome.saved = 0;
        outcome.error = std::current_exception();
    }
    return outcome;
}

}  // namespace plovik
