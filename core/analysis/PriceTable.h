#pragma once

#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plovik {

// The dollars of a reply or a period, split by what they paid for.
struct CostBreakdown {
    double reRead = 0;  // cache reads: the saved chat read back
    double reSave = 0;  // cache writes, both lifetimes
    double input = 0;   // uncached input
    double output = 0;
    double tools = 0;  // web searches

    double total() const { return reRead + reSave + input + output + tools; }
    CostBreakdown operator+(const CostBreakdown& other) const;
    CostBreakdown& operator+=(const CostBreakdown& other);
    bool operator==(const CostBreakdown&) const = default;
};

// API list prices in US dollars per million tokens, with the surcharges for fast mode, US-only routing
// and web searches.
struct PriceTable {
    struct Rate {
        double input = 0;
        double output = 0;
        double cacheRead = 0;
        double cacheWrite5m = 0;
        double cacheWrite1h = 0;
        bool operator==(const Rate&) const = default;
    };
    struct Entry {
        std::string modelPrefix;  // a model matches when its name begins with these characters
        std::string name;
        Rate rate;
        std::optional<int64_t> tierAbove;       // context size above which the higher tier applies
        std::optional<double> aboveMultiplier;  // factor on all five rates in the higher tier
        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;
    double fastMultiplier = 1;
    double usGeoMultiplier = 1;
    double webSearchUSD = 0;
    std::string asOf;
    std::string source;

    // The ceilings of the numbers a table may hold. No real price comes near them; a number above one, below 0 or not
    // finite is a slip of the keyboard that would swamp every figure worked out from it.
    static constexpr double kMaxRate = 10000;       // US$ per million tokens
    static constexpr double kMaxMultiplier = 100;   // fast mode, US-only routing, the higher tier
    static constexpr double kMaxWebSearchUSD = 10;  // per search: 10,000 per 1,000

    static PriceTable standard();

    // Why the table cannot price anything (one sentence naming the first number out of its range), or nothing.
    std::optional<std::string> problem() const;

    // This table with the entries of `builtIn` for the models it does not price appended, in builtIn's order: a
    // table saved before models were added to the built-in one prices them too, while its own entries go on pricing
    // every model they match (an appended prefix never lengthens a match this table has).
    PriceTable completedFrom(const PriceTable& builtIn) const;

    // The entry with the longest matching prefix (the earliest among equally long ones); null when none.
    const Entry* entry(std::optional<std::string_view> model) const;
    // Nothing when no entry prices the reply's model.
    std::optional<CostBreakdown> cost(const Reply& reply) const;
    std::optional<CostBreakdown> costForCounts(std::optional<std::string_view> model, int64_t input, int64_t output,
                                               int64_t cacheRead, int64_t cacheWrite5m, int64_t cacheWrite1h,
                                               int64_t webSearches, std::optional<int64_t> context, bool fast,
                                               bool us) const;
    // Output rate over input rate of the model's entry; nothing without an entry or with an input rate of 0 or less.
    std::optional<double> outputRatio(std::optional<std::string_view> model) const;

    // The pricing of one reply once its entry is known.
    CostBreakdown costWith(const Entry& entry, const Reply& reply) const;

    bool operator==(const PriceTable&) const = default;
};

// Remembers the entry of each distinct model name, so that pricing many replies does not search the table
// for every one; a log can hold any number of names, so they are found by hash. Keeps a pointer to the table,
// which must outlive it.
class PriceLookup {
public:
    explicit PriceLookup(const PriceTable& table) : m_table(&table) {}

    const PriceTable::Entry* entry(const std::optional<std::string>& model);
    std::optional<CostBreakdown> cost(const Reply& reply);
    const PriceTable& table() const { return *m_table; }

private:
    const PriceTable* m_table;
    std::unordered_map<std::string, const PriceTable::Entry*> m_seen;
    // The last name asked for and its entry: replies mostly repeat the previous one's model. A copy of the
    // name rather than a pointer into m_seen, so that copying a lookup stays safe.
    std::optional<std::string> m_lastModel;
    const PriceTable::Entry* m_lastEntry = nullptr;
};

// JSON forms (the stored "priceTable" value). Decoding throws DecodeError for text that is not JSON, a missing
// required key, a value of the wrong type or a number that is not finite, and for a table with a problem().
JSONValue toJSONValue(const CostBreakdown& cost);
JSONValue toJSONValue(const PriceTable& table);
std::string encodePriceTable(const PriceTable& table);
PriceTable decodePriceTable(std::string_view json);
PriceTable decodePriceTable(JsonRef value);
std::string encodeCostBreakdown(const CostBreakdown& cost);
CostBreakdown decodeCostBreakdown(std::string_view json);
CostBreakdown decodeCostBreakdown(JsonRef value);

}  // namespace plovik
