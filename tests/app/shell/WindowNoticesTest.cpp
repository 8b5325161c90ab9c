/*
 * Tests the notices a window shows. WindowNoticeText turns a summary problem and the settings and
 * price-table notices into the lines to show, leaving out any text already dismissed.
 * WindowNotices is built over Preferences and InsightsModel, shows those lines in a banner and
 * hides when dismissed. Each case builds a FixtureHome and makes a real failure: an unreadable
 * settings file, a refused price table, a file where the settings folder should be, or a blocked
 * summary folder. It then checks what the banner says and when it goes away. Notices built after a
 * failure show it at once, while later failures reach the banner through the event loop.
 */
#include "app/models/InsightsModel.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/WindowNotices.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassPillButton.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <optional>

namespace plovik {

namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

}  // namespace

class WindowNoticesTest : public QObject {
    Q_OBJECT

private slots:
    // The window says a failed write of the summary, and nothing of a summary switched off or waiting for its folder;
    // a line dismissed stays away until its text changes.
    void whatTheWindowSays() {
        // Each row pairs a summary problem with what the window says; only a failed write reaches
        // the window, reworded with the system's reason kept at its end.
        const struct {
            std::optional<QString> problem;
            std::optional<QString> said;
        } summaries[] = {
            {std::nullopt, std::nullopt},
            {QStringLiteral("Switched off"), std::nullopt},
            {QStringLiteral("Choose your .claude folder on Nudges first"), std::nullopt},
            {QStringLiteral("Couldn't write it: No space left on device."),
             QStringLiteral("Plovik couldn't write the summary for Claude: No space left on device.")},
        };
        for (const auto& c : summaries) QCOMPARE(WindowNoticeText::summary(c.problem), c.said);

        const QString reset = QStringLiteral("Settings reset.");
        const QString unsaved = QStringLiteral("Settings unsaved.");
        const QString prices = QStringLiteral("Prices reset.");
        const QString summary = QStringLiteral("Summary failed.");
        // lines takes the four possible notices in a fixed order and then the dismissed texts; the
        // present ones come out in that same order.
        QCOMPARE(WindowNoticeText::lines(reset, unsaved, prices, summary, {}),
                 (QStringList{reset, unsaved, prices, summary}));
        QCOMPARE(WindowNoticeText::lines(std::nullopt, std::nullopt, prices, std::nullopt, {}), QStringList{prices});
        QCOMPARE(WindowNoticeText::lines(std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}), QStringList());
        // Dismissal goes by text, so all four dismissed leave nothing to show.
        QCOMPARE(WindowNoticeText::lines(reset, unsaved, prices, summary, {reset, unsaved, prices, summary}),
                 QStringList());
        // A new summary text is not among the dismissed ones, so it shows again while the other
        // three stay away.
        QCOMPARE(WindowNoticeText::lines(reset, unsaved, prices, QStringLiteral("Another failure."),
                                         {reset, unsaved, prices, summary}),
                 QStringList{QStringLiteral("Another failure.")});
    }

    // Settings read from a file that could not be read are said by the first window until dismissed; a second
    // window of the same start says nothing.
    void theSettingsResetIsSaidOnce() {
        FixtureHome home(FixtureHome::Contents::empty);
        QTemporaryDir folder;
        const fs::path file = fs::path(folder.path().toStdString()) / "preferences.json";
        // The trailing comma makes the file invalid JSON, so Preferences cannot read it and starts
        // from defaults.
        std::ofstream(file) << R"({"moneyPlan": "max5",})";
        Preferences preferences(file, home.clock());
        InsightsModel insights(home.context());

        WindowNotices first(preferences, insights);
        QVERIFY(!first.isHidden());
        // Only the start is compared, since the rest names where the old file was kept, which lies
        // in the temporary folder.
        QVERIFY2(first.banner()->text().startsWith(QStringLiteral("Plovik couldn't read its settings file, so every "
                                                                  "setting is back to its default. The old file is "
                                                                  "kept as ")),
                 qPrintable(first.banner()->text()));
        // The dismiss button must be reachable by Tab, not only by the mouse.
        QVERIFY(first.dismissButton()->focusPolicy() & Qt::TabFocus);
        first.dismissButton()->click();
        QVERIFY(first.isHidden());

        // Built over the same Preferences after the first was dismissed, this window says nothing
        // of the same reset.
        WindowNotices second(preferences, insights);
        QVERIFY(second.isHidden());
    }

    // A stored price table the app refused (a rate of 1e308) is said by the window, naming where it was kept, and
    // only at the start that refused it.
    void aRefusedPriceTableIsSaidOnce() {
        FixtureHome home(FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        // Starts from the standard table's own encoding so that only one rate differs.
        QByteArray table = QByteArray::fromStdString(encodePriceTable(PriceTable::standard()));
        const qsizetype input = table.indexOf("\"input\":");
        QVERIFY(input >= 0);
        // The length indexOf(',', input) - input spans "input": and its number up to the next
        // comma, so only that number becomes 1e308 and the rest of the table stays.
        table.replace(input, table.indexOf(',', input) - input, "\"input\":1e308");
        preferences.set(PreferenceKeys::priceTable, PreferenceValue::data(table));
        {
            InsightsModel insights(home.context());
            // The refused table leaves the model pricing with the built-in table.
            QCOMPARE(insights.prices(), PriceTable::standard());
            WindowNotices notices(preferences, insights);
            QVERIFY(!notices.isHidden());
            QCOMPARE(notices.banner()->text(),
                     QStringLiteral("Plovik couldn't read the price table in its settings, so it prices with its "
                                    "built-in one. The old table is kept in ") +
                         QFile::decodeName(preferences.file().c_str()) +
                         QStringLiteral(" as \u201cpriceTable.unreadable\u201d."));
            // The refused bytes are kept unchanged under the new key.
            QVERIFY(preferences.value(QStringLiteral("priceTable.unreadable")) == PreferenceValue::data(table));
        }
        {
            // A later start over the same preferences says nothing of the table refused before.
            InsightsModel later(home.context());
            WindowNotices notices(preferences, later);
            QVERIFY(notices.isHidden());
        }

        // Another table refused at a later start goes beside the first, which stays as it was.
        QByteArray other = table;
        // A rate of -1 is refused too, which makes a second kept copy.
        other.replace("\"input\":1e308", "\"input\":-1");
        preferences.set(PreferenceKeys::priceTable, PreferenceValue::data(other));
        InsightsModel again(home.context());
        WindowNotices notices(preferences, again);
        // The kept name gains -2 rather than overwriting the first copy.
        QVERIFY(notices.banner()->text().endsWith(QStringLiteral(" as \u201cpriceTable.unreadable-2\u201d.")));
        QVERIFY(preferences.value(QStringLiteral("priceTable.unreadable")) == PreferenceValue::data(table));
        QVERIFY(preferences.value(QStringLiteral("priceTable.unreadable-2")) == PreferenceValue::data(other));
        // After a refusal no table is left under the normal price-table key.
        QVERIFY(!preferences.contains(Preferences::name(PreferenceKeys::priceTable)));
    }

    // A change whose save fails (a file where the settings' folder should be) reaches the window, naming the file and
    // the system's reason; dismissed, it stays away while saves go on failing, and comes back when a save fails after
    // one succeeded.
    void settingsThatCannotBeSavedAreSaid() {
        FixtureHome home(FixtureHome::Contents::empty);
        QTemporaryDir folder;
        const fs::path config = fs::path(folder.path().toStdString()) / "config";
        const fs::path file = config / "preferences.json";
        Preferences preferences(file, home.clock());  // none yet
        // A regular file named config stands where the settings folder should be, so every save
        // through config/preferences.json fails.
        std::ofstream(config) << "a file where the folder should be";
        InsightsModel insights(home.context());
        WindowNotices notices(preferences, insights);
        QVERIFY(notices.isHidden());

        // The reason in parentheses is the system's message for a path that runs through a regular
        // file.
        const QString said = QStringLiteral("Plovik couldn't save its settings to ") + QFile::decodeName(file.c_str()) +
                             QStringLiteral(
                                 " (Not a directory), so the settings changed now last only until Plovik "
                                 "quits.");
        preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("max5")));
        QTRY_VERIFY(!notices.isHidden());  // through the event loop, without a flush
        QCOMPARE(notices.banner()->text(), said);
        // saveProblem holds the same text the banner shows.
        QCOMPARE(preferences.saveProblem(), said);
        notices.dismissButton()->click();
        QVERIFY(notices.isHidden());
        // Another failing save with the same text stays dismissed; flush and processEvents give
        // any notice the chance to arrive before the check.
        preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("pro")));
        preferences.flush();
        QCoreApplication::processEvents();
        QVERIFY(notices.isHidden());

        // With the blocking file gone the next save succeeds, creating the folder and the file,
        // and clears saveProblem.
        fs::remove(config);
        preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("max20")));
        preferences.flush();
        QCOMPARE(preferences.saveProblem(), std::nullopt);
        QVERIFY(notices.isHidden());
        QVERIFY(fs::is_regular_file(file));

        // The same failure after a success counts as new, so it shows again despite the earlier
        // dismissal.
        fs::remove_all(config);
        std::ofstream(config) << "in the way again";
        preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("max5")));
        preferences.flush();
        QVERIFY(!notices.isHidden());
        QCOMPARE(notices.banner()->text(), said);
    }

    // A summary that could not be written is said by the window while it cannot be.
    void aFailedSummaryIsSaidWhileItFails() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel insights(home.context());
        WindowNotices notices(home.context().preferences(), insights);
        QVERIFY(notices.isHidden());

        const fs::path blocked = home.home() / "blocked";
        fs::create_directories(blocked);
        // A regular file at blocked/plovik stands where the summary's folder should be, so writing
        // the summary fails.
        std::ofstream(blocked / "plovik") << "a file where the folder should be";
        // Points the Claude folder at blocked through the stored bookmark, so the next rebuild
        // writes its summary there.
        FolderAccess::saveBookmark(home.context().preferences(), QFile::decodeName(blocked.c_str()),
                                   PreferenceKeys::claudeFolderBookmark);
        // The rebuild reports through a callback, and the wait spins the event loop until that
        // callback runs, for up to 20 seconds.
        const auto rebuild = [&insights] {
            bool done = false;
            insights.rebuild(nullptr, 1, [&done] { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        };
        rebuild();
        QVERIFY(!notices.isHidden());
        QVERIFY2(notices.banner()->text().startsWith(QStringLiteral("Plovik couldn't write the summary for Claude: ")),
                 qPrintable(notices.banner()->text()));

        // With the blocking file removed a plain writeSummary succeeds, and the banner hides
        // without any dismissal.
        fs::remove(blocked / "plovik");
        bool written = false;
        insights.writeSummary([&written] { written = true; });
        QTRY_VERIFY_WITH_TIMEOUT(written, 20000);
        QVERIFY(notices.isHidden());
    }
};

PLOVIK_APP_TEST(WindowNoticesTest);

}  // namespace plovik

#include "WindowNoticesTest.moc"
