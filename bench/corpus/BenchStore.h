#pragma once

#include "core/analysis/Analysis.h"
#include "core/store/Store.h"

#include <memory>
#include <string>

namespace plovik::bench {

// The chats a benchmark works on: the database named by PLOVIK_STORE (made by make_store), else the corpus folder
// named by PLOVIK_CORPUS scanned into an in-memory database, else an 8 MiB corpus generated into a temporary
// folder (under PLOVIK_BENCH_DIR when set, named after `name`), scanned and removed.
std::shared_ptr<Store> openStore(const std::string& name);

// Accurate rules in +02:00 with the standard prices: the generated corpus only uses models they price.
Analysis::Settings benchSettings();

}  // namespace plovik::bench
