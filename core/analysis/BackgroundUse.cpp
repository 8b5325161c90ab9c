#include "core/analysis/BackgroundUse.h"

#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"
#include "core/logs/CostState.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <queue>
#include <span>
#include <unordered_map>

namespace plovik {

namespace {

constexpr std::string_view kWhat = "background use";

// A background reply that the logs show: already counted with the replies, so taken off the records' totals.
struct Point {
    int64_t t = 0;
    double usd = 0;
    int64_t webSearches = 0;
};

struct Cumulative {
    int64_t t = 0;
    double usd = 0;
    int64_t webSearches = 0;
};

// Whether a model is a background model, remembered per distinct name; the names come from the logs, so
// there may be any number of them.
class BackgroundModels {
public:
    bool contains(const std::string& model) {
        // A chat mostly keeps one model.
        if (m_last && m_last->first == model) return m_last->second;
        auto found = m_seen.find(model);
        if (found == m_seen.end()) found = m_seen.emplace(model, isBackgroundModel(model)).first;
        m_last = &*found;  // nodes of an unordered_map stay put as it grows
        return m_last->second;
    }

private:
    std::unordered_map<std::string, bool> m_seen;
    const std::pair<const std::string, bool>* m_last = nullptr;
};

void addPoints(const ChatLog& chat, PriceLookup& prices, BackgroundModels& background, std::vector<Point>& points) {
    for (const Reply& reply : chat.replies) {
        if (!reply.model || !background.contains(*reply.model)) continue;
        const auto cost = prices.cost(reply);
        points.push_back({reply.t.micros, cost ? cost->total() : 0.0, reply.webSearches});
    }
}

// Where the next run of the same chat starts (microseconds); a chat's last run has none. A flag and a value,
// not an optional: GCC 12 cannot see through the inlined optional that it is read only when set, and warns.
struct NextRun {
    bool exists = false;
    int64_t start = 0;
};

// The record's running totals for background models, less the visible points it covers, floored at 0.
Cumulative cumulativeOf(const CostRecord& record, int64_t runStart, bool lastOfRun, NextRun next,
                        const std::vector<Point>& points) {
    const int64_t recordTime = record.at.value_or(runStart);
    double pointsUSD = 0;
    int64_t pointsWS = 0;
    for (const Point& p : points) {
        if (p.t < runStart) continue;
        if (!lastOfRun && p.t > recordTime) continue;
        if (lastOfRun && next.exists && p.t >= next.start) continue;
        pointsUSD += p.usd;
        pointsWS = satAdd(pointsWS, p.webSearches);
    }
    double bgUSD = 0;
    for (const auto& [model, usd] : record.usd)
        if (isBackgroundModel(model)) bgUSD += usd;
    int64_t bgWS = 0;
    for (const auto& [model, searches] : record.webSearches)
        if (isBackgroundModel(model)) bgWS = satAdd(bgWS, searches);

    Cumulative c;
    c.t = std::max(recordTime, runStart);
    c.usd = std::max(bgUSD - pointsUSD, 0.0);
    c.webSearches = std::max<int64_t>(satSub(bgWS, pointsWS), 0);
    return c;
}

// One Claude Code process: records report running totals, turned here into increments.
void addRunSteps(const std::vector<const CostRecord*>& run, int64_t runStart, NextRun next,
                 const std::vector<Point>& points, std::vector<BackgroundStep>& steps) {
    std::vector<Cumulative> values;
    values.reserve(run.size());
    for (size_t i = 0; i < run.size(); ++i)
        values.push_back(cumulativeOf(*run[i], runStart, i + 1 == run.size(), next, points));
    // A later record never reports less than an earlier one; where one seems to, the earlier is capped.
    for (size_t i = values.size(); i-- > 1;) {
        values[i - 1].usd = std::min(values[i - 1].usd, values[i].usd);
        values[i - 1].webSearches = std::min(values[i - 1].webSearches, values[i].webSearches);
    }
    double previousUSD = 0;
    int64_t previousWS = 0;
    for (const Cumulative& c : values) {
        if (c.usd > previousUSD || c.webSearches > previousWS) {
            steps.push_back({Instant{c.t}, c.usd - previousUSD, satSub(c.webSearches, previousWS)});
            previousUSD = c.usd;
            previousWS = c.webSearches;
        }
    }
}

std::vector<BackgroundStep> stepsOf(const ChatLog& chat, const std::vector<Point>& points) {
    std::vector<const CostRecord*> records;
    records.reserve(chat.costRecords.size());
    for (const CostRecord& record : chat.costRecords) records.push_back(&record);
    std::stable_sort(records.begin(), records.end(),
                     [](const CostRecord* a, const CostRecord* b) { return a->run < b->run; });

    std::vector<BackgroundStep> steps;
    size_t begin = 0;
    while (begin < records.size()) {
        size_t end = begin;
        while (end < records.size() && records[end]->run == records[begin]->run) ++end;
        const int64_t runStart = satMul(records[begin]->run, 1000);
        NextRun next;
        if (end < records.size()) next = {true, satMul(records[end]->run, 1000)};
        const std::vector<const CostRecord*> run(records.begin() + static_cast<ptrdiff_t>(begin),
                                                 records.begin() + static_cast<ptrdiff_t>(end));
        addRunSteps(run, runStart, next, points, steps);
        begin = end;
    }
    return steps;
}

// The helper chats of each main chat, in the chats' order: sorted by project and parent, so that a main chat finds
// its own by bisection, with neither a key to build nor an allocation per chat.
class Helpers {
public:
    explicit Helpers(const ChatList& chats) {
        for (const ChatLog& chat : chats)
            if (chat.isHelper && chat.parent) m_helpers.push_back(&chat);
        std::stable_sort(m_helpers.begin(), m_helpers.end(),
                         [](const ChatLog* a, const ChatLog* b) { return keyOf(*a) < keyOf(*b); });
    }

    std::span<const ChatLog* const> of(const ChatLog& main) const {
        const Key key{main.project, main.id};
        const auto [first, last] = std::equal_range(m_helpers.begin(), m_helpers.end(), key, Less{});
        return {first, last};
    }

private:
    using Key = std::pair<std::string_view, std::string_view>;
    static Key keyOf(const ChatLog& helper) { return {helper.project, *helper.parent}; }
    struct Less {
        bool operator()(const ChatLog* a, const Key& b) const { return keyOf(*a) < b; }
        bool operator()(const Key& a, const ChatLog* b) const { return a < keyOf(*b); }
    };

    std::vector<const ChatLog*> m_helpers;
};

using Steps = std::map<std::string, std::vector<BackgroundStep>>;

// The maps of consecutive ranges of chats, in their order, as one: of the same file in two of them, the later range's
// steps, as when one map is filled chat after chat. Moves the nodes, so nothing is allocated or copied.
Steps merged(std::vector<std::pair<size_t, Steps>>& parts) {
    using Next = std::pair<Steps::iterator, size_t>;  // a part's smallest file not yet taken, and the part
    const auto later = [](const Next& a, const Next& b) {
        if (const int order = a.first->first.compare(b.first->first); order != 0) return order > 0;
        return a.second > b.second;
    };
    std::priority_queue<Next, std::vector<Next>, decltype(later)> next(later);
    for (size_t p = 0; p < parts.size(); ++p)
        if (!parts[p].second.empty()) next.emplace(parts[p].second.begin(), p);
    Steps result;
    while (!next.empty()) {
        const auto [at, p] = next.top();
        next.pop();
        Steps& part = parts[p].second;
        const auto following = std::next(at);
        if (!result.empty() && std::prev(result.end())->first == at->first)
            std::prev(result.end())->second = std::move(at->second);
        else
            result.insert(result.end(), part.extract(at));
        if (following != part.end()) next.emplace(following, p);
    }
    return result;
}

}  // namespace

std::map<std::string, std::vector<BackgroundStep>> backgroundUse(const ChatList& chats,
                                                                 const PriceTable& prices, const Executor& executor) {
    const Helpers helpers(chats);
    // Each range of chats puts its chats' steps in a map of its own, on its own thread; the maps are then merged in
    // the ranges' order, moving their nodes.
    std::mutex partsMutex;
    std::vector<std::pair<size_t, Steps>> parts;
    const auto weight = [&](size_t c) { return chats[c].costRecords.empty() ? 1 : chats[c].replies.size() + 1; };
    runRanges(executor, chats.size(), weight, [&](size_t begin, size_t end) {
        PriceLookup lookup(prices);
        BackgroundModels background;
        std::vector<Point> points;
        Steps part;
        for (size_t c = begin; c < end; ++c) {
            const ChatLog& chat = chats[c];
            if (chat.isHelper || chat.costRecords.empty()) continue;
            points.clear();
            addPoints(chat, lookup, background, points);
            for (const ChatLog* helper : helpers.of(chat)) addPoints(*helper, lookup, background, points);
            std::vector<BackgroundStep> steps = stepsOf(chat, points);
            if (!steps.empty()) part[chat.file] = std::move(steps);
        }
        std::lock_guard lock(partsMutex);
        parts.emplace_back(begin, std::move(part));
    });
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Steps result = merged(parts);
    return result;
}

JSONValue toJSONValue(const BackgroundUse& use) {
    return JSONValue::object({{"usd", JSONValue::number(use.usd)},
                              {"webSearches", JSONValue::integer(use.webSearches)},
                              {"chats", JSONValue::integer(use.chats)}});
}

std::string encodeBackgroundUse(const BackgroundUse& use) {
    return toJSONValue(use).compact();
}

BackgroundUse decodeBackgroundUse(JsonRef value) {
    StrictJson::object(value, kWhat);
    return {StrictJson::number(value, "usd", kWhat), StrictJson::integer(value, "webSearches", kWhat),
            StrictJson::integer(value, "chats", kWhat)};
}

BackgroundUse decodeBackgroundUse(std::string_view json) {
    JsonDecoder decoder;
    return decodeBackgroundUse(StrictJson::decode(decoder, json, kWhat));
}

}  // namespace plovik
