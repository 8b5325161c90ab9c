#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace plovik {

// How a setting is read back. Stored values are read leniently: a value of another type than the reading expects
// counts as absent (and stays stored until it is next written), so a hand-edited or older file never stops the
// app.
enum class PreferenceReading {
    boolean,   // a Boolean only when a Boolean is stored; the text "false" is not one
    switchOn,  // on unless the Boolean false or the number 0 is stored: a switch that only an explicit off turns off
    text,      // a text, often the raw value of an enumeration
    integer,   // a whole number
    date,      // a point in time; no default
    data,      // bytes (bookmarks, settings kept as JSON); no default
};

struct PreferenceKey {
    std::string_view name;
    PreferenceReading reading;
    // The value read when nothing usable is stored; none for dates and data.
    std::variant<std::monostate, bool, int64_t, std::string_view> fallback;

    bool defaultBoolean() const { return std::get<bool>(fallback); }
    int64_t defaultInteger() const { return std::get<int64_t>(fallback); }
    std::string_view defaultText() const { return std::get<std::string_view>(fallback); }
};

// Every setting the app keeps in its preferences file, with how it is read and its default.
namespace PreferenceKeys {

using R = PreferenceReading;

// Reading the logs and scanning.
inline constexpr PreferenceKey scanOnOpen{"scanOnOpen", R::switchOn, true};
inline constexpr PreferenceKey scanSchedule{"scanSchedule", R::text, std::string_view("weekly")};
inline constexpr PreferenceKey scheduleStart{"scheduleStart", R::date, {}};
inline constexpr PreferenceKey lastScheduledScan{"lastScheduledScan", R::date, {}};
inline constexpr PreferenceKey scheduleNotify{"scheduleNotify", R::switchOn, true};

// Folders kept across launches, as bookmarks (FolderAccess).
inline constexpr PreferenceKey claudeFolderBookmark{"claudeFolderBookmark", R::data, {}};
inline constexpr PreferenceKey projectsFolderBookmark{"projectsFolderBookmark", R::data, {}};

// The numbers: plan, thresholds, prices and the trend's markers. The JSON-valued ones are data holding JSON.
inline constexpr PreferenceKey moneyPlan{"moneyPlan", R::text, std::string_view("pro")};
inline constexpr PreferenceKey findingSettings{"findingSettings", R::data, {}};
inline constexpr PreferenceKey priceTable{"priceTable", R::data, {}};
inline constexpr PreferenceKey planHistory{"planHistory", R::data, {}};
inline constexpr PreferenceKey trendMarkers{"trendMarkers", R::data, {}};

// The summary file for Claude.
inline constexpr PreferenceKey summaryFile{"summaryFile", R::switchOn, true};
inline constexpr PreferenceKey summaryChatTitles{"summaryChatTitles", R::boolean, false};

// The shell, the welcome sheet and the help window.
inline constexpr PreferenceKey welcomeAtLaunch{"welcomeAtLaunch", R::boolean, true};
inline constexpr PreferenceKey welcomeSawAdvice{"welcomeSawAdvice", R::boolean, false};
inline constexpr PreferenceKey screen{"screen", R::text, std::string_view("Dashboard")};
inline constexpr PreferenceKey helpPage{"helpPage", R::text, std::string_view("welcome")};
inline constexpr PreferenceKey mainWindowFrame{"mainWindowFrame", R::data, {}};  // QWidget::saveGeometry

// View choices of the screens.
inline constexpr PreferenceKey dashboardPeriod{"dashboardPeriod", R::text, std::string_view("7 days")};
inline constexpr PreferenceKey exportFormat{"exportFormat", R::integer, int64_t{0}};  // 1 is Markdown
// The folder the last export was saved in, where the next one starts; empty: the home folder.
inline constexpr PreferenceKey exportFolder{"exportFolder", R::text, std::string_view("")};
inline constexpr PreferenceKey chatsSort{"chatsSort", R::text, std::string_view("last")};
inline constexpr PreferenceKey chatsAscending{"chatsAscending", R::boolean, false};
inline constexpr PreferenceKey trendGrouping{"trendGrouping", R::text, std::string_view("week")};
inline constexpr PreferenceKey trendMeasure{"trendMeasure", R::text, std::string_view("$ per message")};
inline constexpr PreferenceKey whatIfHabit{"whatIfHabit", R::text, std::string_view("Hand off at a size")};
inline constexpr PreferenceKey whatIfHandOffK{"whatIfHandOffK", R::integer, int64_t{150}};
inline constexpr PreferenceKey whatIfBreakMinutes{"whatIfBreakMinutes", R::integer, int64_t{60}};
inline constexpr PreferenceKey whatIfBreakK{"whatIfBreakK", R::integer, int64_t{100}};
inline constexpr PreferenceKey whatIfCompactK{"whatIfCompactK", R::integer, int64_t{200}};

inline constexpr std::array all{
    scanOnOpen,
    scanSchedule,
    scheduleStart,
    lastScheduledScan,
    scheduleNotify,
    claudeFolderBookmark,
    projectsFolderBookmark,
    moneyPlan,
    findingSettings,
    priceTable,
    planHistory,
    trendMarkers,
    summaryFile,
    summaryChatTitles,
    welcomeAtLaunch,
    welcomeSawAdvice,
    screen,
    helpPage,
    mainWindowFrame,
    dashboardPeriod,
    exportFormat,
    exportFolder,
    chatsSort,
    chatsAscending,
    trendGrouping,
    trendMeasure,
    whatIfHabit,
    whatIfHandOffK,
    whatIfBreakMinutes,
    whatIfBreakK,
    whatIfCompactK,
};

// Each default suits its key's reading (a reader would throw otherwise), and no name is used twice.
consteval bool tableIsConsistent() {
    for (size_t i = 0; i < all.size(); ++i) {
        const PreferenceKey& key = all[i];
        switch (key.reading) {
            case R::boolean:
            case R::switchOn:
                if (!std::holds_alternative<bool>(key.fallback)) return false;
                break;
            case R::text:
                if (!std::holds_alternative<std::string_view>(key.fallback)) return false;
                break;
            case R::integer:
                if (!std::holds_alternative<int64_t>(key.fallback)) return false;
                break;
            case R::date:
            case R::data:
                if (!std::holds_alternative<std::monostate>(key.fallback)) return false;
                break;
        }
        for (size_t j = 0; j < i; ++j)
            if (all[j].name == key.name) return false;
    }
    return true;
}
static_assert(tableIsConsistent());

}  // namespace PreferenceKeys

}  // namespace plovik
