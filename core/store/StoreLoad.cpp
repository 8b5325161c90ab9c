#include "core/common/FreedMemory.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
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

    void bind(int index, int64_t value) {
        const int rc = sqlite3_bind_int64(m_statement, index, value);
        if (rc != SQLITE_OK) throw SQLite::Exception(m_db, rc);
    }

    // Ready to be stepped again from the start, with new bindings.
    void reset() {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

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
    // Puts the text, or nothing for NULL, into a field that holds nothing yet: made in place, since a reply
    // has four such fields and a million replies make the temporaries and their moves add up.
    void optionalTextInto(int column, std::optional<std::string>& field) const {
        const char* data = textData(column);
        if (data != nullptr) field.emplace(data, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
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

// A parsed file row of an enabled folder, with what decides between the copies of its chat. Its chat key lies in
// the keys text of its part of the table (Candidates): one allocation per part for every key rather than one per row.
struct Copy {
    int64_t fileId = 0;
    int64_t sourceId = 0;
    int64_t replyCount = 0;
    int64_t size = 0;
    std::string path;
    int64_t stamp = 0;
    size_t keyAt = 0;
    size_t keyLength = 0;
    size_t keyHash = 0;
    bool read = true;  // not held by the caller: its chat is read
};

constexpr int64_t kUnstamped = -1;

// Of the copies of one chat the one with most replies, then the largest, then the lowest folder id wins; the
// path decides between equal copies in one folder, so the choice is the same on every load.
bool betterCopy(const Copy& copy, const Copy& held) {
    if (copy.replyCount != held.replyCount) return copy.replyCount > held.replyCount;
    if (copy.size != held.size) return copy.size > held.size;
    if (copy.sourceId != held.sourceId) return copy.sourceId < held.sourceId;
    return copy.path < held.path;  // SQLite's own text order: bytewise
}

// The copies among the rows of one range of file ids, in id order, with their chat keys one after the other, and
// the chat of each: logs[i] is copies[i]'s, with the file row's own fields unless the caller holds it.
struct Candidates {
    std::vector<Copy> copies;
    std::vector<ChatLog> logs;
    std::string keys;

    std::string_view key(const Copy& copy) const { return std::string_view(keys).substr(copy.keyAt, copy.keyLength); }
};

// The file row's own fields of a chat from the row's columns from `first` on (those of the query below); the
// path is the copy's.
void readFileFields(const Rows& row, int first, ChatLog& log) {
    log.id = row.text(first);
    row.optionalTextInto(first + 1, log.parent);
    log.project = row.text(first + 2);
    log.isHelper = row.integer(first + 3) != 0;
    log.bytesRead = static_cast<uint64_t>(std::max<int64_t>(0, row.integer(first + 4)));
    row.optionalTextInto(first + 5, log.firstPrompt);
    log.editedFiles = splitLines(row, first + 6);
    log.startup = decoded<StartupLoad>(row, first + 7, decodeStartupLoad);
    log.costRecords = decoded<std::vector<CostRecord>>(row, first + 8, decodeCostRecords);
    log.commands = decoded<std::map<std::string, CommandStat>>(row, first + 9, decodeCommands);
    log.limitHits = decoded<std::vector<LimitHit>>(row, first + 10, decodeLimitHits);
}

// The parsed rows of enabled folders whose ids lie in [from, to], each with its chat's file row fields unless `held`
// accepts its stamp. The rows' pages hold their stored JSON as well, so the columns that choose between copies cost
// reading every page anyway: each row is read once, whole, and a losing copy's fields are dropped (copies of one chat
// are rare: the same logs in two folders).
Candidates candidates(sqlite3* db, int64_t from, int64_t to, const Store::HeldChat& held) {
    constexpr int kFileFields = 7;
    Rows rows(
        db,
        "SELECT file.id, file.sourceId, file.relPath, file.replyCount, file.size, file.chatKey, fileStamp.stamp,\n"
        "       file.chatId, file.parentId, file.project, file.isHelper, file.bytesRead, file.firstPrompt,\n"
        "       file.editedFiles, file.startup, file.costRecords, file.commands, file.limitHits\n"
        "FROM file JOIN source ON source.id = file.sourceId LEFT JOIN fileStamp ON fileStamp.fileId = file.id\n"
        "WHERE file.id BETWEEN ?1 AND ?2 AND source.enabled = 1 AND file.lastParsed IS NOT NULL\n"
        "ORDER BY file.id");
    rows.bind(1, from);
    rows.bind(2, to);
    Candidates found;
    while (rows.step()) {
        const std::string_view key = rows.text(5);
        Copy& copy = found.copies.emplace_back();
        copy.fileId = rows.integer(0);
        copy.sourceId = rows.integer(1);
        copy.path = rows.text(2);
        copy.replyCount = rows.integer(3);
        copy.size = rows.integer(4);
        // A file without a stamp (a row written around the triggers) gets one that no caller holds.
        copy.stamp = rows.isNull(6) ? kUnstamped : rows.integer(6);
        copy.keyAt = found.keys.size();
        copy.keyLength = key.size();
        copy.keyHash = std::hash<std::string_view>{}(key);
        found.keys.append(key);
        copy.read = !held || copy.stamp == kUnstamped || !held({copy.fileId, copy.stamp});
        ChatLog& log = found.logs.emplace_back();
        if (copy.read) readFileFields(rows, kFileFields, log);
    }
    return found;
}

// The better copy of each chat key, in file id order, of the candidates of consecutive ranges of ids; the choice
// does not depend on the order of the copies. One table of places, with the hashes that the parts worked out side by
// side, finds each key: choosing allocates nothing per copy and leaves the kept ones in the parts' order.
struct Kept {
    Candidates* part;
    size_t index;
    Copy& copy() const { return part->copies[index]; }
    ChatLog& log() const { return part->logs[index]; }
    std::string_view key() const { return part->key(copy()); }
};

std::vector<Kept> keptCopies(std::vector<Candidates>& parts) {
    std::vector<Kept> all;
    size_t total = 0;
    for (const Candidates& part : parts) total += part.copies.size();
    all.reserve(total);
    for (Candidates& part : parts) {
        for (size_t i = 0; i < part.copies.size(); ++i) all.push_back({&part, i});
    }
    constexpr size_t kEmpty = SIZE_MAX;
    const size_t capacity = std::bit_ceil(std::max<size_t>(2 * total, 2));
    std::vector<size_t> slots(capacity, kEmpty);
    std::vector<char> lost(total, 0);
    for (size_t i = 0; i < total; ++i) {
        const Copy& copy = all[i].copy();
        for (size_t slot = copy.keyHash & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
            if (slots[slot] == kEmpty) {
                slots[slot] = i;
                break;
            }
            const Kept& held = all[slots[slot]];
            if (held.copy().keyHash != copy.keyHash || held.key() != all[i].key()) continue;
            if (betterCopy(copy, held.copy())) {
                lost[slots[slot]] = 1;
                slots[slot] = i;
            } else {
                lost[i] = 1;
            }
            break;
        }
    }
    std::vector<Kept> kept;
    kept.reserve(total);
    for (size_t i = 0; i < total; ++i) {
        if (!lost[i]) kept.push_back(all[i]);
    }
    return kept;
}

// Relative paths in code-point order, ties by folder id. Valid UTF-8 sorts by code point as it sorts by byte,
// so only a path with invalid bytes needs the slower comparison (two such paths may read alike: their bytes
// then decide, so the order never depends on the order of reading).
struct PathKey {
    std::string_view path;
    int64_t sourceId = 0;
    bool valid = true;
};

bool pathBefore(const PathKey& a, const PathKey& b) {
    if (a.valid && b.valid) {
        const int order = a.path.compare(b.path);
        if (order != 0) return order < 0;
    } else if (a.path != b.path) {
        if (codePointLess(a.path, b.path)) return true;
        if (codePointLess(b.path, a.path)) return false;
        return a.path < b.path;
    }
    return a.sourceId < b.sourceId;
}

// A reply list bigger than this is not reserved ahead from its stored count, which a damaged row could make
// absurd; it grows as it is read instead.
constexpr int64_t kMaxReservedReplies = int64_t{1} << 20;

// The loaded chats in file id order, which is the order of every table's rows: ids[i] is the file of chat
// *logs[i], whose stored reply count is replyCounts[i], whose folder is sourceIds[i] and whose stamp is stamps[i];
// read[i] says whether it is read (not held by the caller). The chats lie where the file rows' parts put them, the
// rows of parts[k] before those of parts[k + 1]; they have their paths and file row fields before any detail is
// read, so that the passes that fill them touch nothing but their own fields. They go into path order once filled.
struct Plan {
    std::vector<Candidates> parts;
    std::vector<ChatLog*> logs;
    std::vector<int64_t> ids;
    std::vector<int64_t> sourceIds;
    std::vector<int64_t> replyCounts;
    std::vector<Store::ChatStamp> stamps;
    std::vector<char> read;
    std::vector<size_t> partStarts;  // parts[k]'s kept chats are at places partStarts[k] to partStarts[k + 1]
    bool freshMemory = false;        // the load maps the readers' heaps ahead
};

// The kept copies come in file id order.
Plan plan(std::vector<Candidates> parts) {
    const std::vector<Kept> kept = keptCopies(parts);
    const size_t count = kept.size();
    Plan p;
    p.logs.resize(count);
    p.ids.resize(count);
    p.sourceIds.resize(count);
    p.replyCounts.resize(count);
    p.stamps.resize(count);
    p.read.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Copy& copy = kept[i].copy();
        p.logs[i] = &kept[i].log();
        p.logs[i]->file = std::move(copy.path);
        p.ids[i] = copy.fileId;
        p.sourceIds[i] = copy.sourceId;
        p.replyCounts[i] = copy.replyCount;
        p.stamps[i] = {copy.fileId, copy.stamp};
        p.read[i] = copy.read;
    }
    p.partStarts.assign(parts.size() + 1, 0);
    for (const Kept& k : kept) ++p.partStarts[static_cast<size_t>(k.part - parts.data()) + 1];
    for (size_t k = 0; k < parts.size(); ++k) p.partStarts[k + 1] += p.partStarts[k];
    p.parts = std::move(parts);  // the chats stay where they lie
    return p;
}

// Which chat of the plan comes k-th in path order. It reads nothing of the chats but their paths, so it runs
// beside the passes that fill their other fields.
std::vector<size_t> pathOrder(const Plan& p) {
    const size_t count = p.logs.size();
    std::vector<PathKey> keys(count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) {
        keys[i] = {p.logs[i]->file, p.sourceIds[i], Text::isValidUtf8(p.logs[i]->file)};
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pathBefore(keys[a], keys[b]); });
    return order;
}

// Some of the chats in file id order: ids[i] is the file of chat logs[i], with replyCounts[i] stored replies.
struct Slice {
    std::span<const int64_t> ids;
    std::span<ChatLog* const> logs;
    std::span<const int64_t> replyCounts;

    Slice part(size_t from, size_t to) const {
        return {ids.subspan(from, to - from), logs.subspan(from, to - from), replyCounts.subspan(from, to - from)};
    }
};

// Slices read one range query each: within a run no chat of the plan is left out, so its query steps over the
// rows of no chat that the caller holds (only over those of files that are not loaded at all).
using Runs = std::vector<Slice>;

// The chats of the plan to read, in file id order, as a Slice of them all; a run begins at each of runStarts.
// Without held chats they are one run, the whole plan.
struct ToRead {
    std::vector<int64_t> ids;
    std::vector<ChatLog*> logs;
    std::vector<int64_t> replyCounts;
    std::vector<size_t> runStarts;

    Slice all() const { return {ids, logs, replyCounts}; }
    size_t size() const { return ids.size(); }

    // The chats [from, to) of the list, cut where a run begins.
    Runs runs(size_t from, size_t to) const {
        Runs result;
        auto next = std::upper_bound(runStarts.begin(), runStarts.end(), from);
        for (size_t begin = from; begin < to;) {
            const size_t end = next != runStarts.end() && *next < to ? *next++ : to;
            result.push_back(all().part(begin, end));
            begin = end;
        }
        return result;
    }
};

ToRead toRead(const Plan& p) {
    ToRead list;
    bool previousRead = false;
    for (size_t i = 0; i < p.logs.size(); ++i) {
        const bool read = p.read[i] != 0;
        if (read) {
            if (!previousRead) list.runStarts.push_back(list.ids.size());
            list.ids.push_back(p.ids[i]);
            list.logs.push_back(p.logs[i]);
            list.replyCounts.push_back(p.replyCounts[i]);
        }
        previousRead = read;
    }
    return list;
}

// Walks the rows of one table whose file id (its first column) lies in one of the runs, in file id order, and
// hands each row of a file of a run to onRow with the run and the file's place in it; rows of other files are
// stepped over. The statement is made once for all the runs.
// sql ends in a condition on the file id between ?1 and ?2.
template <class OnRow>
void forEachDetail(sqlite3* db, std::string_view sql, const Runs& runs, OnRow onRow) {
    std::optional<Rows> rows;
    for (const Slice& slice : runs) {
        if (slice.ids.empty()) continue;
        if (rows)
            rows->reset();
        else
            rows.emplace(db, sql);
        rows->bind(1, slice.ids.front());
        rows->bind(2, slice.ids.back());
        size_t file = 0;
        while (file < slice.ids.size() && rows->step()) {
            const int64_t fileId = rows->integer(0);
            while (file < slice.ids.size() && slice.ids[file] < fileId) ++file;
            if (file < slice.ids.size() && slice.ids[file] == fileId) onRow(slice, file, *rows);
        }
    }
}

// As forEachDetail for a list whose length is not stored: one file's rows are gathered in a buffer that serves
// every file, then copied into a list of their exact number, so no list keeps the spare room of its growth.
template <class T, class MakeItem>
void readList(sqlite3* db, std::string_view sql, const Runs& runs, std::vector<T> ChatLog::*list, MakeItem makeItem) {
    std::vector<T> buffer;
    ChatLog* current = nullptr;
    const auto flush = [&] {
        if (buffer.empty()) return;
        (current->*list).assign(buffer.begin(), buffer.end());
        buffer.clear();
    };
    forEachDetail(db, sql, runs, [&](const Slice& slice, size_t file, const Rows& row) {
        if (slice.logs[file] != current) {
            flush();
            current = slice.logs[file];
        }
        buffer.push_back(makeItem(row));
    });
    flush();
}

void readReplies(sqlite3* db, const Runs& runs) {
    forEachDetail(db,
                  "SELECT fileId, msgId, t, model, input, cacheRead, cacheWrite, cacheWrite1h, output, outputLast,\n"
                  "       speed, geo, webSearches\n"
                  "FROM reply WHERE fileId BETWEEN ?1 AND ?2 ORDER BY fileId, ord",
                  runs, [&](const Slice& slice, size_t file, const Rows& row) {
                      std::vector<Reply>& replies = slice.logs[file]->replies;
                      if (replies.capacity() == 0) {
                          replies.reserve(static_cast<size_t>(
                              std::clamp<int64_t>(slice.replyCounts[file], 0, kMaxReservedReplies)));
                      }
                      Reply& r = replies.emplace_back();
                      row.optionalTextInto(1, r.id);
                      r.t = Instant{row.integer(2)};
                      row.optionalTextInto(3, r.model);
                      r.input = row.integer(4);
                      r.cacheRead = row.integer(5);
                      r.cacheWrite = row.integer(6);
                      r.cacheWrite1h = row.integer(7);
                      r.output = row.integer(8);
                      r.outputLast = row.integer(9);
                      row.optionalTextInto(10, r.speed);
                      row.optionalTextInto(11, r.geo);
                      r.webSearches = row.integer(12);
                      r.context = satSum({r.input, r.cacheRead, r.cacheWrite});
                  });
}

// Keys come in the table's order, which is the maps' own (bytewise), so each goes in at the end.
void readMap(sqlite3* db, std::string_view sql, const Runs& runs, std::map<std::string, int64_t> ChatLog::*map) {
    forEachDetail(db, sql, runs, [&](const Slice& slice, size_t file, const Rows& row) {
        auto& m = slice.logs[file]->*map;
        m.emplace_hint(m.end(), row.text(1), row.integer(2));
    });
}

void readShortLists(sqlite3* db, const Runs& runs) {
    readList(db, "SELECT fileId, t, chars FROM typedMessage WHERE fileId BETWEEN ?1 AND ?2 ORDER BY fileId, ord", runs,
             &ChatLog::typed, [](const Rows& row) {
                 return TypedMessage{row.optionalInstant(1), row.integer(2)};
             });
    readList(db, "SELECT fileId, t, source, tokens FROM image WHERE fileId BETWEEN ?1 AND ?2 ORDER BY fileId, ord",
             runs, &ChatLog::images, [](const Rows& row) {
                 const auto source = imageSourceFromRaw(row.text(2)).value_or(ImageRef::Source::other);
                 return ImageRef{row.optionalInstant(1), source, row.optionalInteger(3)};
             });
    readList(db, "SELECT fileId, t FROM compactMarker WHERE fileId BETWEEN ?1 AND ?2 ORDER BY fileId, t", runs,
             &ChatLog::compactMarkers, [](const Rows& row) { return Instant{row.integer(1)}; });
}

// Cuts the chats to read into `parts` pieces of about equal weight, weight(i) being that of the list's i-th chat,
// so that the parts of one pass run side by side. Each chat lies in one part.
template <class Weight>
std::vector<Runs> split(const ToRead& list, size_t parts, Weight weight) {
    double total = 0;
    for (size_t i = 0; i < list.size(); ++i) total += weight(i);
    std::vector<Runs> result;
    size_t from = 0;
    double seen = 0;
    for (size_t i = 0; i < list.size() && result.size() + 1 < parts; ++i) {
        seen += weight(i);
        if (seen >= total * static_cast<double>(result.size() + 1) / static_cast<double>(parts)) {
            result.push_back(list.runs(from, i + 1));
            from = i + 1;
        }
    }
    if (from < list.size()) result.push_back(list.runs(from, list.size()));
    return result;
}

using Pass = std::function<void(sqlite3*)>;

constexpr size_t kReplyPartsPerReader = 4;
constexpr size_t kMapPartsPerReader = 2;
constexpr size_t kShortListPartsPerReader = 1;

// About what the loaded chats hold (a million replies of Claude Code logs take a little over 500 MB): per file row
// for what the file rows' read fills (the chats' own fields, the copies), per stored reply for everything the passes
// after it fill. On the process's first two loads the readers' heaps are mapped ahead for that much before each of
// the two, in large blocks (warmHeap), which halves such a load's CPU time where page faults are slow. Both loads need
// memory nobody has freed yet, as the app holds its numbers until new ones replace them; later loads find the
// memory of the load before last, which the app keeps, and mapping more for them would only grow the process.
constexpr size_t kLoadedBytesPerFile = 4608;
constexpr size_t kLoadedBytesPerReply = 340;
constexpr int kLoadsOnFreshMemory = 2;

bool onFreshMemory() {
    static std::atomic<int> loads{0};
    return loads++ < kLoadsOnFreshMemory;
}

// For mapping ahead: `count` things of `bytesEach`, as at most a quarter of the machine's memory, so that a wrong
// count never maps memory the load will not fill.
size_t expectedBytes(double count, size_t bytesEach) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    const double quarter = static_cast<double>(pages) * static_cast<double>(pageSize) / 4;
    return static_cast<size_t>(std::min(count * static_cast<double>(bytesEach), quarter));
}

// What the chats of these stored reply counts will take besides their file rows' part. A damaged row's count could be
// absurd: each counts as at most the replies a list is reserved for.
size_t expectedBytes(std::span<const int64_t> replyCounts) {
    int64_t replies = 0;
    for (const int64_t count : replyCounts)
        replies = satAdd(replies, std::clamp<int64_t>(count, 0, kMaxReservedReplies));
    return expectedBytes(static_cast<double>(replies), kLoadedBytesPerReply);
}

// Runs the passes side by side, each reader on a thread of its own (the first on the calling thread): every
// thread takes the next pass that no thread has taken yet, so a thread that finishes early takes on more rather
// than waiting for the slowest; given in the order of their size, largest first, the passes end at about the
// same time. The passes touch distinct fields or distinct chats, so no two threads touch one field, and which
// connection reads which pass changes nothing: they all read one state. A failure stops the other threads before
// their next pass; the first failure is thrown once every thread has stopped. Each thread first maps its share of
// `filledBytes`, what the passes are about to allocate, in its own heap.
void runPasses(std::span<Connection* const> readers, const std::vector<Pass>& passes, size_t filledBytes = 0) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const size_t threadCount = std::min(readers.size(), passes.size());
    std::vector<std::exception_ptr> errors(threadCount);
    const auto run = [&](size_t reader) {
        sqlite3* db = readers[reader]->handle().getHandle();
        try {
            if (threadCount > 0) warmHeap(filledBytes / threadCount);
            for (size_t pass = next++; pass < passes.size() && !failed.load(); pass = next++) passes[pass](db);
        } catch (...) {
            errors[reader] = std::current_exception();
            failed = true;
        }
    };
    {
        std::vector<std::jthread> threads;
        for (size_t reader = 1; reader < threadCount; ++reader) {
            try {
                threads.emplace_back(run, reader);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: those running, the calling thread's included, take every pass
            }
        }
        if (threadCount > 0) run(0);
    }
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

// Moves the filled chats into `into` (made to their number beside the passes) in path order, order[k] being the
// plan's place of the k-th: part by part, on the readers' threads side by side, each part freeing what is left of it
// (the chats moved from, the losing copies) as soon as its chats are moved.
void gather(std::span<Connection* const> readers, Plan& p, const std::vector<size_t>& order,
            std::vector<ChatLog>& into) {
    std::vector<size_t> rank(order.size());
    for (size_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
    std::vector<Pass> passes;
    for (size_t part = 0; part < p.parts.size(); ++part) {
        passes.emplace_back([&, part](sqlite3*) {
            for (size_t i = p.partStarts[part]; i < p.partStarts[part + 1]; ++i) into[rank[i]] = std::move(*p.logs[i]);
            p.parts[part] = {};
        });
    }
    runPasses(readers, passes);
}

// The plan of the kept copy of each chat key, with the file rows' own fields of the chats that `held` does not
// accept. On several connections the file table is read in equal id ranges, several per connection since their
// rows are not equally large and the passes that fill the chats' other fields wait for the last of them.
constexpr size_t kFilePartsPerConnection = 8;

// On fresh memory the readers map ahead what the rows of the file ids' range take, a caller that holds chats aside:
// it holds most of them, whose rows take little.
Plan retainedCopies(std::span<Connection* const> readers, const Store::HeldChat& held) {
    int64_t low = 0;
    int64_t high = 0;
    {
        // Each of its own: SQLite looks up a lone MIN or MAX at one end of the table, but both in one query
        // take a scan of all the file rows.
        Rows bounds(readers[0]->handle().getHandle(), "SELECT (SELECT MIN(id) FROM file), (SELECT MAX(id) FROM file)");
        if (!bounds.step() || bounds.isNull(0)) return {};
        low = bounds.integer(0);
        high = bounds.integer(1);
    }
    const uint64_t width = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    const size_t wanted = readers.size() == 1 ? 1 : readers.size() * kFilePartsPerConnection;
    const uint64_t step = width / wanted;
    const size_t parts = step == 0 ? 1 : wanted;
    std::vector<Candidates> found(parts);
    std::vector<Pass> passes;
    for (size_t k = 0; k < parts; ++k) {
        const auto from = static_cast<int64_t>(static_cast<uint64_t>(low) + step * k);
        const int64_t to =
            k + 1 == parts ? high : static_cast<int64_t>(static_cast<uint64_t>(low) + step * (k + 1) - 1);
        passes.emplace_back([&found, &held, k, from, to](sqlite3* db) { found[k] = candidates(db, from, to, held); });
    }
    const bool freshMemory = onFreshMemory();
    size_t filledBytes = 0;
    if (freshMemory && !held) filledBytes = expectedBytes(static_cast<double>(width) + 1, kLoadedBytesPerFile);
    runPasses(readers, passes, filledBytes);
    Plan p = plan(std::move(found));
    p.freshMemory = freshMemory;
    return p;
}

std::optional<Instant> instant(const std::optional<int64_t>& micros) {
    if (!micros) return std::nullopt;
    return Instant{*micros};
}

}  // namespace

// One pass over each table in file id order rather than six queries per chat: the detail tables are keyed by
// (fileId, ord), so every pass reads its table front to back without sorting. The file rows are read first, with
// the chats' own fields, and the kept copies chosen; then the passes run side by side on their own connections,
// all of them on one committed state (Database::readTogether), each filling its own fields of the chats, or its own
// chats.
std::vector<ChatLog> Store::loadChats(int connections) {
    return loadChats(connections, nullptr).chats;
}

Store::StampedChats Store::loadChats(int connections, const HeldChat& held) {
    return m_db->readTogether(connections, [&](std::span<Connection* const> readers) {
        StampedChats loaded;
        Plan p = retainedCopies(readers, held);
        if (p.logs.empty()) return loaded;
        const ToRead list = toRead(p);
        std::vector<size_t> order;
        const auto replyWeight = [&](size_t i) {
            return static_cast<double>(std::max<int64_t>(0, list.replyCounts[i]));
        };
        const auto sameWeight = [](size_t) { return 1.0; };
        // Each table is cut into parts by file id, a few per reader, and the parts are handed out largest first:
        // the replies (most of the rows), the two maps, the short lists. The later tables are cut finer, so that
        // the last parts to be taken are short and the readers end about together. One reader reads each table
        // whole.
        const size_t n = readers.size();
        const auto parts = [&](size_t perReader) { return n == 1 ? size_t{1} : perReader * n; };
        std::vector<Pass> passes;
        // First, so that no thread waits for them: the order and the list of chats that the filled chats are
        // moved into once every pass is done.
        passes.emplace_back([&](sqlite3*) { order = pathOrder(p); });
        passes.emplace_back([&](sqlite3*) { loaded.chats.resize(p.logs.size()); });
        for (Runs& part : split(list, parts(kReplyPartsPerReader), replyWeight)) {
            passes.emplace_back([part = std::move(part)](sqlite3* db) { readReplies(db, part); });
        }
        const auto mapPasses = [&](std::string_view sql, std::map<std::string, int64_t> ChatLog::*map) {
            for (Runs& part : split(list, parts(kMapPartsPerReader), sameWeight)) {
                passes.emplace_back([part = std::move(part), sql, map](sqlite3* db) { readMap(db, sql, part, map); });
            }
        };
        mapPasses("SELECT fileId, key, value FROM composition WHERE fileId BETWEEN ?1 AND ?2 ORDER BY fileId, key",
                  &ChatLog::composition);
        mapPasses("SELECT fileId, key, value FROM formatHealth WHERE fileId BETWEEN ?1 AND ?2 ORDER BY fileId, key",
                  &ChatLog::health);
        for (Runs& part : split(list, parts(kShortListPartsPerReader), sameWeight)) {
            passes.emplace_back([part = std::move(part)](sqlite3* db) { readShortLists(db, part); });
        }
        runPasses(readers, passes, p.freshMemory ? expectedBytes(list.replyCounts) : 0);
        gather(readers, p, order, loaded.chats);
        loaded.stamps.reserve(order.size());
        for (const size_t i : order) loaded.stamps.push_back(p.stamps[i]);
        return loaded;
    });
}

// Every figure comes from an index or a kept total (the file rows' counts from file_figures, the failures from
// file_failed, the time span from fileSpan, the health from sourceHealth), so a folder of many replies answers in
// about the time one of few does.
Store::SourceStats Store::sourceStats(int64_t sourceId) {
    return m_db->read([&](Connection& c) {
        SourceStats stats;
        {
            auto q = c.query(
                "SELECT COUNT(*), SUM(present = 0), SUM(replyCount)\n"
                "FROM file INDEXED BY file_figures WHERE sourceId = ? GROUP BY isHelper",
                sourceId);
            while (q.step()) {
                stats.files += q.get<int64_t>(0);
                stats.filesGone += q.get<int64_t>(1);
                stats.replies = satSum({stats.replies, q.get<int64_t>(2)});
            }
        }
        {
            // A chat is a chat key with a reply in one of its files, as the chat list counts them: a file of a
            // summary line alone, or one that never parsed, is no chat. Grouped by the index's second column,
            // the distinct chat keys come in order and need no sorting.
            auto q = c.query(
                "SELECT isHelper, COUNT(DISTINCT chatKey)\n"
                "FROM file INDEXED BY file_figures WHERE sourceId = ? AND replyCount > 0 GROUP BY isHelper",
                sourceId);
            while (q.step()) {
                const int64_t isHelper = q.get<int64_t>(0);
                if (isHelper == 0) stats.mainChats = q.get<int64_t>(1);
                if (isHelper == 1) stats.helperChats = q.get<int64_t>(1);
            }
        }
        {
            auto q = c.query("SELECT MIN(firstT), MAX(lastT) FROM fileSpan WHERE sourceId = ?", sourceId);
            q.step();
            stats.firstReply = instant(q.get<std::optional<int64_t>>(0));
            stats.lastReply = instant(q.get<std::optional<int64_t>>(1));
        }
        {
            // A total that left the 64-bit range was kept as a real by SQLite's addition; it fails the read as
            // SQLite's SUM over the rows would.
            auto q = c.query(
                "SELECT key, value, typeof(value) = 'integer' FROM sourceHealth WHERE sourceId = ? ORDER BY key",
                sourceId);
            while (q.step()) {
                if (!q.get<bool>(2)) throw StoreError(SQLITE_ERROR, "integer overflow");
                stats.health[q.get<std::string>(0)] = q.get<int64_t>(1);
            }
        }
        {
            auto q = c.query(
                "SELECT relPath, error FROM file INDEXED BY file_failed\n"
                "WHERE sourceId = ? AND error IS NOT NULL ORDER BY relPath",
                sourceId);
            while (q.step()) stats.failures.push_back({q.get<std::string>(0), q.get<std::string>(1)});
        }
        stats.filesFailed = static_cast<int64_t>(stats.failures.size());
        {
            auto q = c.query("SELECT relPath, error FROM unreadableFolder WHERE sourceId = ? ORDER BY relPath",
                             sourceId);
            while (q.step()) stats.unreadableFolders.push_back({q.get<std::string>(0), q.get<std::string>(1)});
        }
        return stats;
    });
}

}  // namespace plovik
