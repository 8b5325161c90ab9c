#include "app/screens/dashboard/DashboardState.h"

#include "app/look/Formatters.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"

namespace plovik::DashboardState {

Layout layoutFor(int pageWidth) {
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
    if (!in.hasStore) return in.storeFailed ? Body::noStore : Body::opening;
    const bool noFolder = !in.hasMainRow && !in.extraEnabled;
    const bool stillLoading = !in.hasChats && (in.scanning || in.building);
    const bool lockedOut = in.hasMainRow && !in.mainReachable && !in.hasChats && !in.scanning;
    if (in.hasAnalysis && !noFolder && !stillLoading && !lockedOut) return Body::numbers;
    if (lockedOut) return Body::lockedOut;
    if (noFolder) return Body::noFolder;
    return Body::progress;
}

bool lockedOutOverNumbers(const BodyInputs& in) {
    return in.hasMainRow && !in.mainReachable && body(in) == Body::numbers;
}

QString subtitle(const std::optional<QString>& comparisonTitle) {
    return comparisonTitle.value_or(QStringLiteral("Your habits at a glance."));
}

QString lockedOutText(const std::optional<QString>& libraryError, const std::optional<QString>& mainFolder,
                      bool gone) {
    // An empty error would leave the card without a word on what went wrong.
    if (libraryError && !libraryError->isEmpty()) return *libraryError;
    const QString folder = mainFolder.value_or(QStringLiteral("the folder"));
    if (gone) {
        return QStringLiteral("Plovik can't reach ") + folder +
               QStringLiteral(": it is no longer there. What Plovik read from it stays. Choose the folder again once "
                              "it is back, or where it is now.");
    }
    return QStringLiteral("This computer no longer lets Plovik read ") + folder +
           QStringLiteral(". Choose it again to give permission. Plovik only reads it.");
}

QString noStoreText() {
    return QStringLiteral(
        "Plovik keeps your folders and numbers in its database, so it can't read your logs until the database opens.");
}

std::optional<QString> bannerText(const std::optional<QString>& libraryProblem,
                                  const std::optional<QString>& insightsError) {
    if (libraryProblem && !libraryProblem->isEmpty()) return libraryProblem;
    return insightsError;
}

Period storedPeriod(const Preferences& preferences) {
    return preferences.rawValue(PreferenceKeys::dashboardPeriod, kPeriodRaw);
}

void storePeriod(Preferences& preferences, Period period) {
    preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QString::fromUtf8(toRaw(period))));
}

QString focusCode(Finding::Kind kind) {
    return QString::fromUtf8(toRaw(kind));
}

}  // namespace plovik::DashboardState
