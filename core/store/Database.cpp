#include "core/store/Database.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

namespace plovik {

namespace {

// SQLite's allocation statistics take a process-wide mutex on every allocation; nothing here reads them. The
// setting only takes before SQLite's first use in the process and is otherwise refused, which is harmless.
void configureSqliteOnce() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

std::unique_ptr<Connection> openConnection(const std::string& path, int flags, int busyTimeoutMs) {
    configureSqliteOnce();
    auto connection = std::make_unique<Connection>(path, flags, busyTimeoutMs);
    // Cascading deletes of folders and files rely on this on every connection.
    connection->exec("PRAGMA foreign_keys = ON");
    return connection;
}

// Runs step again while SQLite answers busy without having waited (it does so where waiting could deadlock, and
// for the switch of a journal mode), until the timeout has passed; then the busy error stands.
template <class Step>
auto retryWhileBusy(int timeoutMs, Step&& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
        try {
            return step();
        } catch (const SQLite::Exception& e) {
            if ((e.getErrorCode() & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(pause);
    }
}

bool isDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// An input or output failure on the way into the files (not a read).
bool isWriteFailure(int code) {
    return code == SQLITE_IOERR || code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC ||
           code == SQLITE_IOERR_TRUNCATE || code == SQLITE_IOERR_SHMSIZE;
}

// Nothing is stored in the file or its log yet: there is nothing to check, and nothing damaged to keep.
bool holdsNothing(const std::filesystem::path& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory) return false;
    } else if (size > 0) {
        return false;
    }
    const uintmax_t log = std::filesystem::file_size(path.string() + "-wal", error);
    return error || log == 0;
}

// SQLite's quick check of every page of the file: nothing when it finds the file sound, else SQLite's text for
// the damage. Throws SQLite::Exception as any read does, damage it meets on the way included.
std::optional<std::string> quickCheck(Connection& connection) {
    // One line is enough to know; the check stops there.
    const std::optional<std::string> first = connection.fetchValue<std::string>("PRAGMA quick_check(1)");
    if (first == "ok") return std::nullopt;
    return std::string(sqlite3_errstr(SQLITE_CORRUPT));
}

// Why a database file that SQLite could not open (without a connection to ask) cannot be written, as the system's
// error number, when that is the reason: a read-only file system, or a file or folder that this user may not write.
int unwritable(const std::filesystem::path& path) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    const std::filesystem::path place = exists ? path : path.parent_path();
    // A file that cannot even be read, or a folder that cannot be entered: not a matter of writing.
    if (::access(place.c_str(), exists ? R_OK : X_OK) != 0) return 0;
    if (::access(place.c_str(), W_OK) == 0) return 0;
    const int reason = errno;
    return reason == EROFS || reason == EACCES || reason == EPERM ? reason : 0;
}

// Whether a write to the database's files that failed without the system's reason (SQLite keeps none for a failed
// write to the log) met a lack of room: the file system has next to nothing left for this user, or the file or its
// log has reached the process's file-size limit. The system's error number it stands for, or 0.
int noRoomReason(const std::filesystem::path& path) {
    constexpr uintmax_t kNextToNothing = 1 << 20;  // less than a few pages' writes need
    struct statvfs space {};
    if (::statvfs(path.parent_path().c_str(), &space) == 0) {
        const uintmax_t blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;  // root may use the reserve
        if (blocks * space.f_frsize < kNextToNothing) return ENOSPC;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        constexpr uintmax_t kLargestWrite = 65536 + 24;  // a log frame of the largest page
        for (const char* suffix : {"", "-wal"}) {
            std::error_code error;
            const uintmax_t size = std::filesystem::file_size(path.string() + suffix, error);
            if (!error && size + kLargestWrite > limit.rlim_cur) return EFBIG;
        }
    }
    return 0;
}

}  // namespace

// Copies the write-ahead log back into the database file on a thread of its own, with a connection of its own,
// so that the writer's commits neither copy pages nor wait for the file system's flushes. It replaces SQLite's
// automatic checkpoint on the writer. A passive checkpoint never blocks the writer; when the log still grows
// past a hard limit (the copying cannot keep up), the writer checkpoints itself.
class Database::Checkpointer {
public:
    static constexpr int kBackgroundPages = 1000;  // SQLite's own automatic threshold
    static constexpr int kInlinePages = 16000;

    Checkpointer(const std::string& path, const std::atomic<bool>& damaged)
        : m_connection(openConnection(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, kWriterBusyTimeoutMs)),
          m_damaged(damaged),
          m_thread() {
        // A connection that has not read the database yet does not know that it is in WAL mode and would not
        // checkpoint. The read waits, like every connection's, while another opening holds the file.
        retryWhileBusy(kWriterBusyTimeoutMs, [&] { m_connection->exec("SELECT COUNT(*) FROM sqlite_master"); });
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }

    // The writer's commit hook, called on the writer's thread: pages is the size of the log after the commit.
    // A checkpoint is asked for each time the log has grown by the threshold since the last request.
    static int afterCommit(void* self, sqlite3* writer, const char* /*schema*/, int pages) {
        auto* checkpointer = static_cast<Checkpointer*>(self);
        if (pages < checkpointer->m_requestedAt) checkpointer->m_requestedAt = 0;  // the log started over
        if (pages >= kInlinePages) {
            sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= checkpointer->m_requestedAt + kBackgroundPages) {
            checkpointer->m_requestedAt = pages;
            checkpointer->request();
        }
        return SQLITE_OK;
    }

    // Closing leaves the log as it is rather than copying it back into the database file.
    void keepLogOnClose() {
        sqlite3_db_config(m_connection->handle().getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

private:
    void request() {
        {
            std::lock_guard lock(m_mutex);
            m_requested = true;
        }
        m_wake.notify_one();
    }

    void run(std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        while (m_wake.wait(lock, stop, [this] { return m_requested; })) {
            m_requested = false;
            lock.unlock();
            // Nothing is copied into a damaged file.
            if (!m_damaged.load()) {
                sqlite3_wal_checkpoint_v2(m_connection->handle().getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                          nullptr, nullptr);
            }
            lock.lock();
        }
    }

    std::unique_ptr<Connection> m_connection;
    const std::atomic<bool>& m_damaged;
    int m_requestedAt = 0;  // the log's size at the last request; the writer's thread only
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_requested = false;
    std::jthread m_thread;  // last: stopped and joined before the connection closes
};

StoreError Database::toStoreError(const SQLite::Exception& e, Connection* connection) {
    int systemError = 0;
    const int primary = e.getErrorCode() & 0xff;
    if (connection != nullptr && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL)) {
        systemError = sqlite3_system_errno(connection->handle().getHandle());
    }
    return StoreError(e.getExtendedErrorCode(), e.what(), systemError);
}

StoreError Database::failure(const SQLite::Exception& e, Connection* connection) {
    StoreError error = toStoreError(e, connection);
    if (isDamage(error.code())) noteDamage(error.code(), error.what());
    if (isWriteFailure(error.code()) && error.systemError() == 0 && m_pooled) {
        error = StoreError(error.code(), error.what(), noRoomReason(m_path));
    }
    return error;
}

std::unique_ptr<Database> Database::openFile(const std::filesystem::path& path, int openWaitMs) {
    const bool fresh = holdsNothing(path);
    std::unique_ptr<Connection> writer;
    try {
        writer = openConnection(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                                openWaitMs);
        // SQLite opens a file it may not write read-only rather than failing; its writes would fail one by one.
        if (sqlite3_db_readonly(writer->handle().getHandle(), "main") == 1) {
            throw StoreError(SQLITE_READONLY, sqlite3_errstr(SQLITE_READONLY));
        }
        // The journal mode is the database's; the pragma answers with the mode in force afterwards. Switching needs
        // the file to itself and answers busy at once while another connection opens or migrates it. Switching
        // writes to the file, which must be found sound first unless it is new.
        const auto current =
            retryWhileBusy(openWaitMs, [&] { return writer->fetchValue<std::string>("PRAGMA journal_mode"); });
        if (current != "wal" && !fresh) {
            if (const std::optional<std::string> damage = quickCheck(*writer))
                throw StoreError(SQLITE_CORRUPT, *damage);
        }
        const auto mode =
            retryWhileBusy(openWaitMs, [&] { return writer->fetchValue<std::string>("PRAGMA journal_mode = WAL"); });
        if (!mode || *mode != "wal") {
            throw StoreError(SQLITE_ERROR, "cannot switch the database to write-ahead logging");
        }
        writer->exec("PRAGMA synchronous = NORMAL");
        // Savepoints keep their undo pages in a sub-journal, a temporary file past 64 KiB: the scanner's batched
        // saves (a savepoint per file) would write it at every step. Kept in memory, it costs a copy per page.
        writer->exec("PRAGMA temp_store = MEMORY");
        std::unique_ptr<Database> db(new Database(path, std::move(writer), true));
        if (fresh) {
            db->m_integrity = Integrity::sound;
            db->m_sound = true;
        }
        db->m_checkpointer = std::make_unique<Checkpointer>(path.string(), db->m_damaged);
        sqlite3_wal_hook(db->m_writer->handle().getHandle(), &Checkpointer::afterCommit, db->m_checkpointer.get());
        return db;
    } catch (const SQLite::Exception& e) {
        StoreError error = toStoreError(e, writer.get());
        // Without a connection, the system's reason is looked for where SQLite could not open or create the file.
        if (!writer && (error.code() & 0xff) == SQLITE_CANTOPEN) {
            error = StoreError(error.code(), error.what(), unwritable(path));
        } else if (isWriteFailure(error.code()) && error.systemError() == 0) {
            error = StoreError(error.code(), error.what(), noRoomReason(path));
        }
        throw error;
    }
}

void Database::openingDone() {
    std::lock_guard lock(m_writerMutex);
    m_writer->handle().setBusyTimeout(kWriterBusyTimeoutMs);
}

std::unique_ptr<Database> Database::openInMemory() {
    try {
        auto writer =
            openConnection(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, 0);
        std::unique_ptr<Database> db(new Database({}, std::move(writer), false));
        db->m_integrity = Integrity::sound;
        db->m_sound = true;
        return db;
    } catch (const SQLite::Exception& e) {
        throw toStoreError(e, nullptr);
    }
}

Database::Database(std::filesystem::path path, std::unique_ptr<Connection> writer, bool pooled)
    : m_path(std::move(path)), m_pooled(pooled), m_writer(std::move(writer)) {}

Database::~Database() {
    // The writer last: closing the last connection copies the whole log back and removes it. A damaged file is
    // left as it is, with its log: unless the log holds nothing, when closing writes nothing to the file and takes
    // away the log and index made while it was open.
    if (m_checkpointer) sqlite3_wal_hook(m_writer->handle().getHandle(), nullptr, nullptr);
    std::error_code error;
    const uintmax_t log = m_damaged.load() ? std::filesystem::file_size(m_path.string() + "-wal", error) : 0;
    if (!error && log > 0) {
        sqlite3_db_config(m_writer->handle().getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (m_checkpointer) m_checkpointer->keepLogOnClose();
    }
    m_checkpointer.reset();
    m_idleReaders.clear();
    m_writer.reset();
}

Database::Lease::~Lease() {
    if (reader) owner->returnReader(std::move(reader));
}

Database::Lease Database::leaseReader(bool wait) {
    Lease lease;
    lease.owner = this;
    if (!m_pooled) {
        lease.writerLock = std::unique_lock(m_writerMutex);
        lease.connection = m_writer.get();
        return lease;
    }
    std::unique_lock lock(m_readersMutex);
    const auto free = [this] { return !m_idleReaders.empty() || m_openReaders < kMaxReaders; };
    if (!wait && !free()) return lease;
    m_readerFree.wait(lock, free);
    if (!m_idleReaders.empty()) {
        lease.reader = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
    } else {
        ++m_openReaders;
        lock.unlock();
        try {
            lease.reader =
                openConnection(m_path.string(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, kReaderBusyTimeoutMs);
        } catch (const SQLite::Exception& e) {
            lock.lock();
            --m_openReaders;
            m_readerFree.notify_one();
            throw failure(e);
        }
    }
    lease.connection = lease.reader.get();
    return lease;
}

Database::Together::~Together() {
    for (Connection* connection : connections) rollback(*connection);
}

Database::Together Database::beginTogether(int connections) {
    Together together;
    const int wanted = std::clamp(connections, 1, kMaxReaders);
    together.leases.reserve(static_cast<size_t>(wanted));
    together.leases.push_back(leaseReader());
    while (m_pooled && together.leases.size() < static_cast<size_t>(wanted)) {
        Lease lease = leaseReader(false);
        if (lease.connection == nullptr) break;
        together.leases.push_back(std::move(lease));
    }
    std::vector<Connection*> readers;
    for (const Lease& lease : together.leases) readers.push_back(lease.connection);
    try {
        if (readers.size() > 1) {
            std::lock_guard lock(m_writerMutex);
            readers.resize(startSnapshotsLocked(readers));
        }
        together.connections = readers;  // rolled back from here on, also when the BEGIN below fails
        if (readers.size() == 1) readers[0]->execute("BEGIN");  // one connection is consistent on its own
    } catch (const SQLite::Exception& e) {
        throw failure(e);
    }
    while (together.leases.size() > together.connections.size()) together.leases.pop_back();
    return together;
}

// Starts a read transaction with its snapshot on each reader while the writer holds the write lock, and returns
// how many did: all of them, or none when another process kept the lock past a short wait (one connection then
// reads alone). The caller holds the writer's mutex.
size_t Database::startSnapshotsLocked(std::span<Connection* const> readers) {
    SQLite::Database& writer = m_writer->handle();
    writer.setBusyTimeout(kTogetherLockWaitMs);
    try {
        writer.exec("BEGIN IMMEDIATE");
    } catch (const SQLite::Exception& e) {
        writer.setBusyTimeout(kWriterBusyTimeoutMs);
        if ((e.getErrorCode() & 0xff) == SQLITE_BUSY) return 1;
        throw;
    }
    writer.setBusyTimeout(kWriterBusyTimeoutMs);
    size_t started = 0;
    try {
        for (Connection* reader : readers) {
            reader->execute("BEGIN");
            ++started;
            // BEGIN takes no snapshot yet: the first read does.
            reader->fetchValue<int64_t>("SELECT COUNT(*) FROM sqlite_master");
            if (m_betweenReaderStarts && started < readers.size()) m_betweenReaderStarts();
        }
    } catch (...) {
        for (size_t i = 0; i < started; ++i) rollback(*readers[i]);
        rollback(*m_writer);
        throw;
    }
    rollback(*m_writer);  // lets other connections and processes commit again
    return readers.size();
}

void Database::returnReader(std::unique_ptr<Connection> reader) {
    {
        std::lock_guard lock(m_readersMutex);
        m_idleReaders.push_back(std::move(reader));
    }
    m_readerFree.notify_one();
}

void Database::setDamageHandler(std::function<void()> handler) {
    std::lock_guard lock(m_integrityMutex);
    m_onDamage = std::move(handler);
}

void Database::noteDamage(int code, const std::string& message) {
    std::function<void()> handler;
    {
        std::lock_guard lock(m_integrityMutex);
        if (m_integrity == Integrity::damaged) return;
        m_integrity = Integrity::damaged;
        m_damageCode = code;
        m_damage = message;
        m_damaged = true;
        handler = m_onDamage;
    }
    m_integrityKnown.notify_all();
    if (handler) handler();
}

StoreError Database::damageError() {
    std::lock_guard lock(m_integrityMutex);
    return StoreError(m_damageCode, m_damage);
}

std::optional<StoreError> Database::damage() {
    if (!m_damaged.load()) return std::nullopt;
    return damageError();
}

void Database::checkIntegrity() {
    {
        std::unique_lock lock(m_integrityMutex);
        m_integrityKnown.wait(lock, [this] { return m_integrity != Integrity::checking; });
        if (m_integrity == Integrity::sound) return;
        if (m_integrity == Integrity::damaged) throw StoreError(m_damageCode, m_damage);
        m_integrity = Integrity::checking;
    }
    // Whatever ends the check without an answer leaves it to be run again.
    const auto unanswered = [this] {
        {
            std::lock_guard lock(m_integrityMutex);
            if (m_integrity == Integrity::checking) m_integrity = Integrity::unchecked;
        }
        m_integrityKnown.notify_all();
    };
    try {
        // A connection of its own, not a reader of the pool: the loads that run beside it keep all of theirs.
        const std::unique_ptr<Connection> connection =
            openConnection(m_path.string(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, kReaderBusyTimeoutMs);
        if (const std::optional<std::string> damage = quickCheck(*connection)) noteDamage(SQLITE_CORRUPT, *damage);
    } catch (const SQLite::Exception& e) {
        const StoreError error = failure(e);
        if (!isDamage(error.code())) {
            unanswered();
            throw error;
        }
    } catch (...) {
        unanswered();
        throw;
    }
    {
        std::lock_guard lock(m_integrityMutex);
        if (m_integrity == Integrity::checking) {
            m_integrity = Integrity::sound;
            m_sound = true;
        }
    }
    m_integrityKnown.notify_all();
    // The check's own finding, or damage met elsewhere while it ran.
    if (m_damaged.load()) throw damageError();
}

void Database::allowWrites() {
    if (m_damaged.load()) throw damageError();
    if (!m_sound.load()) checkIntegrity();
}

void Database::commit(Connection& connection, bool writing) {
    if (writing && m_damaged.load()) throw damageError();
    connection.execute("COMMIT");
}

void Database::rollback(Connection& connection) noexcept {
    // Fails harmlessly when SQLite already rolled the transaction back on its own.
    connection.handle().tryExec("ROLLBACK");
}

}  // namespace plovik
