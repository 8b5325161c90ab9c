#pragma once

#include "core/store/Database.h"

#include <string>
#include <vector>

namespace plovik {

// Runs named migrations in the order of registration, each at most once per database, and records the
// identifiers it applied in a table of its own (schemaMigration).
class Migrator {
public:
    struct Migration {
        std::string identifier;
        std::string sql;  // one or several statements, run with no arguments
    };

    void registerMigration(std::string identifier, std::string sql);
    const std::vector<Migration>& migrations() const { return m_migrations; }

    // Applies every migration not yet recorded. Each runs in its own write transaction with foreign-key
    // enforcement off, is checked for foreign-key violations before it commits, and is recorded in the same
    // transaction. The first failure rolls its migration back and ends the run with the error; the ones
    // before it stay applied. A database with nothing left to do is not written to; one with migrations to apply
    // is checked first (Database::allowWrites). Throws StoreError.
    void migrate(Database& db) const;

    // The identifiers recorded in the database, in the order they were applied.
    static std::vector<std::string> appliedIdentifiers(Database& db);

private:
    std::vector<Migration> m_migrations;
};

}  // namespace plovik
