/*
 * Gathers the helpers that the finding builders share. mainChats picks the chats they scan, and
 * restartModel sets a per-project restart size from the tenth reply's context; freshStartCost and
 * handoffSaving price that restart. ChatTitles builds each chat's title lazily and caches it for
 * one builder. rankFindings orders the built findings, messageCost sums typed messages and dollars
 * for the trend, and the text helpers format gaps, growth and evidence order.
 */
#include "core/findings/FindingRules.h"

#include "core/analysis/Analysis.h"
#include "core/analysis/ChatSummary.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <unordered_map>

namespace plovik {

namespace {

// The tenth reply of a main chat tells how big the chat was once its work had settled in.
constexpr size_t kRestartReply = 9;

}  // namespace

// Indexes into analysis.chats(), ascending, so later lookups by chat index line up with them.
std::vector<size_t> mainChats(const Analysis& analysis) {
    std::vector<size_t> main;
    const auto& chats = analysis.chats();
    for (size_t c = 0; c < chats.size(); ++c)
        if (!chats[c].isHelper && !chats[c].replies.empty()) main.push_back(c);
    return main;
}

// The lookup falls back in order: the project's own median, then the median over all projects,
// then the configured default.
int64_t RestartModel::operator()(std::string_view project) const {
    if (const auto found = m_byProject.find(project); found != m_byProject.end()) return found->second;
    return m_overall.value_or(m_fallback);
}

// Only non-helper chats with at least ten replies count, because index 9 must exist.
RestartModel restartModel(const Analysis& analysis, int64_t defaultRestart) {
    // Keyed by views of the chats' own project names: a store holds many chats of few projects.
    std::unordered_map<std::string_view, std::vector<int64_t>> sizes;
    std::vector<int64_t> all;
    for (const ChatLog& chat : analysis.chats()) {
        if (chat.isHelper || chat.replies.size() <= kRestartReply) continue;
        const int64_t context = chat.replies[kRestartReply].context;
        // The keys are views of chat.project inside the analysis, valid only while this function
        // runs; they are copied into std::string below, so the model keeps no views.
        sizes[chat.project].push_back(context);
        all.push_back(context);
    }
    // std::less<> lets the operator above find a project by string_view without building a string.
    std::map<std::string, int64_t, std::less<>> byProject;
    for (auto& [project, values] : sizes)
        byProject.emplace(std::string(project), *PythonCompat::median(std::move(values)));
    return RestartModel(std::move(byProject), PythonCompat::median(std::move(all)), defaultRestart);
}

// Higher keys come first; equal keys fall back to the input index, so the order is total and
// std::sort gives the same result every time.
bool findingRanksBefore(size_t i, const Finding& a, size_t j, const Finding& b) {
    const double ka = a.rankKey();
    const double kb = b.rankKey();
    if (ka != kb) return ka > kb;
    return i < j;
}

// Indices are sorted instead of findings, so each finding, with its strings and evidence, is moved
// only once.
std::vector<Finding> rankFindings(std::vector<Finding> built) {
    std::vector<size_t> order(built.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t i, size_t j) { return findingRanksBefore(i, built[i], j, built[j]); });
    std::vector<Finding> ranked;
    ranked.reserve(built.size());
    for (const size_t i : order) ranked.push_back(std::move(built[i]));
    return ranked;
}

std::string chatLogTitle(const ChatLog& chat) {
    return ChatSummary::title(chat.firstPrompt, chat.editedFiles, chat.id);
}

// One empty slot per chat. The vector is never resized, so references returned by operator() stay
// valid as long as this object lives.
ChatTitles::ChatTitles(const Analysis& analysis) : m_analysis(analysis), m_titles(analysis.chats().size()) {}

// The first call for a chat builds the title and fills its slot; this write is why one cache
// cannot be shared between threads.
const std::string& ChatTitles::operator()(size_t chat) {
    std::optional<std::string>& title = m_titles[chat];
    if (!title) title = chatLogTitle(m_analysis.chats()[chat]);
    return *title;
}

// Without a cache the title is built afresh on every call.
std::string titleOf(ChatTitles* titles, const Analysis& analysis, size_t chat) {
    return titles ? (*titles)(chat) : chatLogTitle(analysis.chats()[chat]);
}

// Rates are per million tokens: the hand-off note is priced at the output rate and the
// restart-sized context at the one-hour cache-write rate. For rates of 15 and 6, 2000 output
// tokens and a restart of 30000 cost (30000 + 180000) / 1e6 = $0.21.
double freshStartCost(const PriceTable::Entry& entry, int64_t restart, int64_t handoffOutputTokens) {
    return (static_cast<double>(handoffOutputTokens) * entry.rate.output +
            static_cast<double>(restart) * entry.rate.cacheWrite1h) /
           1'000'000.0;
}

// Estimates what restarting the chat at reply `at` would have saved. It sums the cache reads above
// the restart size over the replies from `at` up to `end` (exclusive) that lie in `include`, then
// takes off one fresh start.
double handoffSaving(const Analysis& analysis, size_t chat, size_t at, std::optional<size_t> end, int64_t restart,
                     int64_t handoffOutputTokens, const TimeWindow& include) {
    const std::span<const Instant> times = analysis.times(chat);
    const std::span<const int64_t> contexts = analysis.contexts(chat);
    const int64_t excess = satSub(contexts[at], restart);
    // No context above the restart size means no saving, and no fresh-start cost is taken off
    // either.
    if (excess < 1) return 0;
    const auto [begin, stop] = analysis.replyRange(chat, include);
    const size_t last = std::min(end.value_or(times.size()), stop);
    const bool inRange = analysis.inTimeOrder(chat);  // then every reply of the range is included
    double saved = 0;
    for (size_t j = std::max(at, begin); j < last; ++j) {
        if (!inRange && !include.contains(times[j])) continue;
        // The smaller of the excess and what the reply carried above the restart size.
        const int64_t context = contexts[j];
        // This equals min(excess, context - restart). With restart 30000 and context 80000 at `at`
        // (excess 50000), a reply of 120000 counts 50000, a reply of 50000 counts 20000, and a
        // reply of 25000 goes negative and is skipped.
        const int64_t tokens = satSub(context, std::max(restart, satSub(context, excess)));
        if (tokens <= 0) continue;
        const PriceTable::Entry* entry = analysis.priceEntry(chat, j);
        if (!entry) continue;
        double rate = entry->rate.cacheRead;
        // Above the long-context tier, the cache-read rate is multiplied.
        if (entry->tierAbove && entry->aboveMultiplier && context > *entry->tierAbove)
            rate = rate * *entry->aboveMultiplier;
        saved += static_cast<double>(tokens) * rate / 1'000'000.0;
    }
    // The fresh start is charged only when the reply at `at` has a price, so the result can go
    // negative.
    if (const PriceTable::Entry* entry = analysis.priceEntry(chat, at))
        saved -= freshStartCost(*entry, restart, handoffOutputTokens);
    return saved;
}

MessageCost messageCost(const Analysis& analysis, const TimeWindow& period) {
    // The same replies in the same order as the period's summary adds them, so that the dollars are the same to
    // the last bit.
    MessageCost result;
    CostBreakdown usd;
    const auto& chats = analysis.chats();
    for (size_t c = 0; c < chats.size(); ++c) {
        // A chat whose typed messages lie all inside or all outside the period is counted without reading them.
        const Analysis::TypedFacts& typedFacts = analysis.typedFacts(c);
        // A chat with typed messages falls into one of three cases. If both its earliest and
        // latest lie in the period, its count is taken whole. If they overlap the period, each
        // message with text inside it is counted. If they lie wholly before `from` or at or after
        // `to`, the chat is skipped.
        if (typedFacts.count > 0) {
            if (period.contains(typedFacts.earliest) && period.contains(typedFacts.latest)) {
                result.typedMessages += typedFacts.count;
            } else if (!(period.from && typedFacts.latest < *period.from) &&
                       !(period.to && !(typedFacts.earliest < *period.to))) {
                for (const TypedMessage& typed : chats[c].typed)
                    if (typed.chars > 0 && period.contains(typed.t)) result.typedMessages += 1;
            }
        }
        const auto [begin, end] = analysis.replyRange(c, period);
        const bool inRange = analysis.inTimeOrder(c);
        const std::span<const Instant> times = analysis.times(c);
        for (size_t r = begin; r < end; ++r) {
            // A chat out of time order gives only candidate positions from replyRange, so each
            // reply's time is checked.
            if (!inRange && !period.contains(times[r])) continue;
            // Replies without a price entry add nothing to the dollars.
            if (analysis.priceEntry(c, r)) usd += analysis.replyCost(c, r);
        }
    }
    result.usd = usd.total();
    return result;
}

std::string gapText(double minutes) {
    // Gaps come from 64-bit microsecond differences, far inside the range where a double holds whole minutes
    // exactly; clamping keeps a damaged value from becoming an undefined cast.
    const double rounded = std::clamp(std::round(minutes), -1e15, 1e15);
    const int64_t m = std::isnan(rounded) ? 0 : static_cast<int64_t>(rounded);
    // For example, 45 gives "45 min", 125 gives "2 h 5 min", 1500 gives "1 day 1 h" and 3000 gives
    // "2 days 2 h". Minutes are dropped once days are shown, so 1470 gives "1 day", and a negative
    // value stays in minutes, as in "-5 min".
    if (m < 60) return fmt::format("{} min", m);
    if (m < 1440) {
        std::string text = fmt::format("{} h", m / 60);
        if (m % 60 != 0) text += fmt::format(" {} min", m % 60);
        return text;
    }
    std::string text = fmt::format("{} {}", m / 1440, m >= 2880 ? "days" : "day");
    if (m % 1440 > 59) text += fmt::format(" {} h", (m % 1440) / 60);
    return text;
}

std::string growthSentence(std::string_view project, const StartupLoad::Part& part, int64_t growth,
                           const FindingStyle& style) {
    return "Most of the growth: " + part.label() + " in " + ProjectName::displayName(project) + " (+" +
           style.tokens(growth) + ").";
}

std::string mostFromText(std::string_view compositionKey, const std::vector<std::string>& commands) {
    // The first five user-perceived characters of the key are dropped, whatever they are:
    // "abcdeBash" leaves "Bash", and a key of five or fewer leaves nothing.
    const std::string_view rest = compositionKey.substr(Text::prefixGraphemes(compositionKey, 5).size());
    std::string text = " \u00B7 most from " + std::string(rest);
    // The command names are listed only when what remains is exactly "Bash".
    if (rest == "Bash" && !commands.empty()) {
        text += ": ";
        for (size_t i = 0; i < commands.size(); ++i) {
            if (i > 0) text += ", ";
            text += commands[i];
        }
    }
    return text;
}

// The sort is stable, so rows with equal amounts keep their input order. A missing amount sorts as
// 0, which puts it after every positive amount and before any negative one.
void sortEvidence(std::vector<Evidence>& rows) {
    // The order is found on the amounts alone and the rows moved once: a row holds several strings.
    std::vector<std::pair<double, size_t>> order(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) order[i] = {rows[i].usd.value_or(0), i};
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Evidence> sorted;
    sorted.reserve(rows.size());
    for (const auto& [usd, i] : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace plovik
