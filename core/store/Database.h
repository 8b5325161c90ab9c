#pragma once

#include "core/common/Errors.h"
#include "core/store/Connection.h"

#include <SQLiteCpp/Exception.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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

    // Opens (creating when missing) the database file in write-ahead-log mode. Throws StoreError.
    static std::unique_ptr<Database> openFile(const std::filesystem::path& path);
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

    class Checkpointer;

    Database(std::filesystem::path path, std::unique_ptr<Connection> writer, bool pooled);

    Lease leaseReader();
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

    std::mutex m_readersMutex;
    std::condition_variable m_readerFree;
    std::vector<std::unique_ptr<Connection>> m_idleReaders;
    int m_openReaders = 0;
};

}  // namespace plovik
