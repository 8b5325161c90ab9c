/*
 * Checks DashboardState, the pure rules that choose the dashboard's layout, status badge, body,
 * subtitle and locked-out text, and that store the chosen period in preferences. Most cases run a
 * table of inputs through one function and name the failing row. The period case uses an empty
 * fixture home to get a real preference store.
 */
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/dashboard/DashboardState.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

using DashboardState::Body;
using DashboardState::BodyInputs;

namespace {

// Names a body so that a failed row reports what it got; "?" covers a value outside the enum.
const char* bodyName(Body body) {
    switch (body) {
        case Body::numbers:
            return "numbers";
        case Body::lockedOut:
            return "locked out";
        case Body::noFolder:
            return "no folder";
        case Body::progress:
            return "progress";
    }
    return "?";
}

// Byte progress. The file counts, 3 of 10, are ignored once a byte total is known: bytes(370,
// 1000) reads as 37%, not 30%.
ScanProgress bytes(int64_t read, int64_t toRead) {
    return {10, 3, toRead, read};
}

// File progress alone, with both byte fields at 0: files(1, 4) reads as 25%.
ScanProgress files(int64_t read, int64_t toRead) {
    return {toRead, read, 0, 0};
}

}  // namespace

class DashboardStateTest : public QObject {
    Q_OBJECT

private slots:
    void wideFromFourteenEightyOn() {
        struct Row {
            int width;
            DashboardState::Layout layout;
        };
        // Wide from 1480 px up, narrow below. The window's initial width also gets the narrow
        // layout.
        const DashboardState::Layout wide{true, 6, 5, 300, true, 300};
        const DashboardState::Layout narrow{false, 3, 2, 260, false, 180};
        for (const Row& row : std::vector<Row>{{1480, wide}, {2400, wide}, {1479, narrow}, {0, narrow}})
            QVERIFY2(DashboardState::layoutFor(row.width) == row.layout, qPrintable(QString::number(row.width)));
        QVERIFY(DashboardState::layoutFor(DashboardState::kInitialWidth) == narrow);
    }

    void badgeReadsTheScanThenTheRebuild() {
        struct Row {
            const char* name;
            bool scanning;
            std::optional<ScanProgress> progress;
            bool building;
            std::optional<QString> badge;
        };
        const QString updating = QStringLiteral("Updating\u2026");
        // While scanning and under 100%, the badge shows a whole percentage. A finished,
        // overgrown, all-zero or missing report, or a rebuild without a scan, shows Updating.
        // Progress left over after the scan is ignored. The scan is read before the rebuild, so
        // "files without bytes" shows Reading even while building.
        const std::vector<Row> rows = {
            {"idle", false, std::nullopt, false, std::nullopt},
            {"37% of the bytes", true, bytes(370, 1000), false, QStringLiteral("Reading 37%\u2026")},
            {"bytes before files", true, ScanProgress{4, 3, 1000, 100}, false, QStringLiteral("Reading 10%\u2026")},
            {"files without bytes", true, files(1, 4), true, QStringLiteral("Reading 25%\u2026")},
            {"nothing read yet", true, bytes(0, 1000), false, QStringLiteral("Reading 0%\u2026")},
            {"all read", true, bytes(1000, 1000), false, updating},
            {"grew while read", true, bytes(1200, 1000), false, updating},
            {"both totals 0", true, ScanProgress{0, 0, 0, 0}, false, updating},
            {"no report yet", true, std::nullopt, false, updating},
            {"rebuilding", false, std::nullopt, true, updating},
            {"progress outlives the scan", false, bytes(370, 1000), true, updating},
        };
        for (const Row& row : rows)
            QVERIFY2(DashboardState::badge(row.scanning, row.progress, row.building) == row.badge, row.name);
    }

    void bodyTakesTheFirstCaseThatHolds() {
        struct Row {
            const char* name;
            BodyInputs in;
            Body body;
        };
        // hasAnalysis, hasChats, scanning, building, hasMainRow, mainReachable, extraEnabled
        const std::vector<Row> rows = {
            {"the numbers", {true, true, false, false, true, true, false}, Body::numbers},
            {"numbers stay through a rescan", {true, true, true, true, true, true, false}, Body::numbers},
            {"no analysis yet", {false, false, false, false, true, true, false}, Body::progress},
            {"no folder, extra one off", {false, false, false, false, false, true, false}, Body::noFolder},
            {"no folder, extra off, old numbers", {true, true, false, false, false, true, false}, Body::noFolder},
            {"no main folder, extra one on", {true, true, false, false, false, true, true}, Body::numbers},
            {"first scan", {false, false, true, false, true, true, false}, Body::progress},
            {"first rebuild", {true, false, false, true, true, true, false}, Body::progress},
            {"built, nothing in the logs", {true, false, false, false, true, true, false}, Body::numbers},
            {"out of reach with chats", {true, true, false, false, true, false, false}, Body::numbers},
            {"out of reach, no chats", {true, false, false, false, true, false, false}, Body::lockedOut},
            {"out of reach before any numbers", {false, false, false, false, true, false, false}, Body::lockedOut},
            {"out of reach while scanning", {false, false, true, false, true, false, false}, Body::progress},
            {"out of reach while rebuilding", {false, false, false, true, true, false, false}, Body::lockedOut},
        };
        // Order matters. A scan shows progress even when the folder is out of reach. A rebuild out
        // of reach is locked out, while a reachable first rebuild shows progress. Chats keep the
        // numbers when out of reach, and old numbers survive a missing main folder only while the
        // extra folder is on.
        for (const Row& row : rows) {
            const Body body = DashboardState::body(row.in);
            QVERIFY2(body == row.body,
                     qPrintable(QString::fromUtf8(row.name) + u": " + QString::fromUtf8(bodyName(body))));
        }
    }

    void subtitleAndLockedOutText() {
        QCOMPARE(DashboardState::subtitle(std::nullopt), QStringLiteral("Your habits at a glance."));
        // A given subtitle replaces the default, unchanged.
        QCOMPARE(DashboardState::subtitle(QStringLiteral("Everything Plovik has read")),
                 QStringLiteral("Everything Plovik has read"));

        const QString path = QStringLiteral("/home/me/.claude/projects");
        // Without an error, the text names the folder's path, or says "the folder" when no path is
        // known.
        QCOMPARE(DashboardState::lockedOutText(std::nullopt, path),
                 QStringLiteral("This computer no longer lets Plovik read /home/me/.claude/projects. Choose it again "
                                "to give permission. Plovik only reads it."));
        QCOMPARE(DashboardState::lockedOutText(std::nullopt, std::nullopt),
                 QStringLiteral("This computer no longer lets Plovik read the folder. Choose it again to give "
                                "permission. Plovik only reads it."));
        const QString error =
            QStringLiteral("That's the .claude folder. Open it and choose the projects folder inside.");
        // A non-empty error replaces the whole text; an empty one counts as none.
        QCOMPARE(DashboardState::lockedOutText(error, path), error);
        QCOMPARE(DashboardState::lockedOutText(QString(), path), DashboardState::lockedOutText(std::nullopt, path));
    }

    void storedPeriodReadsLeniently() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        // Nothing stored reads as a week.
        QCOMPARE(DashboardState::storedPeriod(preferences), Period::week);
        DashboardState::storePeriod(preferences, Period::quarter);
        // The period is stored as its display text, not as an enum number.
        QCOMPARE(preferences.text(PreferenceKeys::dashboardPeriod), QStringLiteral("90 days"));
        QCOMPARE(DashboardState::storedPeriod(preferences), Period::quarter);
        preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("All time")));
        QCOMPARE(DashboardState::storedPeriod(preferences), Period::all);
        // Reading is exact and case-sensitive: a wrong case, unknown text or a non-text value
        // falls back to a week rather than failing.
        for (const PreferenceValue& odd :
             {PreferenceValue::text(QStringLiteral("7 Days")), PreferenceValue::text(QStringLiteral("month")),
              PreferenceValue::integer(30), PreferenceValue::boolean(true)}) {
            preferences.set(PreferenceKeys::dashboardPeriod, odd);
            QCOMPARE(DashboardState::storedPeriod(preferences), Period::week);
        }
    }
};

PLOVIK_APP_TEST(DashboardStateTest);

}  // namespace plovik

#include "DashboardStateTest.moc"
