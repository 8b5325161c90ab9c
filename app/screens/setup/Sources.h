#pragma once

#include "app/platform/Dialogs.h"
#include "core/common/Instant.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

// What the Sources screen shows of the library, as plain values: the header's badge, the last scan's "took"
// figure, a folder's reply range and its panel's look, and the question asked before a folder is removed.
namespace plovik::Sources {

// From this page width on, the extra folders stand in a column of their own beside the main one.
inline constexpr int kTwoColumnWidth = 1300;
// The width assumed until the page reports its own.
inline constexpr int kStartWidth = 1000;
inline constexpr double kOffOpacity = 0.7;

struct Tinted {
    QString text;
    QColor tint;
    bool operator==(const Tinted&) const = default;
};

// The header's badge: a scan running, then no main folder, then a folder the last scan couldn't open.
Tinted badge(bool scanning, bool hasMainFolder, bool anyUnreachable);

inline bool twoColumns(int pageWidth) {
    return pageWidth >= kTwoColumnWidth;
}

// How long the scan of this run of the program took: "<1 s" below a second, else whole seconds rounded as printf
// rounds them (ties to even); nothing without such a scan.
std::optional<QString> tookText(std::optional<double> seconds);

// The first and last reply's dates joined by an en dash, or "No replies yet" when either is missing.
QString replyRange(std::optional<Instant> first, std::optional<Instant> last);
// The date and time of a scan in the local zone.
QString runTime(Instant when);

struct PanelLook {
    std::optional<QColor> tint;  // the card's edge; none for a folder off or out of reach
    double opacity = 1;
    bool operator==(const PanelLook&) const = default;
};
// A folder whose last scan left places inside it unread is not edged green either: its numbers are incomplete.
PanelLook panelLook(bool enabled, bool reachable, bool complete = true);

// The warning of a folder the last scan couldn't open; the main folder is changed, an extra one re-added.
QString unreachableWarning(bool mainFolder);
// The warning of a folder with places inside that the last scan couldn't list: its numbers may be missing chats.
QString incompleteWarning(size_t unreadableFolders);
// "1 folder couldn't be read", "2 folders couldn't be read", counted in plain digits; the caption of the last
// scan's figure takes the words after the number.
QString foldersNotRead(int64_t count);
QString foldersNotReadCaption(int64_t count);
// The text under the extras' header, with and without extra folders.
QString extrasText(bool hasExtras);

// The confirmation before a folder is forgotten, with the number of its file rows (gone files too) in plain digits.
QString removalMessage(int64_t files, const QString& path);
Alert removalAlert(int64_t files, const QString& path);
inline constexpr int kRemoveButton = 0;

}  // namespace plovik::Sources
