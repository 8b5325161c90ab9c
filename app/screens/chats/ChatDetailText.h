#pragma once

#include "app/models/Money.h"
#include "app/widgets/MetricTile.h"
#include "core/analysis/ChatSummary.h"
#include "core/logs/ChatLog.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What the page of one chat says, as plain functions of the chat's summary and the window's values, so that each
// text is tested without a widget.
namespace plovik::ChatDetailText {

// The page's header: the project and chat id always, then up to three lines under them.
struct Header {
    QString project;
    QString chatID;
    bool helper = false;
    // The first prompt in typographic quotes, else the title; none when the title is the chat id.
    std::optional<QString> prompt;
    // "Worked on: " and the edited files' names; none without edited files.
    std::optional<QString> workedOn;
    QString workedOnTip;  // every edited path, one per line
    QString span;         // first – last · model · id
};
Header header(const ChatSummary& summary);

// The entry name of the model in the built-in price table (never a name the user gave an entry), else the model
// itself, else "unknown model".
QString modelLabel(const std::optional<std::string>& model);

// Replies, peak size, cost and comebacks. Over the red line means strictly above it.
std::array<MetricTileSpec, 4> tiles(const ChatSummary& summary, int64_t redLine, const Money& money);
// The cost tile's note: month share, chat and helpers, API-equivalent, background use; never empty.
QString costNote(const ChatSummary& summary, const Money& money);

// How a chat's re-save cause is named and coloured, on the timeline and in the re-saves panel.
QString causeLabel(ResaveCause cause);
QColor causeColour(ResaveCause cause);

// Where the images and helpers panels go at a page width.
struct Layout {
    bool images = false;   // the images panel shows
    bool helpers = false;  // the helpers panel shows
    bool sideBySide = false;
    bool operator==(const Layout&) const = default;
};
Layout layout(int width, bool hasImages, bool hasHelpers);

inline constexpr int kInitialWidth = 1000;
inline constexpr int kWideWidth = 1300;

// What the page shows under its back row: nothing before the numbers are built, then that it is reading the chat
// until its detail arrives.
enum class Body { nothing, loading, notFound, detail };
// `answered`: a run for the page's current key has returned; `hasDetail`: a detail is held (maybe an older key's).
// With numbers to read the chat from, the page reads until one of them holds.
Body body(bool hasDetail, bool answered);

}  // namespace plovik::ChatDetailText
