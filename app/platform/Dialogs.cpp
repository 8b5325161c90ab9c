/*
 * Gives a save format's extension and puts it in place of a file name's own, looking for a dot
 * only after the last slash.
 */
#include "app/platform/Dialogs.h"

namespace plovik {

QString extensionOf(SaveFormat format) {
    return format == SaveFormat::markdown ? QStringLiteral("md") : QStringLiteral("pdf");
}

QString withExtension(const QString& name, SaveFormat format) {
    const qsizetype start = name.lastIndexOf(QLatin1Char('/')) + 1;
    // A name ending in "/" has no file part and comes back unchanged.
    if (start == name.size()) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > start ? name.left(dot) : name;
    return stem + QLatin1Char('.') + extensionOf(format);
}

}  // namespace plovik
