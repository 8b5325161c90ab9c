#include "core/store/Migrator.h"

#include <sqlite3.h>

#include <algorithm>

namespace plovik {

namespace {

constexpr const char* kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS schemaMigration (identifier TEXT NOT NULL PRIMARY KEY)";

std::vector<std::string> recorded(Connection& connection) {
    std::vector<std::string> identifiers;
    auto query = connection.query("SELECT identifier FROM schemaMigration ORDER BY rowid");
    while (query.step()) identifiers.push_back(query.get<std::string>(0));
    return identifiers;
}

void applyOne(Connection& connection, const Migrator::Migration& migration) {
    connection.exec("BEGIN IMMEDIATE");
    try {
        // Another process opening the same database may have applied it while this one waited for the lock.
        if (connection.fetchValue<int64_t>("SELECT 1 FROM schemaMigration WHERE identifier = ?",
                                           migration.identifier)) {
            connection.exec("COMMIT");
            return;
        }
        connection.exec(migration.sql);
        if (connection.query("PRAGMA foreign_key_check").step()) {
            throw StoreError(SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed");
        }
        connection.execute("INSERT INTO schemaMigration (identifier) VALUES (?)", migration.identifier);
        connection.exec("COMMIT");
    } catch (...) {
        connection.handle().tryExec("ROLLBACK");
        throw;
    }
}

}  // namespace

void Migrator::registerMigration(std::string identifier, std::string sql) {
    m_migrations.push_back({std::move(identifier), std::move(sql)});
}

void Migrator::migrate(Database& db) const {
    // First, under the write lock, whether anything is left to do: at an opening the lock tells whether another
    // program holds the database, and a database that is up to date is not written to (see allowWrites).
    const bool upToDate = db.writeWithoutTransaction([this](Connection& connection) {
        connection.exec("BEGIN IMMEDIATE");
        bool done = false;
        try {
            if (connection.fetchValue<int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                               "schemaMigration")) {
                const std::vector<std::string> applied = recorded(connection);
                done = std::all_of(m_migrations.begin(), m_migrations.end(), [&](const Migration& migration) {
                    return std::find(applied.begin(), applied.end(), migration.identifier) != applied.end();
                });
            }
        } catch (...) {
            connection.handle().tryExec("ROLLBACK");
            throw;
        }
        connection.exec("ROLLBACK");
        return done;
    });
    if (upToDate) return;
    db.allowWrites();
    db.writeWithoutTransaction([this](Connection& connection) {
        // In a transaction that takes the write lock first: on its own the statement would read the schema,
        // then need the lock, and fail as busy without waiting when another opening wrote in between.
        connection.exec("BEGIN IMMEDIATE");
        try {
            connection.exec(kCreateBookkeeping);
            connection.exec("COMMIT");
        } catch (...) {
            connection.handle().tryExec("ROLLBACK");
            throw;
        }
        const std::vector<std::string> applied = recorded(connection);
        // SQLite ignores this pragma inside a transaction, so it is switched around each migration's.
        const bool enforced = connection.fetchValue<bool>("PRAGMA foreign_keys").value_or(false);
        for (const Migration& migration : m_migrations) {
            if (std::find(applied.begin(), applied.end(), migration.identifier) != applied.end()) continue;
            connection.exec("PRAGMA foreign_keys = OFF");
            try {
                applyOne(connection, migration);
            } catch (...) {
                if (enforced) connection.handle().tryExec("PRAGMA foreign_keys = ON");
                throw;
            }
            if (enforced) connection.exec("PRAGMA foreign_keys = ON");
        }
    });
}

std::vector<std::string> Migrator::appliedIdentifiers(Database& db) {
    return db.read([](Connection& connection) {
        if (!connection.fetchValue<int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                            "schemaMigration")) {
            return std::vector<std::string>{};
        }
        return recorded(connection);
    });
}

}  // namespace plovik
