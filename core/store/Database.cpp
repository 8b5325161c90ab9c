#include "core/store/Database.h"

#include <sqlite3.h>

namespace plovik {

namespace {

std::unique_ptr<Connection> openConnection(const std::string& path, int flags, int busyTimeoutMs) {
    auto connection = std::make_unique<Connection>(path, flags, busyTimeoutMs);
    // Cascading deletes of folders and files rely on this on every connection.
    connection->exec("PRAGMA foreign_keys = ON");
    return connection;
}

}  // namespace

StoreError Database::toStoreError(const SQLite::Exception& e) {
    return StoreError(e.getExtendedErrorCode(), e.what());
}

std::unique_ptr<Database> Database::openFile(const std::filesystem::path& path) {
    try {
        auto writer = openConnection(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                                     kWriterBusyTimeoutMs);
        // The journal mode is the database's; the pragma answers with the mode in force afterwards.
        const auto mode = writer->fetchValue<std::string>("PRAGMA journal_mode = WAL");
        if (!mode || *mode != "wal") {
            throw StoreError(SQLITE_ERROR, "cannot switch the database to write-ahead logging");
        }
        writer->exec("PRAGMA synchronous = NORMAL");
        return std::unique_ptr<Database>(new Database(path, std::move(writer), true));
    } catch (const SQLite::Exception& e) {
        throw toStoreError(e);
    }
}

std::unique_ptr<Database> Database::openInMemory() {
    try {
        auto writer = openConnection(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, 0);
        return std::unique_ptr<Database>(new Database({}, std::move(writer), false));
    } catch (const SQLite::Exception& e) {
        throw toStoreError(e);
    }
}

Database::Database(std::filesystem::path path, std::unique_ptr<Connection> writer, bool pooled)
    : m_path(std::move(path)), m_pooled(pooled), m_writer(std::move(writer)) {}

Database::~Database() {
    // Readers first: the writer's close checkpoints the log once no reader holds it.
    m_idleReaders.clear();
    m_writer.reset();
}

Database::Lease::~Lease() {
    if (reader) owner->returnReader(std::move(reader));
}

Database::Lease Database::leaseReader() {
    Lease lease;
    lease.owner = this;
    if (!m_pooled) {
        lease.writerLock = std::unique_lock(m_writerMutex);
        lease.connection = m_writer.get();
        return lease;
    }
    std::unique_lock lock(m_readersMutex);
    m_readerFree.wait(lock, [this] { return !m_idleReaders.empty() || m_openReaders < kMaxReaders; });
    if (!m_idleReaders.empty()) {
        lease.reader = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
    } else {
        ++m_openReaders;
        lock.unlock();
        try {
            lease.reader = openConnection(m_path.string(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX,
                                          kReaderBusyTimeoutMs);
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
