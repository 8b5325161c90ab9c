#include "core/store/Store.h"

#include "core/store/Database.h"
#include "core/store/Migrator.h"

#include <sqlite3.h>

#include <algorithm>

namespace plovik {

namespace {

// The first version of the schema. Child tables keyed by (fileId, ord) or (fileId, key) carry no row id,
// so one file's rows lie together; columns are given in the order the detail inserts fill them.
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE source (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL UNIQUE,
    bookmark BLOB,
    enabled INTEGER NOT NULL DEFAULT 1,
    added REAL NOT NULL,
    lastScan REAL
);
CREATE TABLE file (
    id INTEGER PRIMARY KEY,
    sourceId INTEGER NOT NULL REFERENCES source(id) ON DELETE CASCADE,
    relPath TEXT NOT NULL,
    chatKey TEXT NOT NULL,
    chatId TEXT NOT NULL,
    parentId TEXT,
    project TEXT NOT NULL,
    isHelper INTEGER NOT NULL,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    bytesRead INTEGER NOT NULL,
    replyCount INTEGER NOT NULL,
    present INTEGER NOT NULL DEFAULT 1,
    firstSeen REAL NOT NULL,
    lastParsed REAL,
    error TEXT,
    UNIQUE (sourceId, relPath)
);
CREATE INDEX file_chatKey ON file(chatKey);
CREATE TABLE reply (
    fileId INTEGER NOT NULL REFERENCES file(id) ON DELETE CASCADE,
    ord INTEGER NOT NULL,
    msgId TEXT,
    t INTEGER NOT NULL,
    model TEXT,
    input INTEGER NOT NULL,
    cacheRead INTEGER NOT NULL,
    cacheWrite INTEGER NOT NULL,
    cacheWrite1h INTEGER NOT NULL,
    output INTEGER NOT NULL,
    outputLast INTEGER NOT NULL,
    speed TEXT,
    geo TEXT,
    webSearches INTEGER NOT NULL,
    PRIMARY KEY (fileId, ord)
) WITHOUT ROWID;
CREATE TABLE typedMessage (
    fileId INTEGER NOT NULL REFERENCES file(id) ON DELETE CASCADE,
    ord INTEGER NOT NULL,
    t INTEGER,
    chars INTEGER NOT NULL,
    PRIMARY KEY (fileId, ord)
) WITHOUT ROWID;
CREATE TABLE image (
    fileId INTEGER NOT NULL REFERENCES file(id) ON DELETE CASCADE,
    ord INTEGER NOT NULL,
    t INTEGER,
    source TEXT NOT NULL,
    tokens INTEGER,
    PRIMARY KEY (fileId, ord)
) WITHOUT ROWID;
CREATE TABLE compactMarker (
    fileId INTEGER NOT NULL REFERENCES file(id) ON DELETE CASCADE,
    t INTEGER NOT NULL
);
CREATE INDEX compactMarker_file ON compactMarker(fileId);
CREATE TABLE composition (
    fileId INTEGER NOT NULL REFERENCES file(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value INTEGER NOT NULL,
    PRIMARY KEY (fileId, key)
) WITHOUT ROWID;
CREATE TABLE formatHealth (
    fileId INTEGER NOT NULL REFERENCES file(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value INTEGER NOT NULL,
    PRIMARY KEY (fileId, key)
) WITHOUT ROWID;
CREATE TABLE run (
    id INTEGER PRIMARY KEY,
    started REAL NOT NULL,
    finished REAL,
    filesSeen INTEGER NOT NULL DEFAULT 0,
    filesParsed INTEGER NOT NULL DEFAULT 0,
    filesUnchanged INTEGER NOT NULL DEFAULT 0,
    filesGone INTEGER NOT NULL DEFAULT 0,
    filesFailed INTEGER NOT NULL DEFAULT 0,
    note TEXT
);
)sql";

}  // namespace

Store::Store(std::unique_ptr<Database> db) : m_db(std::move(db)) {
    migrator().migrate(*m_db);
}

Store::~Store() = default;

// Migrations that add a column set every stored modification time to -1, which no file has, so the next scan
// parses every file again and fills the new column.
Migrator Store::migrator() {
    Migrator migrator;
    migrator.registerMigration("v1", kSchemaV1);
    migrator.registerMigration(
        "v2 main source",
        "ALTER TABLE source ADD COLUMN main INTEGER NOT NULL DEFAULT 0;\n"
        "UPDATE source SET main = 1 WHERE id = (SELECT id FROM source WHERE path LIKE '%/.claude/projects' "
        "ORDER BY id LIMIT 1);");
    migrator.registerMigration("v3 chat names",
                               "ALTER TABLE file ADD COLUMN firstPrompt TEXT;\n"
                               "ALTER TABLE file ADD COLUMN editedFiles TEXT;\n"
                               "UPDATE file SET mtime = -1;");
    migrator.registerMigration("v4 startup load",
                               "ALTER TABLE file ADD COLUMN startup TEXT;\nUPDATE file SET mtime = -1;");
    migrator.registerMigration("v5 cost records",
                               "ALTER TABLE file ADD COLUMN costRecords TEXT;\nUPDATE file SET mtime = -1;");
    migrator.registerMigration("v6 command output",
                               "ALTER TABLE file ADD COLUMN commands TEXT;\nUPDATE file SET mtime = -1;");
    migrator.registerMigration("v7 limit hits",
                               "ALTER TABLE file ADD COLUMN limitHits TEXT;\nUPDATE file SET mtime = -1;");
    migrator.registerMigration("v8 limit reset text", "UPDATE file SET mtime = -1");
    return migrator;
}

std::shared_ptr<Store> Store::init(const std::filesystem::path& path, int openWaitMs) {
    std::shared_ptr<Store> store(new Store(Database::openFile(path, openWaitMs)));
    store->m_db->openingDone();
    return store;
}

Store::OpenFailure Store::openFailure(const std::exception& error) {
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (storeError == nullptr) return OpenFailure::other;
    switch (storeError->code() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return OpenFailure::inUse;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return OpenFailure::damaged;
        default:
            return OpenFailure::other;
    }
}

std::shared_ptr<Store> Store::initInMemory() {
    return std::shared_ptr<Store>(new Store(Database::openInMemory()));
}

bool Store::SourceStats::operator==(const SourceStats& other) const {
    const auto samePath = [](const FileFailure& a, const FileFailure& b) { return a.path == b.path; };
    return files == other.files && filesGone == other.filesGone && filesFailed == other.filesFailed &&
           mainChats == other.mainChats && helperChats == other.helperChats && replies == other.replies &&
           firstReply == other.firstReply && lastReply == other.lastReply && health == other.health &&
           std::equal(failures.begin(), failures.end(), other.failures.begin(), other.failures.end(), samePath);
}

}  // namespace plovik
