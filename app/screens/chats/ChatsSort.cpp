/*
 * Lists the Chats screen's chats: it keeps the chosen sort in preferences, drops helper chats,
 * counts chats per project for the chips, and filters and sorts the rows. sortRows attaches each
 * chat's money and its dollar sort value, then orders the rows stably by the chosen key. It
 * reverses them for descending order, so ties come out in reverse of the chats' own order. columns
 * and headerTitle give the header's columns, with the dollar title naming the plan.
 */
#include "app/screens/chats/ChatsSort.h"

#include "app/look/LogText.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/common/Text.h"

#include <QCollator>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace plovik::ChatsSort {

namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Key>
void sortBy(std::vector<Row>& rows, Key key) {
    // Stable, so rows with equal keys keep their earlier order.
    std::stable_sort(rows.begin(), rows.end(), [&key](const Row& a, const Row& b) { return key(a) < key(b); });
}

// The rows at the positions `order` lists.
std::vector<Row> inOrder(const std::vector<Row>& rows, const std::vector<size_t>& order) {
    // The rows are copied into their new order.
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order) sorted.push_back(rows[i]);
    return sorted;
}

}  // namespace

Sort storedSort(const Preferences& preferences) {
    return {preferences.rawValue(PreferenceKeys::chatsSort, kSortKeyRaw),
            preferences.boolean(PreferenceKeys::chatsAscending)};
}

void storeSort(Preferences& preferences, Sort sort) {
    preferences.set(PreferenceKeys::chatsSort, PreferenceValue::text(qs(rawOf(kSortKeyRaw, sort.key))));
    preferences.set(PreferenceKeys::chatsAscending, PreferenceValue::boolean(sort.ascending));
}

Sort chooseSort(Sort current, SortKey key) {
    // Choosing the current column again flips its direction. For example, {usd, descending}
    // becomes {usd, ascending}. A new column starts ascending for chat and project (A to Z) and
    // descending for the numbers (largest or newest first).
    if (key == current.key) return {key, !current.ascending};
    return {key, key == SortKey::chat || key == SortKey::project};
}

bool stillReading(const Reading& reading) {
    // Without numbers, the screen is still reading even if something failed. Once there are chats
    // or a failure, it is not. Otherwise, any stage still running keeps it reading.
    if (!reading.hasNumbers) return true;
    if (reading.hasChats || reading.failed) return false;
    return reading.storeOpening || reading.scanning || reading.building || reading.numbersBehind;
}

// The pointers point into `chats` and stay valid only while that vector is unchanged.
std::vector<const ChatSummary*> mainChats(const std::vector<ChatSummary>& chats) {
    std::vector<const ChatSummary*> main;
    main.reserve(chats.size());
    for (const ChatSummary& chat : chats)
        if (!chat.isHelper) main.push_back(&chat);
    return main;
}

std::vector<Chip> chips(const std::vector<const ChatSummary*>& main, const std::optional<std::string>& project) {
    // Counted by hash: the keys are long paths that differ late, which an ordered map compares many times a chat.
    std::unordered_map<std::string_view, int64_t> counts;
    // The string_view keys point into the chats' project strings.
    for (const ChatSummary* chat : main) ++counts[chat->project];
    struct Counted {
        std::string key;
        std::string name;
        int64_t count;
    };
    std::vector<Counted> projects;
    for (const auto& [key, count] : counts)
        projects.push_back({std::string(key), ProjectName::displayName(key), count});
    // Most chats first, then by canonical name, then by raw key, so two projects with the same
    // count and name still get a fixed order.
    std::sort(projects.begin(), projects.end(), [](const Counted& a, const Counted& b) {
        if (a.count != b.count) return a.count > b.count;
        if (const int names = Text::compareCanonical(a.name, b.name)) return names < 0;
        return a.key < b.key;
    });
    std::vector<Chip> out;
    // The first chip counts every main chat and is selected when no project is chosen. Each
    // project chip is selected when its key equals the chosen project.
    out.push_back({std::nullopt, QStringLiteral("All projects"), static_cast<int64_t>(main.size()), !project, {}});
    for (const Counted& p : projects)
        out.push_back({p.key, LogText::line(p.name), p.count, project == p.key, qs(p.key)});
    return out;
}

// Chats without a total sort as 0. On the api plan the total is used as it is; on other plans it
// is multiplied by the rate, or 0 without one. For example, 12.5 at rate 0.2 sorts as 2.5.
double usdSortValue(const ChatSummary& chat, const Money& money) {
    const std::optional<double> total = chat.usdWithHelpers();
    if (!total) return 0;
    if (money.plan == Plan::api) return *total;
    return money.rate ? *total * *money.rate : 0;
}

std::vector<Row> sortRows(const std::vector<const ChatSummary*>& main, const std::optional<std::string>& project,
                          Sort sort, const MoneyFor& money) {
    std::vector<Row> rows;
    rows.reserve(main.size());
    for (const ChatSummary* chat : main) {
        // The project filter is applied before sorting, so only the chosen project's chats are
        // sorted.
        if (project && chat->project != *project) continue;
        Row row{chat, money(*chat), 0};
        row.usdSort = usdSortValue(*chat, row.money);
        rows.push_back(row);
    }
    switch (sort.key) {
        case SortKey::chat: {
            // The order file browsers use: the locale's, case-insensitive, digits by their value.
            QCollator collator;
            collator.setNumericMode(true);
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            // Each title's sort key is made once: tens of thousands of chats take a few hundred thousand compares.
            std::vector<QCollatorSortKey> titles;
            titles.reserve(rows.size());
            for (Row& row : rows) titles.push_back(collator.sortKey(qs(row.chat->title())));
            std::vector<size_t> order(rows.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            // Indices are sorted against the precomputed keys, and the rows are then rebuilt once
            // in that order. The sort is stable, so equal titles keep their earlier order.
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return titles[a].compare(titles[b]) < 0; });
            rows = inOrder(rows, order);
            break;
        }
        case SortKey::project: {
            // The projects' display names are put in order once; the rows then sort by that rank.
            std::map<std::string_view, std::string> names;
            for (const Row& row : rows)
                if (!names.contains(row.chat->project))
                    names.emplace(row.chat->project, ProjectName::displayName(row.chat->project));
            std::vector<std::pair<std::string_view, const std::string*>> byName;
            byName.reserve(names.size());
            for (const auto& [key, name] : names) byName.emplace_back(key, &name);
            std::stable_sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) {
                return Text::compareCanonical(*a.second, *b.second) < 0;
            });
            std::map<std::string_view, size_t> rank;
            for (size_t i = 0; i < byName.size(); ++i) {
                // Projects whose names compare equal share a rank, so that their chats mix by last reply.
                const bool same = i > 0 && Text::compareCanonical(*byName[i - 1].second, *byName[i].second) == 0;
                // For example, names Alpha, Beta, Beta get ranks 0, 1, 1: the second Beta takes
                // its predecessor's rank.
                rank.emplace(byName[i].first, same ? rank.at(byName[i - 1].first) : i);
            }
            std::vector<std::pair<size_t, int64_t>> keys;
            keys.reserve(rows.size());
            // Pairs compare by rank and then by last reply, so within a project older chats come
            // first. Descending order reverses both.
            for (const Row& row : rows) keys.emplace_back(rank.at(row.chat->project), row.chat->last.micros);
            std::vector<size_t> order(rows.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
            rows = inOrder(rows, order);
            break;
        }
        case SortKey::replies:
            sortBy(rows, [](const Row& r) { return r.chat->replies; });
            break;
        case SortKey::peak:
            sortBy(rows, [](const Row& r) { return r.chat->maxContext; });
            break;
        case SortKey::median:
            sortBy(rows, [](const Row& r) { return r.chat->medianContext.value_or(0); });
            break;
        case SortKey::usd:
            sortBy(rows, [](const Row& r) { return r.usdSort; });
            break;
        case SortKey::typed:
            sortBy(rows, [](const Row& r) { return r.chat->typedMessages; });
            break;
        case SortKey::last:
            sortBy(rows, [](const Row& r) { return r.chat->last.micros; });
            break;
    }
    // Reversing after a stable sort gives descending order, with tied rows in reverse of their
    // earlier order.
    if (!sort.ascending) std::reverse(rows.begin(), rows.end());
    return rows;
}

const std::vector<Column>& columns() {
    // Built on the first call and returned by reference, so callers can keep the reference.
    static const std::vector<Column> all = {
        {SortKey::chat, QStringLiteral("Chat"), 0, false},
        {SortKey::project, QStringLiteral("Project"), 100, false},
        {SortKey::replies, QStringLiteral("Replies"), 70, true},
        {SortKey::peak, QStringLiteral("Peak"), 64, true},
        {SortKey::median, QStringLiteral("Median"), 64, true},
        {SortKey::usd, QStringLiteral("$"), 78, true},
        {SortKey::typed, QStringLiteral("Typed"), 54, true},
        {SortKey::last, QStringLiteral("Last reply"), 128, true},
    };
    return all;
}

QString headerTitle(SortKey key, Plan plan) {
    for (const Column& column : columns())
        if (column.key == key) {
            // Off the api plan, the dollar header carries the plan's title after "$". A key not in
            // columns() gets an empty title.
            if (key == SortKey::usd && plan != Plan::api) return QStringLiteral("$ ") + qs(title(plan));
            return column.title;
        }
    return {};
}

}  // namespace plovik::ChatsSort
