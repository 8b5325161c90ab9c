#pragma once

#include "core/analysis/Analysis.h"
#include "core/analysis/PriceTable.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace plovik::testing {

// The real logs use older models that the standard table leaves unpriced. This table prices them (the prices are
// made up where no list price exists); "claude-sonnet-4-5" has prices of its own to show the longest prefix
// winning over "claude-sonnet-4", "claude-fable-5" has a higher tier, and "claude-opus-4-8" stays unpriced.
inline PriceTable testPrices() {
    PriceTable table = PriceTable::standard();
    table.entries = {
        {"claude-opus-4-6", "Opus 4.6", {5, 25, 0.5, 6.25, 10}, std::nullopt, std::nullopt},
        {"claude-opus-4-7", "Opus 4.7", {5, 25, 0.5, 6.25, 10}, std::nullopt, std::nullopt},
        {"claude-sonnet-4", "Sonnet 4", {3, 15, 0.3, 3.75, 6}, std::nullopt, std::nullopt},
        {"claude-sonnet-4-5", "Sonnet 4.5", {3.3, 16.5, 0.33, 4.125, 6.6}, std::nullopt, std::nullopt},
        {"claude-fable-5", "Fable 5", {2, 10, 0.2, 2.5, 4}, 200000, 2.0},
    };
    return table;
}

// The real-data folder scanned into a new in-memory store as the application scans, loaded.
inline std::vector<ChatLog> realChats() {
    namespace fs = std::filesystem;
    auto store = Store::initInMemory();
    store->addSource(fs::path(PLOVIK_REALDATA).string(), std::nullopt, true);
    Scanner scanner(store, ParseOptions::scanner(), 2);
    const ScanReport report =
        scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
    EXPECT_TRUE(report.failures.empty());
    return store->loadChats();
}

// Accurate rules with the test prices.
inline Analysis::Settings realSettings() {
    Analysis::Settings settings;
    settings.prices = testPrices();
    settings.rules = Analysis::Rules::accurate;
    return settings;
}

}  // namespace plovik::testing
