#pragma once

#include "core/common/Errors.h"
#include "core/store/Connection.h"

#include <SQLiteCpp/Exception.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <vector>

namespace plovik {

// The database access layer: either a pool on a file (one writer, read-only readers that see the last
// committed state while the writer works) or one connection on a private in-memory database. Every
// connection enforces foreign keys. SQLite's failures leave read() and write() as StoreError.
class Database {
public:
    static constexpr int kMaxReaders = 5;
    static constexpr int kWriterBusyTimeoutMs = 5000;  // another process holding the write lock
    static constexpr int kReaderBusyTimeoutMs = 10000;

    // Opens (creating when missing) the database file in write-ahead-log mode. Throws StoreError. Until
    // openingDone(), a lock held by another process is waited for up to `openWaitMs`.
    static std::unique_ptr<Database> openFile(const std::filesystem::path& path, int openWaitMs = kWriterBusyTimeoutMs);
    // The opening (schema migrations included) is over: the writer waits for another's lock as long as usual.
    void openingDone();
    // A private in-memory database, lost when the Database goes.
    static std::unique_ptr<Database> openInMemory();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs body inside a read transaction on a reader connection (the writer's, in memory).
    template <class Body>
    auto read(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        Lease lease = leaseReader();
        return inTransaction(*lease.connection, "BEGIN", std::forward<Body>(body));
    }

    // Runs body with several reader connections (the writer alone, in memory), each inside a read transaction,
    // all of them on one committed state: body gets a span of at least one connection and may hand each to a
    // thread of its own, to read one state faster than one connection can. Readers that start one after the
    // other would each see the last commit at their start, and a commit between two starts would split the
    // read (a chat's file row from one state, its replies from the next). So the readers start their
    // snapshots while this connection holds the database's write lock, which keeps every other connection and
    // process from committing, and the lock is let go as soon as the last snapshot has started.
    //
    // How many: up to `connections`, at most kMaxReaders. It waits for the first reader as read() does, and
    // takes more only when they are free at once (idle, or not opened yet): a thread never waits for a reader
    // while it holds one, so threads that hold readers and ask for more cannot deadlock; they read on fewer
    // connections. One connection needs no lock. When another process keeps the write lock past a short
    // wait, body gets one connection rather than an error.
    template <class Body>
    auto readTogether(int connections, Body&& body) -> std::invoke_result_t<Body, std::span<Connection* const>> {
        const Together together = beginTogether(connections);
        try {
            return std::forward<Body>(body)(std::span<Connection* const>(together.connections));
        } catch (const SQLite::Exception& e) {
            throw toStoreError(e);
        }
    }

    // For tests: called on the thread of readTogether after each reader but the last has started its snapshot,
    // with the write lock held, where a commit would split the read. Set it before any readTogether.
    void setBetweenReaderStartsForTest(std::function<void()> hook) { m_betweenReaderStarts = std::move(hook); }

    // Runs body on the writer inside a transaction that commits when body returns and rolls back when it
    // throws. Writes never overlap. The transaction takes the write lock at once (BEGIN IMMEDIATE): a
    // deferred one that starts writing later could fail as busy without waiting.
    template <class Body>
    auto write(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        std::lock_guard lock(m_writerMutex);
        return inTransaction(*m_writer, "BEGIN IMMEDIATE", std::forward<Body>(body));
    }

    // Runs body on the writer with no transaction around it, for work that manages its own (the migrator).
    template <class Body>
    auto writeWithoutTransaction(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        std::lock_guard lock(m_writerMutex);
        try {
            return std::forward<Body>(body)(*m_writer);
        } catch (const SQLite::Exception& e) {
            throw toStoreError(e);
        }
    }

    static StoreError toStoreError(const SQLite::Exception& e);

private:
    struct Lease {
        Database* owner = nullptr;
        Connection* connection = nullptr;
        std::unique_ptr<Connection> reader;
        std::unique_lock<std::mutex> writerLock;
        Lease() = default;
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
    };

    // The connections of readTogether, inside their read transactions, which end (roll back: they only read)
    // when it goes; the leases, declared first, give the readers back after that.
    struct Together {
        std::vector<Lease> leases;
        std::vector<Connection*> connections;
        Together() = default;
        Together(Together&&) = default;
        Together& operator=(Together&&) = delete;
        ~Together();
    };

    class Checkpointer;

    // How long readTogether waits for another process's write lock before reading on one connection.
    static constexpr int kTogetherLockWaitMs = 100;

    Database(std::filesystem::path path, std::unique_ptr<Connection> writer, bool pooled);

    // A reader, waiting for one when all are in use; when `wait` is false, an empty lease instead.
    Lease leaseReader(bool wait = true);
    Together beginTogether(int connections);
    size_t startSnapshotsLocked(std::span<Connection* const> readers);
    void returnReader(std::unique_ptr<Connection> reader);

    template <class Body>
    static auto inTransaction(Connection& connection, const char* begin, Body&& body)
        -> std::invoke_result_t<Body, Connection&> {
        try {
            connection.execute(begin);
        } catch (const SQLite::Exception& e) {
            throw toStoreError(e);
        }
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body, Connection&>>) {
                std::forward<Body>(body)(connection);
                connection.execute("COMMIT");
            } else {
                auto result = std::forward<Body>(body)(connection);
                connection.execute("COMMIT");
                return result;
            }
        } catch (const SQLite::Exception& e) {
            rollback(connection);
            throw toStoreError(e);
        } catch (...) {
            rollback(connection);
            throw;
        }
    }

    static void rollback(Connection& connection) noexcept;

    std::filesystem::path m_path;
    bool m_pooled;
    std::unique_ptr<Connection> m_writer;
    std::mutex m_writerMutex;
    std::unique_ptr<Checkpointer> m_checkpointer;
    std::function<void()> m_betweenReaderStarts;

    std::mutex m_readersMutex;
    std::condition_variable m_readerFree;
    std::vector<std::unique_ptr<Connection>> m_idleReaders;
    int m_openReaders = 0;
};

}  // namespace plovik
