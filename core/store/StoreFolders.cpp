/*
 * Keeps the chat-log folders and the scan runs in the source and run tables, each public method
 * being one read or one write transaction on the database. fetchSources and runFromRow turn rows
 * into Source and Run values, reading REAL seconds columns as Instants. A scan begins with
 * beginRun, whose returned id finishRun later fills with the report's counts; finishRun also
 * stamps each scanned folder's lastScan and replaces its unreadable-folder rows. addSource both
 * inserts and updates, and returns the folder's row as read back inside the same transaction.
 */
#include "core/store/Database.h"
#include "core/store/Store.h"

#include <fmt/format.h>

#include <algorithm>

namespace plovik {

namespace {

// Wall-clock columns hold seconds since 1970 (REAL).
std::optional<Instant> wallClock(const std::optional<double>& seconds) {
    // A NULL column, such as a run not yet finished or a folder never scanned, gives no instant.
    if (!seconds) return std::nullopt;
    return Instant::fromSeconds(*seconds);
}

std::vector<Store::Source> fetchSources(Connection& connection) {
    std::vector<Store::Source> sources;
    auto query = connection.query("SELECT * FROM source ORDER BY id");
    while (query.step()) {
        sources.push_back({
            .id = query.get<int64_t>("id"),
            .path = query.get<std::string>("path"),
            .bookmark = query.get<std::optional<Blob>>("bookmark"),
            .enabled = query.get<bool>("enabled"),
            .main = query.get<bool>("main"),
            .added = Instant::fromSeconds(query.get<double>("added")),
            .lastScan = wallClock(query.get<std::optional<double>>("lastScan")),
        });
    }
    return sources;
}

Store::Run runFromRow(const Query& row) {
    return {
        .id = row.get<int64_t>("id"),
        .started = Instant::fromSeconds(row.get<double>("started")),
        .finished = wallClock(row.get<std::optional<double>>("finished")),
        .filesSeen = row.get<int64_t>("filesSeen"),
        .filesParsed = row.get<int64_t>("filesParsed"),
        .filesUnchanged = row.get<int64_t>("filesUnchanged"),
        .filesGone = row.get<int64_t>("filesGone"),
        .filesFailed = row.get<int64_t>("filesFailed"),
        .foldersFailed = row.get<int64_t>("foldersFailed"),
        .note = row.get<std::optional<std::string>>("note"),
    };
}

}  // namespace

std::vector<Store::Source> Store::sources() {
    return m_db->read(fetchSources);
}

// A path already stored inserts nothing; it only takes the new bookmark when one is given, so
// passing none never clears a stored bookmark.
Store::Source Store::addSource(const std::string& path, const std::optional<Blob>& bookmark, bool main) {
    return m_db->write([&](Connection& c) {
        const auto id = c.fetchValue<int64_t>("SELECT id FROM source WHERE path = ?", path);
        if (!id) {
            c.execute("INSERT INTO source (path, bookmark, enabled, added) VALUES (?, ?, 1, ?)", path, bookmark,
                      Instant::now().seconds());
        } else if (bookmark) {
            c.execute("UPDATE source SET bookmark = ? WHERE id = ?", *bookmark, *id);
        }
        // `main = (path = ?)` sets main on the rows of this path and clears it on every other row
        // in one statement; the main folder is then also enabled.
        if (main) {
            c.execute("UPDATE source SET main = (path = ?)", path);
            c.execute("UPDATE source SET enabled = 1 WHERE path = ?", path);
        }
        // The row is read back so that the returned Source carries the id and column values the
        // database gave it.
        for (Source& source : fetchSources(c)) {
            if (source.path == path) return source;
        }
        // The row was found or inserted above inside this transaction.
        throw StoreError(0, "the added folder is missing");
    });
}

void Store::setEnabled(bool enabled, int64_t sourceId) {
    m_db->write([&](Connection& c) { c.execute("UPDATE source SET enabled = ? WHERE id = ?", enabled, sourceId); });
}

void Store::setBookmark(const Blob& bookmark, int64_t sourceId) {
    m_db->write([&](Connection& c) { c.execute("UPDATE source SET bookmark = ? WHERE id = ?", bookmark, sourceId); });
}

void Store::removeSource(int64_t sourceId) {
    m_db->write([&](Connection& c) { c.execute("DELETE FROM source WHERE id = ?", sourceId); });
}

// The run's finished column stays NULL until finishRun, so lastRun may return a run that is still
// going.
int64_t Store::beginRun(Instant started) {
    return m_db->write([&](Connection& c) {
        c.execute("INSERT INTO run (started) VALUES (?)", started.seconds());
        return c.lastInsertRowId();
    });
}

void Store::finishRun(int64_t runId, const ScanReport& report, const std::vector<int64_t>& sourceIds,
                      Instant finishedAt) {
    const double finished = finishedAt.seconds();
    std::optional<std::string> note;
    // For example, two unreachable entries x and y give the note "unreachable: x,y"; with none,
    // the note is stored as NULL.
    if (!report.unreachableSources.empty()) {
        note = fmt::format("unreachable: {}", fmt::join(report.unreachableSources, ","));
    }
    m_db->write([&](Connection& c) {
        // filesFailed and foldersFailed are the lengths of the report's failure lists, not
        // counters kept by the report.
        c.execute(
            "UPDATE run SET finished = ?, filesSeen = ?, filesParsed = ?, filesUnchanged = ?, filesGone = ?,\n"
            "    filesFailed = ?, foldersFailed = ?, note = ? WHERE id = ?",
            finished, report.filesSeen, report.filesParsed, report.filesUnchanged, report.filesGone,
            static_cast<int64_t>(report.failures.size()), static_cast<int64_t>(report.unreadableFolders.size()), note,
            runId);
        // Only the folders listed in sourceIds get the new lastScan and lose their old unreadable
        // places; every other folder keeps both.
        for (int64_t id : sourceIds) {
            c.execute("UPDATE source SET lastScan = ? WHERE id = ?", finished, id);
            // What this scan could not list replaces what the one before could not.
            c.execute("DELETE FROM unreadableFolder WHERE sourceId = ?", id);
        }
        for (const FolderFailure& place : report.unreadableFolders) {
            // A place in a folder outside sourceIds is skipped, so it cannot add to rows that were
            // not cleared above; a repeated place keeps its last error.
            if (std::find(sourceIds.begin(), sourceIds.end(), place.sourceId) == sourceIds.end()) continue;
            c.execute("INSERT OR REPLACE INTO unreadableFolder (sourceId, relPath, error) VALUES (?, ?, ?)",
                      place.sourceId, place.path, place.error);
        }
    });
}

// The newest run by id is the one begun last, whether or not it has finished.
std::optional<Store::Run> Store::lastRun() {
    return m_db->read([](Connection& c) -> std::optional<Run> {
        auto query = c.query("SELECT * FROM run ORDER BY id DESC LIMIT 1");
        if (!query.step()) return std::nullopt;
        return runFromRow(query);
    });
}

}  // namespace plovik
