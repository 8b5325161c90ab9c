/*
 * Tests report export in three layers: pure helpers (period label, money note, proposed name and
 * format, saved-location text), capturing inputs from an InsightsModel, and the export button end
 * to end. One FixtureHome and one analysis serve the whole class. Before each test, init clears
 * the stored export format and folder, the fake dialogs and the revealed list, and empties an out
 * folder under the fixture home. Save dialogs are answered from a queue of SaveAnswer values, and
 * a press that finds none queued writes nothing, as a cancel would. exportOnce drives one press
 * and waits for exportEnded, so every button test needs a running event loop.
 */
#include "app/models/InsightsModel.h"
#include "app/platform/Preferences.h"
#include "app/screens/export/ExportNotice.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/export/ReportExport.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/TextLabels.h"
#include "core/common/FileSizeSignal.h"
#include "tests/app/screens/export/ExportFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FileSizeLimit.h"
#include "tests/app/support/FixtureHome.h"

#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>

// Registers the basis type with Qt's meta-type system so addColumn and QFETCH can carry it in
// data-driven rows.
Q_DECLARE_METATYPE(plovik::PlanMoney::Basis)

namespace plovik {

namespace fs = std::filesystem;
using namespace test::exportfixture;
using test::FixtureHome;

// Tests here share m_home and m_analysis, so they rely on init, not on order, to start from the
// same preferences, dialogs and folder.
class ReportExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_home = std::make_unique<FixtureHome>();
        // Built once because the tests only read it, and each test compares its output against
        // this same analysis.
        m_analysis = analysisOf(*m_home);
    }
    void init() {
        // Both keys are removed so every test begins with no stored format (the dialog proposes
        // PDF) and no remembered start folder.
        preferences().remove(PreferenceKeys::exportFormat);
        preferences().remove(PreferenceKeys::exportFolder);
        // Assigning a fresh TestDialogs drops queued answers, recorded questions and alerts left
        // by the previous test.
        dialogs() = test::TestDialogs{};
        m_home->platform().fileManager->revealed.clear();
        m_out = m_home->home() / "out";
        // remove_all followed by create_directories leaves out existing but empty, which tests
        // that count its entries depend on.
        fs::remove_all(m_out);
        fs::create_directories(m_out);
    }
    void cleanupTestCase() {
        // Released in reverse order of creation.
        m_analysis.reset();
        m_home.reset();
    }

    void periodLabels_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::newRow("week") << "7 days"
                              << "Last 7 days";
        QTest::newRow("month") << "30 days"
                               << "Last 30 days";
        QTest::newRow("quarter") << "90 days"
                                 << "Last 90 days";
        // A raw value with no day count passes through unchanged.
        QTest::newRow("all") << "All time"
                             << "All time";
    }
    void periodLabels() {
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QCOMPARE(ReportExport::periodLabel(raw), label);
    }

    void moneyNotes_data() {
        const QString api = QStringLiteral(
            "API-equivalent $: what the same use would cost on the API. On a subscription this is not your bill.");
        const QString max5 = QStringLiteral(
            "Shown as a share of your Max 5\u00D7 ($100) plan: plan $ with the share of a month in brackets. A month "
            "of the plan is worth about ");
        QTest::addColumn<int>("plan");
        QTest::addColumn<bool>("hasPlanMoney");
        QTest::addColumn<PlanMoney::Basis>("basis");
        QTest::addColumn<double>("monthly");
        QTest::addColumn<QString>("note");
        // An API plan gets the API note even when plan money is present, so the plan decides the
        // note before the money does.
        QTest::newRow("api, even with plan money")
            << int(Plan::api) << true << PlanMoney::Basis::average(30) << 80.0 << api;
        QTest::newRow("max5 measured from readings")
            << int(Plan::max5) << true << PlanMoney::Basis::limits(41.5, 12) << 1234.5
            << max5 + QStringLiteral("$1,235 API-equivalent (measured from 12 weekly-limit readings).");
        QTest::newRow("max5 from the average month")
            << int(Plan::max5) << true << PlanMoney::Basis::average(61) << 87.654
            << max5 + QStringLiteral(
                          "$87.65 API-equivalent (your average month (last 61 days) until enough "
                          "weekly-limit readings arrive).");
        // Every amount of the report reads "—": the note says why, as the Dashboard does, rather than explain amounts
        // that are not there.
        QTest::newRow("pro without plan money")
            << int(Plan::pro) << false << PlanMoney::Basis::average(0) << 0.0
            << QStringLiteral(
                   "No use in the last 90 days to measure your Pro month by, so its $ can't be shown. To "
                   "see them, show money as API equivalent in Settings \u203a Money and prices.");
    }
    void moneyNotes() {
        QFETCH(int, plan);
        QFETCH(bool, hasPlanMoney);
        QFETCH(PlanMoney::Basis, basis);
        QFETCH(double, monthly);
        QFETCH(QString, note);
        std::optional<PlanMoney> money;
        // The money is always built for max5 at 100, so only the basis and the monthly value vary
        // between rows; the row's plan is passed to moneyNote on its own.
        if (hasPlanMoney) money = PlanMoney{Plan::max5, 100, monthly, basis};
        QCOMPARE(ReportExport::moneyNote(static_cast<Plan>(plan), money), note);
    }

    // 2026-12-10 00:30 in Tokyo is still 2026-12-09 in UTC.
    void proposedNameAndFormat_data() {
        QTest::addColumn<int>("stored");  // -1: nothing stored
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("markdown");
        QTest::newRow("absent") << -1 << "Plovik report 2026-12-09.pdf" << false;
        QTest::newRow("pdf") << 0 << "Plovik report 2026-12-09.pdf" << false;
        QTest::newRow("markdown") << 1 << "Plovik report 2026-12-09.md" << true;
        // A stored value that matches no format falls back to PDF, the same as nothing stored.
        QTest::newRow("unknown") << 7 << "Plovik report 2026-12-09.pdf" << false;
    }
    void proposedNameAndFormat() {
        QFETCH(int, stored);
        QFETCH(QString, name);
        QFETCH(bool, markdown);
        if (stored >= 0) preferences().set(PreferenceKeys::exportFormat, PreferenceValue::integer(stored));
        // Subtracting 30600 s (8.5 h), scaled by 1'000'000 to the instant's microseconds, from the
        // day's UTC start gives 30 minutes past midnight at UTC+9. That is still the earlier UTC
        // day, and every expected name carries the earlier day.
        const Instant tokyoAfterMidnight{daysFromCivil(2026, 12, 10) * kDay - int64_t{9 * 3600 - 1800} * 1'000'000};
        const SaveQuestion question = ReportExport::saveQuestion(preferences(), tokyoAfterMidnight);
        QCOMPARE(question.title, QStringLiteral("Export report"));
        QCOMPARE(question.proposedName, name);
        QCOMPARE(question.format == SaveFormat::markdown, markdown);
    }

    // The inputs are the model's own at the moment of the press: its analysis, the period's windows and findings, its
    // money for the period and the note on the plan.
    void captureTakesThePeriodFromTheModel() {
        InsightsModel insights(m_home->context());
        const Instant now = FixtureHome::now();
        // A freshly made model has no analysis yet, so capture gives nothing for any period.
        QVERIFY(!ReportExport::capture(insights, Period::month, now).has_value());

        // inputsFor gives the expected windows and findings, which are then fed into the model so
        // capture can be compared field by field.
        const ReportExport::ReportInputs month = inputsFor(m_analysis, QStringLiteral("30 days"), now);
        RebuiltNumbers numbers;
        numbers.analysis = m_analysis;
        // Findings are supplied for the month only, which is why the All time capture below finds
        // none.
        numbers.derived.findings =
            std::make_shared<const FindingsByPeriod>(FindingsByPeriod{{Period::month, month.findings}});
        insights.applyRebuilt(numbers, 1);

        const std::optional<ReportExport::ReportInputs> captured = ReportExport::capture(insights, Period::month, now);
        QVERIFY(captured.has_value());
        QCOMPARE(captured->analysis, m_analysis);
        QCOMPARE(captured->label, QStringLiteral("Last 30 days"));
        QCOMPARE(captured->current, month.current);
        QCOMPARE(captured->previous, month.previous);
        QCOMPARE(captured->findings.size(), month.findings.size());
        // The model here holds no plan money, so the note must be the one moneyNote writes for
        // nullopt on the model's plan.
        QCOMPARE(captured->moneyNote, ReportExport::moneyNote(insights.plan(), std::nullopt));
        QCOMPARE(captured->now, now);

        const std::optional<ReportExport::ReportInputs> all = ReportExport::capture(insights, Period::all, now);
        QCOMPARE(all->label, QStringLiteral("All time"));
        // All time has no earlier window to compare against.
        QVERIFY(!all->previous.has_value());
        QVERIFY(all->findings.empty());  // no entry for the period: no findings
    }

    void theButtonSavesMarkdownAndShowsIt() {
        const ReportExport::ReportInputs inputs = inputsFor(m_analysis, QStringLiteral("30 days"), FixtureHome::now());
        // The expected Markdown is built straight from Report::build with the same inputs, so the
        // saved file must match byte for byte.
        const std::string expected =
            Report::build(*m_analysis, "Last 30 days", inputs.current.from, inputs.current.to, inputs.previous,
                          inputs.findings, inputs.now, findingStyle(inputs.money), inputs.moneyNote.toStdString())
                .markdown();
        const fs::path file = m_out / "March.md";
        dialogs().saveAnswers.push_back(SaveAnswer{qs(file), SaveFormat::markdown});

        ExportReportButton button(m_home->context(), [&inputs] { return inputs; });
        QVERIFY(exportOnce(button));

        QCOMPARE(dialogs().saveQuestions.size(), size_t{1});
        // Nothing was stored before this export, so the first proposal is still a PDF name even
        // though Markdown is then chosen.
        QCOMPARE(dialogs().saveQuestions[0].proposedName.endsWith(QStringLiteral(".pdf")), true);
        QCOMPARE(readFile(file), expected);
        // After a successful save the chosen Markdown format is stored as 1 for the next proposal.
        QCOMPARE(preferences().integer(PreferenceKeys::exportFormat), int64_t{1});
        QCOMPARE(m_home->platform().fileManager->revealed, std::vector<QString>{qs(file)});
        QVERIFY(dialogs().alerts.empty());
        QVERIFY(button.isEnabled());

        // The window says where the file went, whether or not a file manager showed it, and opens its folder.
        QVERIFY(button.notice());
        // The folder reads ~/out because m_out lies directly under the fixture home.
        QCOMPARE(button.notice()->label()->text(), QStringLiteral("Saved \u201cMarch.md\u201d in ~/out."));
        button.notice()->showFolderButton()->click();
        // Show in folder reveals the same file again, so the list grows to two entries.
        QCOMPARE(m_home->platform().fileManager->revealed, (std::vector<QString>{qs(file), qs(file)}));
        button.notice()->closeButton()->click();
        // QTRY because the notice may go away only after the event loop runs.
        QTRY_VERIFY(!button.notice());
    }

    // A desktop with no file manager and nothing to open folders with: "Show in folder" says so and names the folder,
    // where it did nothing at all.
    void showInFolderSaysWhenNothingShowsTheFolder() {
        const ReportExport::ReportInputs inputs = inputsFor(m_analysis, QStringLiteral("30 days"), FixtureHome::now());
        dialogs().saveAnswers.push_back(SaveAnswer{qs(m_out / "March.md"), SaveFormat::markdown});
        // With shows false the fake file manager fails to reveal, so the notice has to report the
        // failure itself.
        m_home->platform().fileManager->shows = false;
        ExportReportButton button(m_home->context(), [&inputs] { return inputs; });
        QVERIFY(exportOnce(button));
        QVERIFY(button.notice());
        QCOMPARE(button.notice()->label()->text(), QStringLiteral("Saved \u201cMarch.md\u201d in ~/out."));
        button.notice()->showFolderButton()->click();
        QCOMPARE(button.notice()->label()->text(), QStringLiteral("Plovik couldn't open the folder ~/out."));
    }

    // Each export's dialog opens in the folder the last one was saved in; before the first, in the home folder. A
    // cancelled dialog moves nothing.
    void theDialogStartsWhereTheLastExportWent() {
        const ReportExport::ReportInputs inputs = inputsFor(m_analysis, QStringLiteral("7 days"), FixtureHome::now());
        ExportReportButton button(m_home->context(), [&inputs] { return inputs; });
        const fs::path reports = m_out / "reports";
        fs::create_directories(reports);
        // Only one answer is queued, and the presses after it find none.
        dialogs().saveAnswers.push_back(SaveAnswer{qs(reports / "week.md"), SaveFormat::markdown});
        QVERIFY(exportOnce(button));
        QVERIFY(exportOnce(button));  // cancelled
        QVERIFY(exportOnce(button));
        QCOMPARE(dialogs().saveQuestions.size(), size_t{3});
        QCOMPARE(dialogs().saveQuestions[0].startFolder, QString());  // the dialogs' home folder
        QCOMPARE(dialogs().saveQuestions[1].startFolder, qs(reports));
        // The third question still starts in reports, so the press that saved nothing moved no
        // folder.
        QCOMPARE(dialogs().saveQuestions[2].startFolder, qs(reports));
    }

    void savedTextNamesTheFolderFromTheHome_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("text");
        QTest::newRow("inside") << "/home/me/Documents/r.pdf" << "/home/me"
                                << "Saved \u201cr.pdf\u201d in ~/Documents.";
        // A trailing slash on the home still lets a file directly inside it read as ~.
        QTest::newRow("the home itself") << "/home/me/r.md" << "/home/me/" << "Saved \u201cr.md\u201d in ~.";
        // Sharing the prefix /home/me is not enough: the folder must lie under the home on a path
        // boundary to be shortened with ~.
        QTest::newRow("a neighbour of the home") << "/home/me2/r.md" << "/home/me"
                                                 << "Saved \u201cr.md\u201d in /home/me2.";
        QTest::newRow("elsewhere") << "/tmp/a b/r.pdf" << "/home/me" << "Saved \u201cr.pdf\u201d in /tmp/a b.";
    }
    void savedTextNamesTheFolderFromTheHome() {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, text);
        QCOMPARE(ReportExport::savedText(path, home), text);
    }

    void aCancelledDialogWritesAndStoresNothing() {
        const ReportExport::ReportInputs inputs = inputsFor(m_analysis, QStringLiteral("7 days"), FixtureHome::now());
        ExportReportButton button(m_home->context(), [&inputs] { return inputs; });
        // No answer is queued, so the dialog is cancelled.
        QVERIFY(exportOnce(button));
        QCOMPARE(dialogs().saveQuestions.size(), size_t{1});
        // A cancel leaves the format key unset, unlike the failed writes below, which store it.
        QVERIFY(!preferences().contains(Preferences::name(PreferenceKeys::exportFormat)));
        QVERIFY(fs::is_empty(m_out));
        QVERIFY(m_home->platform().fileManager->revealed.empty());
        QVERIFY(dialogs().alerts.empty());
        QVERIFY(button.isEnabled());
    }

    void withoutNumbersNothingHappens() {
        // Empty inputs stand for a model without numbers, and the button starts disabled.
        ExportReportButton button(m_home->context(), [] { return ReportExport::ReportInputs{}; });
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("Export\u2026"));
        QCOMPARE(button.symbol(), QStringLiteral("square.and.arrow.up"));
        QCOMPARE(button.toolTip(), TextLabels::toolTip(QStringLiteral(
                                       "Saves this period's numbers, advice and findings as a PDF or Markdown file.")));
        // Forcing the button on shows that a press with empty inputs still stops before asking,
        // since makeReport gives nothing for them.
        button.setNumbersAvailable(true);
        QVERIFY(button.isEnabled());
        button.click();  // the model lost its analysis meanwhile: no report, no dialog
        QVERIFY(!button.busy());
        QVERIFY(dialogs().saveQuestions.empty());
        QVERIFY(!ReportExport::makeReport(ReportExport::ReportInputs{}).has_value());
    }

    void aMarkdownFileThatCannotBeWrittenShowsTheSystemsText() {
        const ReportExport::ReportInputs inputs = inputsFor(m_analysis, QStringLiteral("All time"), FixtureHome::now());
        // A plain file named plain makes plain/report.md impossible, and the system's reason is
        // appended to the alert text.
        writeFile(m_out / "plain", "a file");
        dialogs().saveAnswers.push_back(SaveAnswer{qs(m_out / "plain" / "report.md"), SaveFormat::markdown});
        ExportReportButton button(m_home->context(), [&inputs] { return inputs; });
        QVERIFY(exportOnce(button));
        QCOMPARE(dialogs().alerts.size(), size_t{1});
        QCOMPARE(dialogs().alerts[0].title, QStringLiteral("Export failed"));
        QCOMPARE(dialogs().alerts[0].text, QStringLiteral("Plovik couldn't save the report: Not a directory"));
        QCOMPARE(dialogs().alerts[0].buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(m_home->platform().fileManager->revealed.empty());
        QVERIFY(!button.notice());
        // The format is stored as Markdown even though the write failed.
        QCOMPARE(preferences().integer(PreferenceKeys::exportFormat), int64_t{1});
    }

    // A write that stops half way (a file-size limit, which binds root too) leaves the user's file as it was, and the
    // format chosen stays chosen.
    void aFailedPdfWriteKeepsTheFileAndTheChoice() {
        // Crossing a file-size limit normally raises a signal; ignoring it makes the write fail
        // with an error instead of ending the test process.
        ignoreFileSizeSignal();
        // Markdown is stored first so that the 0 read afterwards shows the PDF choice was saved
        // despite the failure.
        preferences().set(PreferenceKeys::exportFormat, PreferenceValue::integer(1));
        const ReportExport::ReportInputs inputs = inputsFor(m_analysis, QStringLiteral("All time"), FixtureHome::now());
        const fs::path file = m_out / "report.pdf";
        const std::string before(3000, 'x');
        writeFile(file, before);
        dialogs().saveAnswers.push_back(SaveAnswer{qs(file), SaveFormat::pdf});
        ExportReportButton button(m_home->context(), [&inputs] { return inputs; });
        {
            // The limit lasts only for this block, so reading the file and counting entries
            // afterwards are not capped.
            const test::FileSizeLimit limit(32 * 1024);  // far below the report's PDF
            QVERIFY(exportOnce(button));
        }
        QCOMPARE(readFile(file), before);
        // Only report.pdf remains in out, so the partial output went to a separate file that was
        // removed and the original was not overwritten.
        QCOMPARE(std::distance(fs::directory_iterator(m_out), fs::directory_iterator()), 1);  // no temporary left
        QCOMPARE(dialogs().alerts.size(), size_t{1});
        QCOMPARE(dialogs().alerts[0].text, QStringLiteral("Plovik couldn't save the report: File too large"));
        // The PDF choice (0) replaced the stored Markdown even though writing failed.
        QCOMPARE(preferences().integer(PreferenceKeys::exportFormat), int64_t{0});
        QVERIFY(m_home->platform().fileManager->revealed.empty());
    }

private:
    // Presses the button and waits for the export to end; the button is disabled in between.
    static bool exportOnce(ExportReportButton& button) {
        // Forced on so that each press starts an export whatever state the previous press left.
        button.setNumbersAvailable(true);
        QSignalSpy ended(&button, &ExportReportButton::exportEnded);
        button.click();
        // A press that does not leave the button busy and disabled did not start an export, so the
        // test fails at once instead of waiting.
        if (!button.busy() || button.isEnabled()) return false;
        // Waits up to 60 seconds for exportEnded, then checks that busy was cleared.
        return ended.wait(60'000) && !button.busy();
    }

    Preferences& preferences() { return m_home->context().preferences(); }
    test::TestDialogs& dialogs() { return *m_home->platform().dialogs; }

    // Owns the fixture for the whole class; preferences and dialogs reach into it, so it must
    // outlive every test.
    std::unique_ptr<FixtureHome> m_home;
    std::shared_ptr<const Analysis> m_analysis;
    fs::path m_out;
};

PLOVIK_APP_TEST(ReportExportTest);

}  // namespace plovik

#include "ReportExportTest.moc"
