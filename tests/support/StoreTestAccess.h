#pragma once

#include "core/store/Database.h"
#include "core/store/Migrator.h"
#include "core/store/Store.h"

namespace plovik {

// The tests' way to the database behind a Store: to check the schema, plant failures and look at rows that the
// store's own interface does not give back.
class StoreTestAccess {
public:
    static Database& db(Store& store) { return *store.m_db; }
};

}  // namespace plovik
