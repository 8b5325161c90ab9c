#pragma once

#include "app/models/Money.h"
#include "app/models/Period.h"
#include "app/platform/PreferenceKeys.h"
#include "app/widgets/MetricTile.h"
#include "core/common/RawValues.h"
#include "core/findings/WhatIf.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace plovik {

class Preferences;

// What the What-if screen decides before it draws anything: the habit from the stored sliders, when a replay is
// due, and the texts of its tiles, chat rows and assumptions. Plain functions of plain values, so every case is a
// row of a table.
namespace WhatIf {

// The habits the user can replay; the raw value is the habit's title on the picker and its stored form.
enum class HabitKind { handOff, freshAfterBreak, compact };

inline constexpr RawTable<HabitKind, 3> kHabitKindRaw = {{
    {HabitKind::handOff, "Hand off at a size"},
    {HabitKind::freshAfterBreak, "Fresh start after a break"},
    {HabitKind::compact, "Compact at a size"},
}};
inline constexpr auto kAllHabitKinds = valuesOf(kHabitKindRaw);

QString title(HabitKind kind);
// The tint of the habit's sliders and of the count tile.
QColor colour(HabitKind kind);
// "hand-off" for a count of 1, else "hand-offs"; likewise "fresh start(s)" and "compaction(s)".
QString noun(HabitKind kind, int64_t count);
// Every word's first letter upper-cased, the first after a hyphen too: "hand-offs" gives "Hand-Offs".
QString capitalisedWords(const QString& text);

// One threshold slider of a habit.
struct Slider {
    const PreferenceKey* key = nullptr;
    QString title;
    QString detail;
    int lower = 0;
    int upper = 0;
    int step = 1;
    QString unit;
};
// The habit's sliders, side by side in this order.
std::vector<Slider> sliders(HabitKind kind);
// A stored slider value as used: held within the slider's range, as stored when inside it (even off the step).
int64_t usable(const Slider& slider, int64_t stored);

// The habit and every slider's value, as stored (each value held within its range).
struct Choice {
    HabitKind kind = HabitKind::handOff;
    int64_t handOffK = 150;
    int64_t breakMinutes = 60;
    int64_t breakK = 100;
    int64_t compactK = 200;

    // The value of the slider stored under `key`, of any habit.
    int64_t& value(const PreferenceKey& key);
    int64_t value(const PreferenceKey& key) const;
    bool operator==(const Choice&) const = default;
};
Choice storedChoice(const Preferences& preferences);
// Sizes from thousands of tokens into tokens.
Habit habitOf(const Choice& choice);

// What a replay depends on: a new key replays, an equal one does not.
struct Key {
    Habit habit;
    Period period = Period::week;
    int64_t data = 0;  // the library's data version
    bool building = false;
    bool operator==(const Key&) const = default;
};

// The three result tiles: what the habit would have saved, its share of the cost and how often it fired. On a plan
// without a rate the saving's note says why it reads "—".
std::array<MetricTileSpec, 3> tiles(const WhatIfResult& result, HabitKind kind, const Money& money);

// One changed chat as its row shows it; every text from the logs is for plain display.
struct ChatRow {
    QString file;
    QString name;
    QString detail;  // project · count · cost
    QString saving;  // "≈ $X", or "+$X" when the habit would have cost more
    bool costlier = false;
    bool operator==(const ChatRow&) const = default;
};
inline constexpr size_t kListedChats = 10;
// The first ten changed chats in the result's order, each in its own chat's money.
std::vector<ChatRow> chatRows(const WhatIfResult& result, HabitKind kind,
                              const std::function<Money(std::string_view file)>& moneyForChat);
// Why the rows' dollars read "—", said once under them: Money::noRateText of the period's money when any chat is
// listed; nothing otherwise.
std::optional<QString> chatsMoneyNote(const WhatIfResult& result, const Money& money);
// "and N more" when the result changed more chats than are listed; nothing otherwise.
std::optional<QString> moreChats(const WhatIfResult& result);

// The replay's assumptions, in inline Markdown (bold marks only), for the habit picked now.
std::vector<QString> assumptions(HabitKind kind, const WhatIfResult& result);
// The indicative note's extra sentence: the unpriced replies left out, when there were any.
std::optional<QString> indicativeExtra(int64_t unpricedReplies);

}  // namespace WhatIf

}  // namespace plovik
