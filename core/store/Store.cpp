#include "core/store/Store.h"

#include "core/store/Database.h"
#include "core/store/Migrator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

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

// What a folder's figures read without going through its reply and health rows: each file's first and last reply
// time, written by every save beside its replies and keyed by folder, so that a folder's span is one key range;
// each folder's health totals, kept by triggers on the health rows (which are only ever inserted and deleted), so
// that no save or removal, cascades included, can leave them behind, `rows` counting the rows behind a key so that
// a key no file gives any longer goes away. A file row's health rows and span go before the row itself, while its
// folder can still be found (and a reference from fileSpan to the file would cost a scan of it per file removed).
// Two indexes answer the folder's counts and its failures on their own, where the file rows would drag their
// large texts along. Both tables are filled from the rows already stored: an older database needs no new scan.
constexpr const char* kFolderFigures = R"sql(
CREATE TABLE fileSpan (
    sourceId INTEGER NOT NULL,
    fileId INTEGER NOT NULL,
    firstT INTEGER NOT NULL,
    lastT INTEGER NOT NULL,
    PRIMARY KEY (sourceId, fileId)
) WITHOUT ROWID;
INSERT INTO fileSpan (sourceId, fileId, firstT, lastT)
    SELECT file.sourceId, reply.fileId, MIN(reply.t), MAX(reply.t)
    FROM reply JOIN file ON file.id = reply.fileId GROUP BY reply.fileId;
CREATE TABLE sourceHealth (
    sourceId INTEGER NOT NULL REFERENCES source(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value INTEGER NOT NULL,
    rows INTEGER NOT NULL,
    PRIMARY KEY (sourceId, key)
) WITHOUT ROWID;
INSERT INTO sourceHealth (sourceId, key, value, rows)
    SELECT file.sourceId, formatHealth.key, SUM(formatHealth.value), COUNT(*)
    FROM formatHealth JOIN file ON file.id = formatHealth.fileId GROUP BY file.sourceId, formatHealth.key;
CREATE TRIGGER formatHealth_added AFTER INSERT ON formatHealth BEGIN
    INSERT INTO sourceHealth (sourceId, key, value, rows)
        SELECT sourceId, new.key, new.value, 1 FROM file WHERE id = new.fileId
        ON CONFLICT (sourceId, key) DO UPDATE SET value = value + excluded.value, rows = rows + 1;
END;
CREATE TRIGGER formatHealth_removed AFTER DELETE ON formatHealth BEGIN
    UPDATE sourceHealth SET value = value - old.value, rows = rows - 1
        WHERE sourceId = (SELECT sourceId FROM file WHERE id = old.fileId) AND key = old.key;
    DELETE FROM sourceHealth
        WHERE sourceId = (SELECT sourceId FROM file WHERE id = old.fileId) AND key = old.key AND rows = 0;
END;
CREATE TRIGGER file_removed BEFORE DELETE ON file BEGIN
    DELETE FROM formatHealth WHERE fileId = old.id;
    DELETE FROM fileSpan WHERE sourceId = old.sourceId AND fileId = old.id;
END;
CREATE INDEX file_figures ON file(sourceId, isHelper, chatKey, present, replyCount);
CREATE INDEX file_failed ON file(sourceId, relPath, error) WHERE error IS NOT NULL;
)sql";

// Which save of a file its stored rows come from: every insert of a file row, and every update of a column that a
// load reads, takes the next number of one counter, so no two saves of any file ever share a stamp (a file row
// removed and its id taken again by a new one included). A loaded chat whose file's stamp is unchanged would read
// exactly as before, which lets a rebuild keep the chats it holds and read only the changed ones. The detail rows
// are only ever written together with their file row, in its transaction. Marking a file present or gone, or a
// failed parse that keeps the rows, stamps nothing. Files already stored share stamp 0, below every later one. (A
// trigger's own conflict clause would give way to that of the statement that fired it: an upsert's is ABORT.)
constexpr const char* kFileStamps = R"sql(
CREATE TABLE stampCounter (stamp INTEGER NOT NULL);
INSERT INTO stampCounter (stamp) VALUES (0);
CREATE TABLE fileStamp (
    fileId INTEGER PRIMARY KEY,
    stamp INTEGER NOT NULL
);
INSERT INTO fileStamp (fileId, stamp) SELECT id, 0 FROM file;
CREATE TRIGGER file_stampAdded AFTER INSERT ON file BEGIN
    UPDATE stampCounter SET stamp = stamp + 1;
    INSERT INTO fileStamp (fileId, stamp) VALUES (new.id, (SELECT stamp FROM stampCounter))
        ON CONFLICT (fileId) DO UPDATE SET stamp = excluded.stamp;
END;
CREATE TRIGGER file_stampChanged AFTER UPDATE OF relPath, chatKey, chatId, parentId, project, isHelper, bytesRead,
        replyCount, lastParsed, firstPrompt, editedFiles, startup, costRecords, commands, limitHits ON file BEGIN
    UPDATE stampCounter SET stamp = stamp + 1;
    INSERT INTO fileStamp (fileId, stamp) VALUES (new.id, (SELECT stamp FROM stampCounter))
        ON CONFLICT (fileId) DO UPDATE SET stamp = excluded.stamp;
END;
CREATE TRIGGER file_stampRemoved AFTER DELETE ON file BEGIN
    DELETE FROM fileStamp WHERE fileId = old.id;
END;
)sql";

// The places inside a folder that its newest completed scan could not list, with the system's text for why: the
// chats under them are missing from the folder's numbers (or stand as an earlier scan read them). Each completed scan
// replaces the rows of the folders it read; a run counts them beside its failed files.
constexpr const char* kUnreadableFolders = R"sql(
ALTER TABLE run ADD COLUMN foldersFailed INTEGER NOT NULL DEFAULT 0;
CREATE TABLE unreadableFolder (
    sourceId INTEGER NOT NULL REFERENCES source(id) ON DELETE CASCADE,
    relPath TEXT NOT NULL,
    error TEXT NOT NULL,
    PRIMARY KEY (sourceId, relPath)
) WITHOUT ROWID;
)sql";

}  // namespace

Store::Store(std::unique_ptr<Database> db) : m_db(std::move(db)) {
    migrator().migrate(*m_db);
}

Store::~Store() = default;

// Migrations that add a column, or that follow a change in how logs are read, set every stored modification
// time to -1, which no file has, so the next scan parses every file again and fills the new column or replaces
// what the older reading stored.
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
    migrator.registerMigration("v9 folder figures", kFolderFigures);
    migrator.registerMigration("v10 file stamps", kFileStamps);
    migrator.registerMigration("v11 unreadable folders", kUnreadableFolders);
    // Assistant lines with impossible token counts are now bad lines: chats stored with such replies read again.
    migrator.registerMigration("v12 impossible token counts", "UPDATE file SET mtime = -1");
    // So are those whose 1-hour cache write exceeds the whole cache write: chats stored with such replies read again.
    migrator.registerMigration("v13 impossible cache split", "UPDATE file SET mtime = -1");
    return migrator;
}

std::shared_ptr<Store> Store::init(const std::filesystem::path& path, int openWaitMs) {
    std::shared_ptr<Store> store(new Store(Database::openFile(path, openWaitMs)));
    store->m_db->openingDone();
    return store;
}

Store::Failure Store::failureOf(const std::exception& error) {
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (storeError == nullptr) return Failure::other;
    const int systemError = storeError->systemError();
    switch (storeError->code() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Failure::inUse;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Failure::damaged;
        case SQLITE_READONLY:
            // The file was moved or deleted while open: not a matter of permissions.
            return storeError->code() == SQLITE_READONLY_DBMOVED ? Failure::other : Failure::readOnly;
        case SQLITE_FULL:
            return Failure::full;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            if (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG) return Failure::full;
            if (systemError == EROFS || systemError == EACCES || systemError == EPERM) return Failure::readOnly;
            return Failure::other;
        default:
            return Failure::other;
    }
}

void Store::checkIntegrity() {
    m_db->checkIntegrity();
}

std::optional<StoreError> Store::damage() const {
    return m_db->damage();
}

void Store::setDamageHandler(std::function<void()> handler) {
    m_db->setDamageHandler(std::move(handler));
}

std::shared_ptr<Store> Store::initInMemory() {
    return std::shared_ptr<Store>(new Store(Database::openInMemory()));
}

bool Store::SourceStats::operator==(const SourceStats& other) const {
    const auto samePath = [](const FileFailure& a, const FileFailure& b) { return a.path == b.path; };
    return files == other.files && filesGone == other.filesGone && filesFailed == other.filesFailed &&
           mainChats == other.mainChats && helperChats == other.helperChats && replies == other.replies &&
           firstReply == other.firstReply && lastReply == other.lastReply && health == other.health &&
           std::equal(failures.begin(), failures.end(), other.failures.begin(), other.failures.end(), samePath) &&
           std::equal(unreadableFolders.begin(), unreadableFolders.end(), other.unreadableFolders.begin(),
                      other.unreadableFolders.end(), samePath);
}

}  // namespace plovik
