/*
 * Groups chats into rows keyed by the month of their first reply, their project when `byProject`
 * is set, and whether they are helper chats, then gives each row its chat count and the median
 * context of those first replies. A chat with no replies is left out. Rows come back sorted by
 * month, then project, then non-helpers before helpers.
 */
#include "core/analysis/StartingWeight.h"

#include "core/analysis/Analysis.h"
#include "core/common/PythonCompat.h"
#include "core/common/Text.h"

#include <algorithm>
#include <unordered_map>

namespace plovik {

// The grouping key joins month, project and helper flag with '|'; a row without a project uses
// "*", e.g. month|*|false.
std::string StartingWeight::id() const {
    std::string out = month;
    out += '|';
    out += project ? std::string_view(*project) : std::string_view("*");
    out += helpers ? "|true" : "|false";
    return out;
}

std::vector<StartingWeight> Analysis::startingWeightRows(bool byProject) const {
    std::vector<StartingWeight> rows;
    // Kept parallel to `rows`: index i of each vector belongs to the same row, and `rowOf` maps a
    // key to that index.
    std::vector<std::vector<int64_t>> weights;  // per row, the first-reply contexts of its chats
    std::unordered_map<std::string, size_t> rowOf;
    for (const ChatLog& chat : m_chats) {
        if (chat.replies.empty()) continue;
        const Reply& first = chat.replies.front();
        StartingWeight key;
        key.month = first.t.monthLabel(m_settings.tz);
        if (byProject) key.project = chat.project;
        key.helpers = chat.isHelper;
        // try_emplace keeps the index of the first chat with this key, so later chats with the
        // same key add to the existing row instead of making a new one.
        const auto [slot, added] = rowOf.try_emplace(key.id(), rows.size());
        if (added) {
            rows.push_back(std::move(key));
            weights.emplace_back();
        }
        weights[slot->second].push_back(first.context);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].chats = static_cast<int64_t>(weights[i].size());
        // Every row holds at least one context, since a row is only created when a chat is added
        // to it.
        rows[i].median = PythonCompat::median(std::move(weights[i]));
    }
    // stable_sort keeps first-seen order among equal rows; a missing project compares as an empty
    // string.
    std::stable_sort(rows.begin(), rows.end(), [](const StartingWeight& a, const StartingWeight& b) {
        if (const int month = Text::compareCanonical(a.month, b.month); month != 0) return month < 0;
        const std::string_view pa = a.project ? std::string_view(*a.project) : std::string_view();
        const std::string_view pb = b.project ? std::string_view(*b.project) : std::string_view();
        if (const int project = Text::compareCanonical(pa, pb); project != 0) return project < 0;
        return !a.helpers && b.helpers;
    });
    return rows;
}

}  // namespace plovik
