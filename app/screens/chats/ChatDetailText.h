#pragma once

#include "app/models/Money.h"
#include "app/widgets/MetricTile.h"
#include "core/analysis/ChatSummary.h"
#include "core/logs/ChatLog.h"

#include <QColor>
#include <QFont>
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
    // The first prompt in typographic quotes (an ellipsis before the closing one when the prompt was kept only in
    // part), else the title; none when the title is the chat id.
    std::optional<QString> prompt;
    // "Worked on: " and the edited files' names; none without edited files.
    std::optional<QString> workedOn;
    QString workedOnTip;  // every edited path, one per line
    QString span;         // first – last · model · id
};
Header header(const ChatSummary& summary);

// The header's prompt as drawn `width` pixels wide in `font`: its lines as they wrap (a long word wraps anywhere), one
// per line of the result, at most `most` of them. A prompt that needs more is cut on the last line with an ellipsis,
// inside its closing quote when it has one.
QString promptLines(const QString& prompt, const QFont& font, int width, int most);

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

// What the page shows under its back row: that it is reading the chat until a run for it answers (before the numbers
// are built too, and after another chat was opened in the page, whose detail it no longer shows), then the chat's
// detail, or that the numbers do not hold the chat.
enum class Body { loading, notFound, detail };
// `answered`: a run for the page's current chat has returned, under these numbers or older ones; `hasDetail`: a
// detail is held.
Body body(bool hasDetail, bool answered);

}  // namespace plovik::ChatDetailText
