/*
 * Collects the reference report's sections one chat at a time and renders each section as JSON on
 * request. add() hands every chat to six helpers and merges its health counters. Most helpers keep
 * only replies, typed messages or images inside the window, but the starting weight and
 * composition use the whole chat. All state lives in the members: per-period totals, gap groups,
 * chat rows, starting weights, image tallies, composition entries and health counts. Every add()
 * call must come before the getters, and chats must arrive in reading order because the double
 * sums depend on that order.
 */
#include "core/reports/ReferenceSections.h"

#include "core/analysis/ReplyRules.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace plovik {

namespace {

// The model name that marks a reply as left out of the model-switch count.
constexpr std::string_view kSynthetic = "<synthetic>";
// Composition keys with this prefix are tool outputs. The prefix is stripped for the tool table
// and their characters stay out of the chat's total.
constexpr std::string_view kToolPrefix = "tool:";

// Replies that carry a model name for the switch count: every reply but the synthetic ones.
bool isNamed(const Reply& reply) {
    // A reply with no model still counts as named; only an explicit synthetic name is skipped.
    return !reply.model || *reply.model != kSynthetic;
}

// The figures of one chat's row, summed over its replies in the window, in order.
struct KeptReplies {
    // One context per kept reply, in reading order, for the row's median and maximum.
    std::vector<int64_t> contexts;
    int64_t totalTokens = 0;
    double units = 0.0;
    int64_t comebacks = 0;
    int64_t comebackResave = 0;
    int64_t compactions = 0;
    int64_t switches = 0;
    int64_t switchResave = 0;
    std::vector<std::pair<std::string, int64_t>> models;  // in order of first appearance; no model is "null"
    // Where each name sits in `models`, keyed by views of the replies' own names, which outlive this. A chat
    // can hold any number of names, and a search of `models` per reply would be quadratic.
    std::unordered_map<std::string_view, size_t> modelIndex;
    size_t lastModel = 0;  // index into `models` of the previous reply's name: replies mostly repeat it
    // Points into the chat's own reply vector, which outlives this struct inside addChatRow.
    const Reply* previousNamed = nullptr;

    // Example of a switch count: models A, <synthetic>, A, B. The synthetic reply is skipped, A
    // then A is no switch, and A then B is one switch, whose resave is B's cacheWrite.
    void add(const Reply& reply) {
        contexts.push_back(reply.context);
        totalTokens = satAdd(totalTokens, satAdd(reply.context, reply.output));
        units += referenceCostUnits(reply);
        if (isReferenceComeback(reply)) {
            ++comebacks;
            comebackResave = satAdd(comebackResave, reply.cacheWrite);
        }
        if (reply.compaction) ++compactions;
        // Two replies without a model have the same model; one without and one with a model do not.
        if (isNamed(reply)) {
            if (previousNamed && previousNamed->model != reply.model) {
                ++switches;
                switchResave = satAdd(switchResave, reply.cacheWrite);
            }
            previousNamed = &reply;
        }
        // The view either borrows the reply's string or a literal, so either one outlives the
        // struct and can serve as a map key.
        const std::string_view model = reply.model ? std::string_view(*reply.model) : std::string_view("null");
        // Fast path: a reply with the same name as the previous one skips the hash lookup. The
        // bound test only matters for the first reply, when `models` is empty. Example: A, A, B, A
        // gives [(A,3),(B,1)].
        if (lastModel >= models.size() || models[lastModel].first != model) {
            // try_emplace keeps an existing index, so a name met again goes back to its first slot
            // and its order of first appearance holds.
            const auto [slot, added] = modelIndex.try_emplace(model, models.size());
            if (added) models.emplace_back(model, 0);
            lastModel = slot->second;
        }
        ++models[lastModel].second;
    }
};

}  // namespace

// Orders month labels and health keys by the shared canonical text comparison.
bool ReferenceSections::StandardOrder::operator()(const std::string& a, const std::string& b) const {
    return Text::compareCanonical(a, b) < 0;
}

ReferenceSections::ReferenceSections(FixedOffset tz, TimeWindow window, std::optional<Instant> split)
    : m_tz(tz), m_window(window), m_split(split) {}

// Every chat is counted, even one with nothing in the window. The helpers each touch their own
// members.
void ReferenceSections::add(const ChatLog& chat) {
    ++m_chatCount;
    addTotals(chat);
    addGapGroups(chat);
    addChatRow(chat);
    addStartingWeight(chat);
    addImages(chat);
    addComposition(chat);
    addHealth(chat.health);
}

void ReferenceSections::addHealth(const std::map<std::string, int64_t>& health) {
    // operator[] starts a new key at zero, so keys met in any chat merge into one sum.
    for (const auto& [key, count] : health) m_health[key] = satAdd(m_health[key], count);
}

void ReferenceSections::addTotals(const ChatLog& chat) {
    // Helper chats feed the token sums but not the main-chat contexts or comebacks.
    const bool mainChat = !chat.isHelper;
    for (const Reply& reply : chat.replies) {
        if (!m_window.contains(reply.t)) continue;
        m_summary.addReply(reply, mainChat);
        // Each reply goes to its day number in m_tz, and operator[] creates the day on first use.
        m_days[reply.t.day(m_tz)].addReply(reply, mainChat);
        // A reply exactly at the split time falls into the after side, since only times strictly
        // earlier go before.
        if (m_split) (reply.t < *m_split ? m_before : m_after).addReply(reply, mainChat);
    }
    for (const TypedMessage& typed : chat.typed) {
        if (!m_window.contains(typed.t)) continue;
        m_summary.addTyped(typed);
        // A day that holds only typed messages is dropped when the days are written.
        m_days[typed.t->day(m_tz)].addTyped(typed);
        if (m_split) (*typed.t < *m_split ? m_before : m_after).addTyped(typed);
    }
}

void ReferenceSections::addGapGroups(const ChatLog& chat) {
    for (const Reply& reply : chat.replies) {
        if (!m_window.contains(reply.t)) continue;
        // The total takes every windowed reply, including those in no group. The groups' shares of
        // all resaving therefore need not add to 100.
        m_gapTotal = satAdd(m_gapTotal, reply.cacheWrite);
        const auto index = gapGroupOf(reply.gap);
        // Replies whose gap maps to no group add only to the total above.
        if (!index) continue;
        GapGroup& group = m_gapGroups[*index];
        ++group.replies;
        if (resavedOverHalf(reply)) ++group.resaving;
        group.cacheWrite = satAdd(group.cacheWrite, reply.cacheWrite);
    }
}

void ReferenceSections::addChatRow(const ChatLog& chat) {
    // Pointers keep the chat's own order, so "first" and "last" are the first and last kept
    // replies in reading order.
    std::vector<const Reply*> kept;
    for (const Reply& reply : chat.replies)
        if (m_window.contains(reply.t)) kept.push_back(&reply);
    // A chat with nothing in the window gets no row, so the median and max_element below never see
    // an empty list.
    if (kept.empty()) return;
    KeptReplies figures;
    for (const Reply* reply : kept) figures.add(*reply);

    int64_t typedMessages = 0;
    for (const TypedMessage& typed : chat.typed)
        if (m_window.contains(typed.t) && typed.chars > 0) ++typedMessages;
    int64_t imagesTyped = 0;
    for (const ImageRef& image : chat.images)
        if (m_window.contains(image.t) && image.source == ImageRef::Source::typed) ++imagesTyped;

    JSONValue row = JSONValue::object();
    row.add("chat", JSONValue::string(chat.id));
    row.add("project", JSONValue::string(chat.project));
    row.add("helper", JSONValue::boolean(chat.isHelper));
    row.add("parent", JSONValue::string(chat.parent));
    row.add("first", JSONValue::string(kept.front()->t.iso8601(m_tz)));
    row.add("last", JSONValue::string(kept.back()->t.iso8601(m_tz)));
    row.add("replies", JSONValue::integer(static_cast<int64_t>(kept.size())));
    row.add("first_context", JSONValue::integer(kept.front()->context));
    row.add("median_context", JSONValue::integer(PythonCompat::median(figures.contexts)));
    row.add("max_context", JSONValue::integer(*std::max_element(figures.contexts.begin(), figures.contexts.end())));
    row.add("total_tokens", JSONValue::integer(figures.totalTokens));
    row.add("cost_units", JSONValue::integer(PythonCompat::toInt(figures.units)));
    row.add("comebacks", JSONValue::integer(figures.comebacks));
    row.add("comeback_resave", JSONValue::integer(figures.comebackResave));
    row.add("typed_messages", JSONValue::integer(typedMessages));
    row.add("images_typed", JSONValue::integer(imagesTyped));
    row.add("compactions", JSONValue::integer(figures.compactions));
    row.add("model_switches", JSONValue::integer(figures.switches));
    row.add("model_switch_resave", JSONValue::integer(figures.switchResave));
    JSONValue models = JSONValue::object();
    for (const auto& [model, count] : figures.models) models.add(model, JSONValue::integer(count));
    row.add("models", std::move(models));
    // The total is kept beside the row so chatRows() can sort without reading the JSON.
    m_chatRows.push_back({figures.totalTokens, std::move(row)});
}

// Ignores the window: each chat's first reply in the whole log counts toward its month.
void ReferenceSections::addStartingWeight(const ChatLog& chat) {
    if (chat.replies.empty()) return;
    const std::string groupName = chat.isHelper ? "helpers" : "main";
    auto group = std::find_if(m_startingWeight.begin(), m_startingWeight.end(),
                              [&](const auto& entry) { return entry.first == groupName; });
    // There are at most two groups, so a linear search is enough, and appending keeps them in
    // first-use order.
    if (group == m_startingWeight.end()) group = m_startingWeight.insert(m_startingWeight.end(), {groupName, {}});
    const Reply& first = chat.replies.front();
    // The month is taken in m_tz; StandardOrder sorts the labels within a group.
    group->second[first.t.monthLabel(m_tz)].push_back(first.context);
}

void ReferenceSections::addImages(const ChatLog& chat) {
    // Reply and compaction times of the whole chat, sorted so that counting between two times is a search.
    std::vector<int64_t> replyTimes;
    std::vector<int64_t> compactionTimes;
    for (const Reply& reply : chat.replies) {
        replyTimes.push_back(reply.t.micros);
        if (reply.compaction) compactionTimes.push_back(reply.t.micros);
    }
    // The search bounds below need both lists sorted, whatever order the log holds them in.
    std::sort(replyTimes.begin(), replyTimes.end());
    std::sort(compactionTimes.begin(), compactionTimes.end());

    for (const ImageRef& image : chat.images) {
        if (!m_window.contains(image.t)) continue;
        const int64_t at = image.t->micros;
        // Replies after the image re-read it until the next compaction drops it from the context.
        const auto from = std::upper_bound(replyTimes.begin(), replyTimes.end(), at);
        const auto nextCompaction = std::upper_bound(compactionTimes.begin(), compactionTimes.end(), at);
        const auto to = nextCompaction == compactionTimes.end()
                            ? replyTimes.end()
                            : std::lower_bound(from, replyTimes.end(), *nextCompaction);
        const auto rereads = static_cast<int64_t>(to - from);

        // Tallies are kept per chat id and per image source, both in code-point order.
        ImageAcc& acc = m_images[chat.id][std::string(toRaw(image.source))];
        // An image without a known size adds no tokens but is counted in `unknown`.
        const int64_t tokens = image.tokens.value_or(0);
        ++acc.count;
        acc.tokens = satAdd(acc.tokens, tokens);
        if (!image.tokens) ++acc.unknown;
        acc.carried = satAdd(acc.carried, satMul(tokens, rereads));
    }
}

void ReferenceSections::addComposition(const ChatLog& chat) {
    // Only main chats with at least one reply get an entry; composition is not limited to the
    // window.
    if (chat.isHelper || chat.replies.empty()) return;
    std::vector<std::pair<std::string, int64_t>> shares;
    std::vector<std::pair<std::string, int64_t>> tools;
    int64_t total = 0;
    for (const auto& [key, chars] : chat.composition) {
        // Tool percentages use the same non-tool total as the shares, so they show each tool's
        // size relative to the other kinds.
        if (key.starts_with(kToolPrefix)) {
            tools.emplace_back(key.substr(kToolPrefix.size()), chars);
        } else {
            shares.emplace_back(key, chars);
            total = satAdd(total, chars);
        }
    }
    // Largest first; equal values in standard text order of their keys (the prefix "tool:" does not change it).
    const auto byValue = [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return Text::compareCanonical(a.first, b.first) < 0;
    };
    std::stable_sort(shares.begin(), shares.end(), byValue);
    std::stable_sort(tools.begin(), tools.end(), byValue);

    JSONValue sharesPct = JSONValue::object();
    for (const auto& [key, chars] : shares)
        sharesPct.add(key, JSONValue::number(PythonCompat::intPercent(chars, total)));
    JSONValue toolsPct = JSONValue::object();
    for (const auto& [name, chars] : tools)
        toolsPct.add(name, JSONValue::number(PythonCompat::intPercent(chars, total)));

    JSONValue entry = JSONValue::object();
    entry.add("total_chars", JSONValue::integer(total));
    entry.add("shares_pct", std::move(sharesPct));
    entry.add("tool_output_by_tool_pct", std::move(toolsPct));

    // A repeated chat id keeps its first position and takes the newer figures.
    const auto [slot, added] = m_compositionIndex.try_emplace(chat.id, m_composition.size());
    if (added) {
        m_composition.emplace_back(chat.id, std::move(entry));
    } else {
        m_composition[slot->second].second = std::move(entry);
    }
}

JSONValue ReferenceSections::gapGroups() const {
    JSONValue groups = JSONValue::object();
    // Every group is written, in kGapGroupNames order, even one with no replies.
    for (size_t i = 0; i < kGapGroupNames.size(); ++i) {
        const GapGroup& group = m_gapGroups[i];
        JSONValue value = JSONValue::object();
        value.add("replies", JSONValue::integer(group.replies));
        value.add("pct_resaved_over_half", JSONValue::number(PythonCompat::intPercent(group.resaving, group.replies)));
        value.add("cache_write", JSONValue::integer(group.cacheWrite));
        value.add("pct_of_all_resaving", JSONValue::number(PythonCompat::intPercent(group.cacheWrite, m_gapTotal)));
        groups.add(std::string(kGapGroupNames[i]), std::move(value));
    }
    return groups;
}

JSONValue ReferenceSections::daily() const {
    JSONValue days = JSONValue::object();
    for (const auto& [day, totals] : m_days)
        if (totals.replies() > 0) days.add(dayText(day), totals.block());
    return days;
}

JSONValue ReferenceSections::chatRows() const {
    std::vector<const ChatRow*> order;
    order.reserve(m_chatRows.size());
    // Sorting pointers avoids copying each row's JSON. The stable sort keeps arrival order among
    // equal totals, largest first.
    for (const ChatRow& row : m_chatRows) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(),
                     [](const ChatRow* a, const ChatRow* b) { return a->totalTokens > b->totalTokens; });
    JSONValue rows = JSONValue::array();
    for (const ChatRow* row : order) rows.push(row->row);
    return rows;
}

JSONValue ReferenceSections::startingWeightAllTime() const {
    JSONValue groups = JSONValue::object();
    // Groups appear in first-use order, and months within each group in StandardOrder.
    for (const auto& [name, months] : m_startingWeight) {
        JSONValue group = JSONValue::object();
        for (const auto& [month, contexts] : months) {
            JSONValue value = JSONValue::object();
            value.add("chats", JSONValue::integer(static_cast<int64_t>(contexts.size())));
            value.add("median", JSONValue::integer(PythonCompat::median(contexts)));
            group.add(month, std::move(value));
        }
        groups.add(name, std::move(group));
    }
    return groups;
}

JSONValue ReferenceSections::images() const {
    JSONValue section = JSONValue::object();
    for (const auto& [chatId, labels] : m_images) {
        for (const auto& [label, acc] : labels) {
            JSONValue value = JSONValue::object();
            value.add("count", JSONValue::integer(acc.count));
            value.add("tokens", JSONValue::integer(acc.tokens));
            value.add("unknown_dims", JSONValue::integer(acc.unknown));
            value.add("carried_rereads", JSONValue::integer(acc.carried));
            // Keys join chat id and source label. Their order follows the nested maps, chat first,
            // not a sort of the joined text.
            section.add(chatId + ":" + label, std::move(value));
        }
    }
    return section;
}

JSONValue ReferenceSections::composition() const {
    JSONValue section = JSONValue::object();
    // Entries keep first-appearance order and are copied, so the section can be built more than
    // once.
    for (const auto& [chatId, entry] : m_composition) section.add(chatId, entry);
    return section;
}

JSONValue ReferenceSections::formatHealth() const {
    JSONValue section = JSONValue::object();
    for (const auto& [key, count] : m_health) section.add(key, JSONValue::integer(count));
    return section;
}

JSONValue ReferenceSections::beforeAfter(const std::string& splitText) const {
    JSONValue value = JSONValue::object();
    value.add("split", JSONValue::string(splitText));
    // Without a split both sides were never fed and render as empty blocks.
    value.add("before", m_before.block());
    value.add("after", m_after.block());
    return value;
}

}  // namespace plovik
