/*
 * Turns library state into the texts, colours and alert that the Sources screen shows. Each
 * function takes plain values and returns a string or a small struct, so the widgets only place
 * what comes back. Several of them pick between wordings by count or by folder kind.
 */
#include "app/screens/setup/Sources.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <fmt/format.h>

namespace plovik::Sources {


// The order of the checks sets priority: a running scan hides both a missing main folder and an
// unreachable one, e.g. scanning true with no main folder still gives the blue scanning badge.
Tinted badge(bool scanning, bool hasMainFolder, bool anyUnreachable) {
    if (scanning) return {QStringLiteral("Scanning\u2026"), Palette::accentBlue};
    if (!hasMainFolder) return {QStringLiteral("Not set up"), Palette::textSecondary};
    if (anyUnreachable) return {QStringLiteral("Folder missing"), Palette::accentAmber};
    return {QStringLiteral("Up to date"), Palette::accentGreen};
}

std::optional<QString> tookText(std::optional<double> seconds) {
    if (!seconds) return std::nullopt;
    // 0.4 gives "<1 s"; exactly 1.0 goes on to the format below and gives "1 s"; 59.6 gives "60
    // s".
    if (*seconds < 1) return QStringLiteral("<1 s");
    return QString::fromStdString(fmt::format("{:.0f} s", *seconds));
}

QString replyRange(std::optional<Instant> first, std::optional<Instant> last) {
    // Either end missing gives the same text; the two dates are not checked against each other.
    if (!first || !last) return QStringLiteral("No replies yet");
    return formatDayWithYear(first->micros) + QStringLiteral(" \u2013 ") + formatDayWithYear(last->micros);
}

QString runTime(Instant when) {
    return formatDateTimeWithYear(when.micros);
}

PanelLook panelLook(bool enabled, bool reachable, bool complete) {
    PanelLook look;
    // The tint is set only when all three hold, so an enabled folder that is out of reach or read
    // in part keeps the default empty tint.
    if (enabled && reachable && complete) look.tint = Palette::accentGreen;
    // Opacity follows only the switch: an unreachable folder that is on stays fully opaque.
    look.opacity = enabled ? 1.0 : kOffOpacity;
    return look;
}

QString unreachableWarning(bool mainFolder) {
    const QString lead = QStringLiteral("Plovik couldn't open this folder on the last scan. What it read earlier is kept. ");
    return lead + (mainFolder ? QStringLiteral("If it moved, click Change\u2026 and choose it again.")
                              : QStringLiteral("If the folder moved, remove it and add it again."));
}

QString incompleteWarning(size_t unreadableFolders) {
    const auto count = static_cast<int64_t>(unreadableFolders);
    return QStringLiteral("Plovik couldn't read ") + formatCount(count, u"folder", u"folders") +
           QStringLiteral(" in here on the last scan, so these numbers may be missing chats. ") +
           countNoun(count, u"It's", u"They're") + QStringLiteral(" listed under Format health.");
}

QString foldersNotReadCaption(int64_t count) {
    return countNoun(count, u"folder", u"folders") + QStringLiteral(" couldn't be read");
}

QString foldersNotRead(int64_t count) {
    // A count of 3 gives "3 " followed by the plural caption.
    return QString::number(count) + u' ' + foldersNotReadCaption(count);
}

QString extrasText(bool hasExtras) {
    if (!hasExtras)
        return QStringLiteral(
            "Not needed for normal use. Add one only for logs that aren't in your projects folder, such as copies "
            "from another computer or a backup.");
    return QStringLiteral(
        "Not needed for normal use. A chat found in more than one folder counts once. Switch a folder off to leave "
        "it out of every number but keep what was read.");
}

QString removalMessage(int64_t files, const QString& path) {
    return QStringLiteral("Plovik forgets the ") + QString::number(files) + u' ' + countNoun(files, u"file", u"files") +
           QStringLiteral(" it read from ") +
           path + QStringLiteral(", including chats that are no longer in the folder. The folder itself is not touched.");
}

Alert removalAlert(int64_t files, const QString& path) {
    Alert alert;
    alert.title = QStringLiteral("Remove this folder from Plovik?");
    alert.text = removalMessage(files, path);
    alert.buttons = {QStringLiteral("Remove"), QStringLiteral("Cancel")};
    // Both indices point into the buttons list above, 0 for "Remove" and 1 for "Cancel", so
    // reordering that list means changing kRemoveButton and cancel with it.
    alert.destructive = kRemoveButton;
    alert.cancel = 1;
    return alert;
}

}  // namespace plovik::Sources
