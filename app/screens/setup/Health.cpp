/*
 * Turns a folder's FormatHealth and its failure counts into the plain texts and colours the
 * format-health block shows. Each function reads only its arguments.
 */
#include "app/screens/setup/Health.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <QStringList>


namespace plovik::Health {

Sources::Tinted badge(const FormatHealth& health, size_t failures, size_t unreadableFolders) {
    // Tested first, so a folder with failures but no lines read still says "Nothing read".
    if (health.lines == 0) return {QStringLiteral("Nothing read"), Palette::textSecondary};
    if (failures > 0 || unreadableFolders > 0 || health.badLines > 0)
        return {QStringLiteral("Check"), Palette::accentAmber};
    return {QStringLiteral("Healthy"), Palette::accentGreen};
}

QString summary(const FormatHealth& health, size_t failures, size_t unreadableFolders) {
    if (health.lines < 1) return QStringLiteral("No lines read yet.");
    QStringList parts;
    // formatCount picks the singular or the plural noun for the number.
    parts << formatCount(health.lines, u"line", u"lines");
    parts << formatInteger(health.usedLines()) + QStringLiteral(" used");
    // This part is left out when no line is of another kind.
    if (health.otherLines() > 0)
        parts << formatInteger(health.otherLines()) + QStringLiteral(" of other kinds, counted but not needed");
    parts << (health.badLines == 0 ? QStringLiteral("none unreadable")
                                   : formatInteger(health.badLines) + QStringLiteral(" unreadable"));
    if (failures > 0)
        parts << QString::number(failures) + u' ' + countNoun(static_cast<int64_t>(failures), u"file", u"files") +
                     QStringLiteral(" couldn't be read");
    if (unreadableFolders > 0) parts << Sources::foldersNotRead(static_cast<int64_t>(unreadableFolders));
    return parts.join(QStringLiteral(" \u00b7 "));
}

std::optional<QString> recordTypesLabel(const FormatHealth& health) {
    // Gives nothing when there are no other kinds, even when used types exist.
    if (health.other.empty()) return std::nullopt;
    return QStringLiteral("Record types (%1 used, %2 counted only)")
        .arg(QString::number(health.used.size()), QString::number(health.other.size()));
}

std::vector<QString> failureLines(const std::vector<FileFailure>& failures,
                                  const std::vector<FileFailure>& unreadableFolders) {
    std::vector<QString> lines;
    // Folders come before files, and the limit kShownFailures counts both lists together: with 3
    // folders and 4 files, 3 folder lines then 2 file lines.
    for (const std::vector<FileFailure>* list : {&unreadableFolders, &failures})
        for (const FileFailure& failure : *list) {
            if (lines.size() == size_t{kShownFailures}) return lines;
            lines.push_back(QString::fromStdString(failure.path) + QStringLiteral(": ") +
                            QString::fromStdString(failure.error));
        }
    return lines;
}

}  // namespace plovik::Health
