#pragma once

#include "core/common/RawValues.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace plovik {

// The eight screens of the main window, in the order of the top bar's tabs. The raw value is also the tab's title;
// the user's settings name a screen by it (exactly: "Start" is the starting-weight screen).
enum class Screen { dashboard, findings, trend, chats, startingWeight, whatIf, nudges, sources };

inline constexpr RawTable<Screen, 8> kScreenRaw = {{
    {Screen::dashboard, "Dashboard"},
    {Screen::findings, "Findings"},
    {Screen::trend, "Trend"},
    {Screen::chats, "Chats"},
    {Screen::startingWeight, "Start"},
    {Screen::whatIf, "What-if"},
    {Screen::nudges, "Nudges"},
    {Screen::sources, "Sources"},
}};
inline constexpr auto kAllScreens = valuesOf(kScreenRaw);

inline std::string_view toRaw(Screen screen) {
    return rawOf(kScreenRaw, screen);
}
// Exact, case-sensitive: any other text is no screen.
inline std::optional<Screen> screenFromRaw(std::string_view raw) {
    return fromRawIn(kScreenRaw, raw);
}
std::optional<Screen> screenFromRaw(QStringView raw);

QString title(Screen screen);
// The symbol of its tab (app/look/Symbols).
QString symbol(Screen screen);
// The help page that the top bar's help button opens while the screen is shown.
QString helpTopic(Screen screen);

}  // namespace plovik
