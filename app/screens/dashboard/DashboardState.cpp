/*
 * Turns plain dashboard inputs (page width, scan and build progress, folder state, preferences)
 * into the layout, title badge, subtitle and body the Dashboard shows, with no state of its own.
 */
#include "app/screens/dashboard/DashboardState.h"

#include "app/look/Formatters.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"

namespace plovik::DashboardState {

Layout layoutFor(int pageWidth) {
    // At 1480 pixels and wider, six tile columns and the trend beside a 300 high chat map; a page
    // of 1479 gets three columns with the trend under the map.
    if (pageWidth >= kWideWidth) return {true, 6, 5, 300, true, 300};
    return {false, 3, 2, 260, false, 180};
}

std::optional<QString> badge(bool scanning, const std::optional<ScanProgress>& progress, bool building) {
    if (scanning && progress) {
        // Bytes read over bytes to read, else files over files; none when both totals are 0.
        if (const std::optional<double> fraction = progress->fraction(); fraction && *fraction < 1)
            return QStringLiteral("Reading ") + formatPercent(*fraction) + QStringLiteral("\u2026");
    }
    if (building || scanning) return QStringLiteral("Updating\u2026");
    return std::nullopt;
}

Body body(const BodyInputs& in) {
    const bool noFolder = !in.hasMainRow && !in.extraEnabled;
    // Analysis built for a period without chats still counts as loading while a scan or build
    // runs.
    const bool stillLoading = !in.hasChats && (in.scanning || in.building);
    const bool lockedOut = in.hasMainRow && !in.mainReachable && !in.hasChats && !in.scanning;
    // The numbers win only when no set-up state applies; locked out is checked before no folder,
    // and progress takes every case left, such as a folder with no analysis yet.
    if (in.hasAnalysis && !noFolder && !stillLoading && !lockedOut) return Body::numbers;
    if (lockedOut) return Body::lockedOut;
    if (noFolder) return Body::noFolder;
    return Body::progress;
}

QString subtitle(const std::optional<QString>& comparisonTitle) {
    return comparisonTitle.value_or(QStringLiteral("Your habits at a glance."));
}

QString lockedOutText(const std::optional<QString>& libraryError, const std::optional<QString>& mainFolder) {
    // An empty error would leave the card without a word on what went wrong.
    if (libraryError && !libraryError->isEmpty()) return *libraryError;
    return QStringLiteral("This computer no longer lets Plovik read ") +
           mainFolder.value_or(QStringLiteral("the folder")) +
           QStringLiteral(". Choose it again to give permission. Plovik only reads it.");
}

Period storedPeriod(const Preferences& preferences) {
    // A missing or unreadable stored value falls back to kPeriodRaw.
    return preferences.rawValue(PreferenceKeys::dashboardPeriod, kPeriodRaw);
}

void storePeriod(Preferences& preferences, Period period) {
    preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QString::fromUtf8(toRaw(period))));
}

QString focusCode(Finding::Kind kind) {
    return QString::fromUtf8(toRaw(kind));
}

}  // namespace plovik::DashboardState
