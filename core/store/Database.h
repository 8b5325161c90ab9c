#pragma once

#include "core/common/Errors.h"
#include "core/store/Connection.h"

#include <SQLiteCpp/Exception.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace plovik {

// The database access layer: either a pool on a file (one writer, read-only readers that see the last
// committed state while the writer works) or one connection on a private in-memory database. Every
// connection enforces foreign keys. SQLite's failures leave read() and write() as StoreError.
//
// A damaged file is never written to. A page in the middle of the file may not be read before the first write, so
// nothing is written to a file that held anything when it was opened until SQLite's quick check of the whole file
// has passed (checkIntegrity, run by the first write that finds it not yet done, or earlier by the caller, beside
// the first reads); and once SQLite finds the file damaged anywhere (that check, a read, a write), every later
// write fails at once with that damage, a write under way does not commit, and closing leaves the file and its log
// as they are.
class Database {
public:
    static constexpr int kMaxReaders = 5;
    static constexpr int kWriterBusyTimeoutMs = 5000;  // another process holding the write lock
    static constexpr int kReaderBusyTimeoutMs = 10000;

    // Opens (creating when missing) the database file in write-ahead-log mode. Throws StoreError; a file that
    // cannot be written fails as SQLITE_READONLY. Until openingDone(), a lock held by another process is waited
    // for up to `openWaitMs`.
    static std::unique_ptr<Database> openFile(const std::filesystem::path& path, int openWaitMs = kWriterBusyTimeoutMs);
    // The opening (schema migrations included) is over: the writer waits for another's lock as long as usual.
    void openingDone();
    // A private in-memory database, lost when the Database goes.
    static std::unique_ptr<Database> openInMemory();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs SQLite's quick check of the whole file once, on a connection of its own, so that reads go on beside it;
    // a call while it runs waits for its outcome. A new file and an in-memory database need none. Throws the
    // damage as a StoreError (SQLITE_CORRUPT when the check found it); a failure that kept the check from running
    // is thrown too, and the next call tries again.
    void checkIntegrity();
    // Returns once writes may go ahead (checking the file first when that is not done yet); throws the damage
    // when SQLite has found the file damaged.
    void allowWrites();
    // SQLite has found the file damaged (SQLITE_CORRUPT or SQLITE_NOTADB) by any connection, at any time; damage()
    // is that first failure.
    bool damaged() const { return m_damaged.load(); }
    std::optional<StoreError> damage();
    // Called once, on the thread that met it, when damage is first found. Set it before the database is shared.
    void setDamageHandler(std::function<void()> handler);

    // The StoreError for a failure of SQLite, noting damage. `connection`, where the failure happened, gives the
    // system's error number of a failed file operation.
    StoreError failure(const SQLite::Exception& e, Connection* connection = nullptr);

    // Runs body inside a read transaction on a reader connection (the writer's, in memory).
    template <class Body>
    auto read(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        Lease lease = leaseReader();
        return inTransaction(*lease.connection, false, std::forward<Body>(body));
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
            throw failure(e);
        }
    }

    // For tests: called on the thread of readTogether after each reader but the last has started its snapshot,
    // with the write lock held, where a commit would split the read. Set it before any readTogether.
    void setBetweenReaderStartsForTest(std::function<void()> hook) { m_betweenReaderStarts = std::move(hook); }

    // Runs body on the writer inside a transaction that commits when body returns and rolls back when it
    // throws. Writes never overlap. The transaction takes the write lock at once (BEGIN IMMEDIATE): a
    // deferred one that starts writing later could fail as busy without waiting. It waits for allowWrites()
    // first, and does not commit once the file is found damaged.
    template <class Body>
    auto write(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        allowWrites();
        std::lock_guard lock(m_writerMutex);
        return inTransaction(*m_writer, true, std::forward<Body>(body));
    }

    // Runs body on the writer with no transaction around it, for work that manages its own (the migrator),
    // which calls allowWrites() before it writes anything.
    template <class Body>
    auto writeWithoutTransaction(Body&& body) -> std::invoke_result_t<Body, Connection&> {
        std::lock_guard lock(m_writerMutex);
        try {
            return std::forward<Body>(body)(*m_writer);
        } catch (const SQLite::Exception& e) {
            throw failure(e, m_writer.get());
        }
    }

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
    auto inTransaction(Connection& connection, bool writing, Body&& body) -> std::invoke_result_t<Body, Connection&> {
        try {
            connection.execute(writing ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (const SQLite::Exception& e) {
            throw failure(e, &connection);
        }
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body, Connection&>>) {
                std::forward<Body>(body)(connection);
                commit(connection, writing);
            } else {
                auto result = std::forward<Body>(body)(connection);
                commit(connection, writing);
                return result;
            }
        } catch (const SQLite::Exception& e) {
            // The system's error number is the connection's until the rollback.
            StoreError error = failure(e, &connection);
            rollback(connection);
            throw error;
        } catch (...) {
            rollback(connection);
            throw;
        }
    }

    // Commits, unless a write finds the file damaged meanwhile (body may have gone on past the damage).
    void commit(Connection& connection, bool writing);
    static void rollback(Connection& connection) noexcept;
    static StoreError toStoreError(const SQLite::Exception& e, Connection* connection);
    // Notes the first damage found, and tells the handler.
    void noteDamage(int code, const std::string& message);
    StoreError damageError();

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

    // What is known of the file's soundness: not checked yet, a check running, checked (or new) and no damage met
    // since, or damaged. Guarded by m_integrityMutex, with the two flags read without it.
    enum class Integrity { unchecked, checking, sound, damaged };
    std::mutex m_integrityMutex;
    std::condition_variable m_integrityKnown;
    Integrity m_integrity = Integrity::unchecked;
    std::atomic<bool> m_sound{false};
    std::atomic<bool> m_damaged{false};
    int m_damageCode = 0;
    std::string m_damage;  // SQLite's text for the damage first found
    std::function<void()> m_onDamage;
};

}  // namespace plovik
