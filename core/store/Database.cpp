#include "core/store/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stop_token>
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

}  // namespace

// Copies the write-ahead log back into the database file on a thread of its own, with a connection of its own,
// so that the writer's commits neither copy pages nor wait for the file system's flushes. It replaces SQLite's
// automatic checkpoint on the writer. A passive checkpoint never blocks the writer; when the log still grows
// past a hard limit (the copying cannot keep up), the writer checkpoints itself.
class Database::Checkpointer {
public:
    static constexpr int kBackgroundPages = 1000;  // SQLite's own automatic threshold
    static constexpr int kInlinePages = 16000;

    explicit Checkpointer(const std::string& path)
        : m_connection(openConnection(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, kWriterBusyTimeoutMs)),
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
            sqlite3_wal_checkpoint_v2(m_connection->handle().getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
            lock.lock();
        }
    }

    std::unique_ptr<Connection> m_connection;
    int m_requestedAt = 0;  // the log's size at the last request; the writer's thread only
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_requested = false;
    std::jthread m_thread;  // last: stopped and joined before the connection closes
};

StoreError Database::toStoreError(const SQLite::Exception& e) {
    return StoreError(e.getExtendedErrorCode(), e.what());
}

std::unique_ptr<Database> Database::openFile(const std::filesystem::path& path, int openWaitMs) {
    try {
        auto writer = openConnection(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                                     openWaitMs);
        // The journal mode is the database's; the pragma answers with the mode in force afterwards. Switching needs
        // the file to itself and answers busy at once while another connection opens or migrates it.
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
        db->m_checkpointer = std::make_unique<Checkpointer>(path.string());
        sqlite3_wal_hook(db->m_writer->handle().getHandle(), &Checkpointer::afterCommit, db->m_checkpointer.get());
        return db;
    } catch (const SQLite::Exception& e) {
        throw toStoreError(e);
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
        return std::unique_ptr<Database>(new Database({}, std::move(writer), false));
    } catch (const SQLite::Exception& e) {
        throw toStoreError(e);
    }
}

Database::Database(std::filesystem::path path, std::unique_ptr<Connection> writer, bool pooled)
    : m_path(std::move(path)), m_pooled(pooled), m_writer(std::move(writer)) {}

Database::~Database() {
    // The writer last: closing the last connection copies the whole log back and removes it.
    if (m_checkpointer) sqlite3_wal_hook(m_writer->handle().getHandle(), nullptr, nullptr);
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
            throw toStoreError(e);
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
        throw toStoreError(e);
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

void Database::rollback(Connection& connection) noexcept {
    // Fails harmlessly when SQLite already rolled the transaction back on its own.
    connection.handle().tryExec("ROLLBACK");
}

}  // namespace plovik
