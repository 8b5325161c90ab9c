#pragma once

#include "app/models/Money.h"
#include "core/analysis/ChatSummary.h"
#include "core/analysis/Plan.h"
#include "core/common/RawValues.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plovik {

class Preferences;

// What the Chats screen lists and in which order, as plain functions of the model's chats: which are rows, the
// project chips, the sort and its header.
namespace ChatsSort {

enum class SortKey { chat, project, replies, peak, median, usd, typed, last };
inline constexpr RawTable<SortKey, 8> kSortKeyRaw = {{
    {SortKey::chat, "chat"},
    {SortKey::project, "project"},
    {SortKey::replies, "replies"},
    {SortKey::peak, "peak"},
    {SortKey::median, "median"},
    {SortKey::usd, "usd"},
    {SortKey::typed, "typed"},
    {SortKey::last, "last"},
}};
inline constexpr auto kAllSortKeys = valuesOf(kSortKeyRaw);

struct Sort {
    SortKey key = SortKey::last;
    bool ascending = false;
    bool operator==(const Sort&) const = default;
};

// "chatsSort" and "chatsAscending": nothing stored, or a key that is no raw value, reads as last reply, newest first.
Sort storedSort(const Preferences& preferences);
void storeSort(Preferences& preferences, Sort sort);
// A header click: the current key flips the direction; a new key sorts text A to Z and numbers and dates largest or
// newest first.
Sort chooseSort(Sort current, SortKey key);

// Where the numbers are on their way to the screen. Until the first numbers exist, and while numbers without a
// chat may still be followed by some, the screen shows that it is reading rather than "No chats yet.".
struct Reading {
    bool hasNumbers = false;     // the model holds an analysis
    bool hasChats = false;       // its chats count at least one
    bool storeOpening = false;   // the store is being opened: its chats are not loaded yet
    bool scanning = false;       // a scan may bring the first chats
    bool building = false;       // numbers are being built
    bool numbersBehind = false;  // the stored data moved since the numbers were built, and a rebuild follows
    bool failed = false;         // the last build failed: no numbers are coming
};
bool stillReading(const Reading& reading);

// The main chats of the model's list, in its order: a helper chat is counted into its parent and is never a row.
std::vector<const ChatSummary*> mainChats(const std::vector<ChatSummary>& chats);

// A project filter chip; "All projects" has no project.
struct Chip {
    std::optional<std::string> project;
    QString title;
    int64_t count = 0;
    bool selected = false;
    QString toolTip;  // the raw project key
    bool operator==(const Chip&) const = default;
};
// "All projects", then one chip per project key, most chats first, then by display name, then by key.
std::vector<Chip> chips(const std::vector<const ChatSummary*>& main, const std::optional<std::string>& project);

// The dollars the "$" column sorts by, in the current plan's money: 0 without a price or, on a subscription plan,
// without a rate.
double usdSortValue(const ChatSummary& chat, const Money& money);

// One row: the chat, its money and its "$" sort value, worked out once.
struct Row {
    const ChatSummary* chat = nullptr;
    Money money;
    double usdSort = 0;
};
using MoneyFor = std::function<Money(const ChatSummary& chat)>;
// The main chats of the project (all without one), sorted stably ascending by the key; descending is that list
// reversed, so equal chats come in reverse model order.
std::vector<Row> sortRows(const std::vector<const ChatSummary*>& main, const std::optional<std::string>& project,
                          Sort sort, const MoneyFor& money);

// The sortable columns in display order, then the growth graph's.
struct Column {
    SortKey key = SortKey::chat;
    QString title;
    int width = 0;  // 0: all width left over
    bool trailing = false;
};
const std::vector<Column>& columns();
// The cell's title: "$" reads "$ Pro", "$ Max 5×" or "$ Max 20×" off the API plan.
QString headerTitle(SortKey key, Plan plan);

inline constexpr int kGrowthWidth = 110;
inline constexpr int kGrowthHeight = 24;

}  // namespace ChatsSort

}  // namespace plovik
