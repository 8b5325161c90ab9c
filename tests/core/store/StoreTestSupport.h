/*
 * Builds fixtures for the store tests: sampleChat fills a ChatLog with a chosen number of replies
 * plus fixed side data, asLoaded turns it into what loadChats is expected to return, and
 * canonicalDump renders the whole database as sorted, comparable text. Tests compare loadChats
 * against asLoaded(sampleChat(...)), so these helpers must change together with what the store
 * keeps.
 */
#pragma once

#include "core/logs/ChatLog.h"
#include "core/store/Database.h"
#include "core/store/Store.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace plovik::test {

namespace fs = std::filesystem;

// A chat with every kind of field filled, some optional ones absent, and compaction markers out of order.
inline ChatLog sampleChat(const std::string& relPath, int replies = 3) {
    // Identity fields come from the path, just as a failure row derives them.
    const ChatIdentity identity(relPath);
    ChatLog log;
    log.file = relPath;
    log.id = identity.id;
    log.parent = identity.parent;
    log.project = identity.project;
    log.isHelper = identity.isHelper;
    for (int i = 0; i < replies; ++i) {
        Reply r;
        // Reply 1 has no id and reply 2 no model; only the first gets speed and geo, and only
        // later ones get a gap, so absent optionals are covered.
        if (i != 1) r.id = "msg_" + std::to_string(i);
        r.t = Instant{1'700'000'000'000'000 + i * 90'000'000LL};
        if (i != 2) r.model = "claude-opus-4-6";
        r.input = 10 + i;
        r.cacheRead = 1000 * i;
        r.cacheWrite = 300;
        r.cacheWrite1h = 100;
        r.output = 50;
        r.outputLast = 70 + i;
        // Matches the sum asLoaded recomputes, so the round trip compares equal.
        r.context = r.input + r.cacheRead + r.cacheWrite;
        if (i > 0) r.gap = 1.5;
        if (i == 0) r.speed = "fast";
        if (i == 0) r.geo = "us";
        r.webSearches = i;
        log.replies.push_back(r);
    }
    // The data from here down is the same whatever the reply count, so per-file sums such as ten
    // lines of health scale with the number of files.
    log.typed = {{Instant{1'700'000'000'000'000}, 42}, {std::nullopt, 7}};
    log.images = {{Instant{5}, ImageRef::Source::typed, 1600}, {std::nullopt, ImageRef::Source::tool, std::nullopt},
                  {Instant{6}, ImageRef::Source::other, 3}};
    log.composition = {{"ai_text", 120}, {"tool:Bash", 900}};
    log.health = {{"lines", 10}, {"bad_lines", 1}, {"type:assistant", 6}, {"type:user", 3}};
    // Out of time order on purpose; asLoaded sorts them.
    log.compactMarkers = {Instant{900}, Instant{100}, Instant{500}};
    log.bytesRead = 4096;
    log.firstPrompt = "Fix the build";
    log.editedFiles = {"a.txt", "b/c.md"};
    log.startup.parts = {{StartupLoad::Kind::systemPrompt, "", 4001}, {StartupLoad::Kind::mcpTools, "github", 3}};
    log.costRecords = {{1700, 1'700'000'000'000'000, {{"opus", 1.25}}, {{"opus", 2}}}, {1700, std::nullopt, {}, {}}};
    log.commands = {{"git", {300, 2, 1}}};
    log.limitHits = {{Instant{77}, LimitHit::Kind::fiveHour, Instant{99}}, {Instant{78}, LimitHit::Kind::other, {}}};
    return log;
}

// The chat as the store gives it back: what the store does not keep is reset, markers come back by time.
inline ChatLog asLoaded(ChatLog log) {
    // The store does not keep gap, compaction or resave, and gives back a ttlMinutes of 60, so
    // these are reset to match.
    for (Reply& r : log.replies) {
        r.context = r.input + r.cacheRead + r.cacheWrite;
        r.gap.reset();
        r.compaction = false;
        r.ttlMinutes = 60;
        r.resave.reset();
    }
    std::stable_sort(log.compactMarkers.begin(), log.compactMarkers.end());
    return log;
}

// Every table as sorted lines of text, file rows keyed by (folder path, relative path) instead of row ids,
// without the wall-clock times.
inline std::vector<std::string> canonicalDump(Database& db) {
    // Row ids and wall-clock columns differ between otherwise equal databases, so they are dropped
    // from every line.
    static const std::set<std::string> kLeftOut = {"id",       "sourceId", "fileId",   "firstSeen", "lastParsed",
                                                   "added",    "lastScan", "started",  "finished",  "stamp"};
    return db.read([](Connection& c) {
        std::vector<std::string> tables;
        {
            auto q = c.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
            while (q.step()) tables.push_back(q.get<std::string>(0));
        }
        std::vector<std::string> lines;
        for (const std::string& table : tables) {
            // Each line starts with its table name, so sorting keeps a table's rows together.
            std::string select = "'" + table + "'";
            bool hasFileId = false;
            bool hasSourceId = false;
            auto info = c.query("SELECT name FROM pragma_table_info(?)", table);
            while (info.step()) {
                const std::string column = info.get<std::string>(0);
                hasFileId = hasFileId || column == "fileId";
                hasSourceId = hasSourceId || column == "sourceId";
                // quote() writes the SQL literal form, so NULL and an empty string give different
                // text.
                if (kLeftOut.count(column) == 0) select += " || '|' || quote(t.\"" + column + "\")";
            }
            // The row id is replaced by folder path plus relative path, which stays the same
            // across databases.
            if (hasFileId) {
                select += " || '|' || (SELECT s.path || '/' || f.relPath FROM file f JOIN source s ON s.id = f.sourceId"
                          " WHERE f.id = t.fileId)";
            }
            if (hasSourceId) select += " || '|' || (SELECT s.path FROM source s WHERE s.id = t.sourceId)";
            auto rows = c.query("SELECT " + select + " FROM \"" + table + "\" t");
            while (rows.step()) lines.push_back(rows.get<std::string>(0));
        }
        // Sorting removes any dependence on row order.
        std::sort(lines.begin(), lines.end());
        return lines;
    });
}

}  // namespace plovik::test
