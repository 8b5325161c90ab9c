// The application end to end, as a new user meets it: the real main window over a temporary home whose Claude Code
// projects folder holds the real logs (laid out as projects of working folders under /home), a generated corpus and
// a chat whose first prompt is markup. Every dialog is answered through the test platform; the test waits on states
// and signals, holding the scan half way where it must see it running.

#include "app/models/Marker.h"
#include "app/models/Money.h"
#include "app/models/Navigator.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/chats/ChatsTableModel.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/export/ReportExport.h"
#include "app/screens/findings/FindingsView.h"
#include "app/screens/help/WelcomeView.h"
#include "app/screens/setup/CommentarySettings.h"
#include "app/screens/setup/FeatureRow.h"
#include "app/screens/setup/NudgesView.h"
#include "app/screens/setup/PlanSheet.h"
#include "app/screens/setup/SettingsView.h"
#include "app/screens/setup/SourcesView.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/screens/trend/TrendView.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/shell/RootView.h"
#include "app/shell/SheetHost.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowNotices.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/TextLabels.h"
#include "core/analysis/Analysis.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"
#include "tests/app/shell/window/WindowTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/ParseGate.h"
#include "tests/app/support/TestClock.h"
#include "tests/app/support/TestPlatform.h"
#include "tests/app/support/UserProjects.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using test::qs;

constexpr int64_t kDay = 86'400'000'000;
const QString kMarkup = test::UserProjects::markupPrompt();

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

size_t logCount(const fs::path& folder) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl") ++count;
    return count;
}

// A home with Claude Code's logs and nothing of Plovik's, as a new user's is.
struct UserHome {
    UserHome() { test::UserProjects::layOut(fixture.projectsFolder()); }
    AppContext& context() const { return fixture.context(); }
    FixtureHome fixture{FixtureHome::Contents::empty};
};

std::unique_ptr<MainWindow> shownWindow(AppContext& context) {
    auto window = std::make_unique<MainWindow>(context);
    window->resize(1480, 1000);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the main window was not exposed");
    return window;
}

void clickTab(MainWindow& window, Screen screen) {
    GlassSegmented* tabs = window.root().topBar()->tabs();
    const GlassSegmented::Segment tab = tabs->segments()[static_cast<size_t>(screen)];
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tab.rect.center().toPoint());
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

GlassPillButton* pill(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<GlassPillButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

bool isScreen(QWidget* widget, Screen screen) {
    switch (screen) {
        case Screen::dashboard:
            return qobject_cast<DashboardView*>(widget);
        case Screen::findings:
            return qobject_cast<FindingsView*>(widget);
        case Screen::startingWeight:
            return qobject_cast<StartingWeightView*>(widget);
        case Screen::trend:
            return qobject_cast<TrendView*>(widget);
        case Screen::whatIf:
            return qobject_cast<WhatIfView*>(widget);
        case Screen::chats:
            return qobject_cast<ChatsView*>(widget);
        case Screen::sources:
            return qobject_cast<SourcesView*>(widget);
        case Screen::nudges:
            return qobject_cast<NudgesView*>(widget);
    }
    return false;
}

// What a person would see of a text that Qt lays out: rich text rendered to its plain words, plain text as it is.
QString seen(const QString& text, Qt::TextFormat format) {
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Every label and tooltip under `root` that mentions the markup chat shows its prompt as typed: wherever the raw
// text stands, it stands in plain text. Gives how many showed it.
int checkShownAsTyped(QWidget* root) {
    int shown = 0;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().contains(QLatin1String("x.png"))) {
            const QString words = seen(label->text(), label->textFormat());
            if (!words.contains(kMarkup))
                QTest::qFail(qPrintable(QStringLiteral("a label shows \"%1\"").arg(words)), __FILE__, __LINE__);
            ++shown;
        }
        if (widget->toolTip().contains(QLatin1String("x.png"))) {
            if (!seen(widget->toolTip(), Qt::AutoText).contains(kMarkup))
                QTest::qFail(qPrintable(QStringLiteral("a tooltip shows \"%1\"").arg(widget->toolTip())), __FILE__,
                             __LINE__);
            ++shown;
        }
    }
    return shown;
}

// The sample input Claude Code sends a status-line command, from the real logs' samples.
std::string statusLineSample() {
    return readFile(fs::path(PLOVIK_REALDATA) / "ccusage" / "statusline-test.json");
}

// The program started as a separate process over the home: its folders from the environment, as a login gives them,
// and a runtime folder of its own for the one-copy lock.
class ProgramRun {
public:
    explicit ProgramRun(const FixtureHome& home) {
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), qs(home.home()));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), qs(home.home() / ".config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), qs(home.home() / ".local" / "share"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    // Starts a program built beside the tests.
    void start(QProcess& process, const char* program, const QStringList& arguments = {}) const {
        process.setProcessEnvironment(m_environment);
        process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(program),
                      arguments);
    }

    // Runs the probe in `mode` to its end: its exit status and what it printed.
    std::pair<int, QString> probe(const char* mode) const {
        QProcess process;
        start(process, "plovik-app-probe", {QString::fromLatin1(mode)});
        if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            return {-1, QString::fromUtf8(process.readAllStandardError())};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

    static constexpr int kWaitMs = 120'000;

private:
    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
};

// Each chat log in the store and the number of its replies.
std::map<std::string, size_t> repliesByFile(Store& store) {
    std::map<std::string, size_t> replies;
    for (const ChatLog& chat : store.loadChats()) replies[chat.file] = chat.replies.size();
    return replies;
}

}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // The first launch over a home of logs, to numbers that agree with the core, every screen, the report in both
    // formats, the nudges in and out again, and the settings that write files.
    void aNewUsersRoad() {
        std::optional<test::Gate> held;  // outlives the home, whose context waits for the work it holds
        UserHome home;
        const fs::path projects = home.fixture.projectsFolder();
        const int files = static_cast<int>(logCount(projects));
        test::Gate& gate = held.emplace(files / 2);
        const auto openAtTheEnd = qScopeGuard([&gate] { gate.open(); });  // also when a check fails half way
        test::holdParses(home.context(), gate);
        test::TestDialogs& dialogs = *home.fixture.platform().dialogs;

        auto window = shownWindow(home.context());
        Navigator& navigator = window->navigator();
        SheetHost& sheets = *window->root().sheets();

        // The welcome sheet at the first launch; its Close pill takes it down.
        QVERIFY(sheets.isPresenting());
        QVERIFY(qobject_cast<WelcomeView*>(sheets.content()));
        click(pill(sheets.content(), QStringLiteral("Close")));
        QTRY_VERIFY(!sheets.isPresenting());

        // The Dashboard asks for the logs; choosing the projects folder starts the scan, whose progress reaches the
        // badge while it is held half way.
        auto* dashboard = qobject_cast<DashboardView*>(window->root().screen());
        QVERIFY(dashboard);
        QTRY_VERIFY(dashboard->folderCard());
        dialogs.folderAnswers.push_back(qs(projects));
        click(dashboard->folderCard()->actionButton());
        QTRY_VERIFY_WITH_TIMEOUT(gate.entered() > files / 2, 60000);
        const Badge* badge = dashboard->hero()->badge();
        const QRegularExpression reading(QStringLiteral("^Reading \\d{1,2}%\u2026$"));
        QTRY_VERIFY2(badge->isVisible() && reading.match(badge->text()).hasMatch(), qPrintable(badge->text()));
        gate.open();
        QVERIFY(test::settle(*window));
        QTRY_COMPARE(dashboard->body(), DashboardState::Body::numbers);
        QVERIFY(window->library().lastReport() && window->library().lastReport()->failures.empty());

        // The numbers against the core's own reading of the stored chats: the cost tile is the last 7 days' total.
        InsightsModel& insights = window->insights();
        const std::shared_ptr<Store> stored = Store::init(home.fixture.databaseFile());
        const Analysis core(stored->loadChats(), insights.analysisSettings());
        const Instant now = FixtureHome::now();
        const double week = core.summary(TimeWindow{Instant{now.micros - 7 * kDay}, now}).usd.total();
        QVERIFY(week > 0);
        QVERIFY(insights.planRate());
        const MetricTile& cost = *dashboard->tiles()[3];
        QTRY_COMPARE(cost.spec().value, (Money{Plan::pro, *insights.planRate()}.planDollarText(week)));
        QCOMPARE(cost.spec().label, QStringLiteral("Cost on Pro"));
        std::set<QString> mainChats;
        for (const ChatSummary& chat : core.chatSummaries(TimeWindow{}))
            if (!chat.isHelper) mainChats.insert(QString::fromStdString(chat.id));
        QVERIFY(mainChats.size() > 30);

        // Every tab reaches its screen, and wherever the markup chat shows, it shows as typed.
        for (const Screen screen : {Screen::findings, Screen::startingWeight, Screen::trend, Screen::whatIf,
                                    Screen::chats, Screen::sources, Screen::nudges, Screen::dashboard}) {
            clickTab(*window, screen);
            QCOMPARE(navigator.screen(), screen);
            QVERIFY(test::settle(*window));
            QVERIFY2(isScreen(window->root().screen(), screen), qPrintable(title(screen)));
            checkShownAsTyped(window.get());
        }

        // The Chats table lists each main chat; the markup chat's row and page show its prompt as typed.
        clickTab(*window, Screen::chats);
        QVERIFY(test::settle(*window));
        auto* chats = qobject_cast<ChatsView*>(window->root().screen());
        QVERIFY(chats);
        ChatsTableModel& rows = *chats->model();
        const auto listed = [&rows] {
            std::set<QString> ids;
            for (int row = 0; row < rows.rowCount(); ++row)
                ids.insert(rows.index(row, 0).data(ChatsTableModel::IdRole).toString());
            return ids;
        };
        QTRY_COMPARE(listed(), mainChats);
        int markupRow = -1;
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.index(row, ChatsTableModel::chat).data().toString() == kMarkup) markupRow = row;
        QVERIFY(markupRow >= 0);
        const QString tip = rows.index(markupRow, ChatsTableModel::chat).data(Qt::ToolTipRole).toString();
        QVERIFY2(seen(tip, Qt::AutoText).contains(kMarkup), qPrintable(tip));
        chats->table()->scrollTo(rows.index(markupRow, 0));
        QTest::mouseClick(chats->table()->viewport(), Qt::LeftButton, {},
                          chats->table()->visualRect(rows.index(markupRow, 0)).center());
        QTRY_VERIFY(chats->chatPage() && chats->chatPage()->promptLabel() &&
                    chats->chatPage()->promptLabel()->isVisibleTo(window.get()));
        QCOMPARE(chats->chatPage()->promptLabel()->text(),
                 QStringLiteral("\u201c") + kMarkup + QStringLiteral("\u201d"));
        QCOMPARE(chats->chatPage()->promptLabel()->textFormat(), Qt::PlainText);
        QVERIFY(checkShownAsTyped(window.get()) >= 1);
        navigator.setOpenChat(std::nullopt);

        // Export from the Dashboard: the Markdown is the core's rendering of the period's report; the PDF is A4.
        clickTab(*window, Screen::dashboard);
        QVERIFY(test::settle(*window));
        dashboard = qobject_cast<DashboardView*>(window->root().screen());
        QVERIFY(dashboard);
        QTRY_VERIFY(dashboard->exportButton()->isEnabled());
        const std::optional<ReportExport::ReportInputs> inputs =
            ReportExport::capture(insights, dashboard->period(), now);
        QVERIFY(inputs);
        const std::optional<Report> report = ReportExport::makeReport(*inputs);
        QVERIFY(report);
        const fs::path markdown = home.fixture.home() / "Plovik report.md";
        const fs::path pdf = home.fixture.home() / "Plovik report.pdf";
        dialogs.saveAnswers.push_back(SaveAnswer{qs(markdown), SaveFormat::markdown});
        dialogs.saveAnswers.push_back(SaveAnswer{qs(pdf), SaveFormat::pdf});
        for (int i = 0; i < 2; ++i) {
            QSignalSpy ended(dashboard->exportButton(), &ExportReportButton::exportEnded);
            click(dashboard->exportButton());
            QVERIFY(ended.wait(60000));
        }
        QVERIFY(dialogs.alerts.empty());
        QCOMPARE(readFile(markdown), report->markdown());
        const std::string pdfBytes = readFile(pdf);
        QVERIFY(pdfBytes.starts_with("%PDF-"));
        const QRegularExpression mediaBox(QStringLiteral(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])"));
        int pages = 0;
        for (auto it = mediaBox.globalMatch(QString::fromLatin1(pdfBytes.data(), qsizetype(pdfBytes.size())));
             it.hasNext(); ++pages) {
            const QRegularExpressionMatch box = it.next();
            // A4 in points: 595.28 by 841.89.
            QVERIFY2(qAbs(box.captured(1).toDouble() - 595.28) < 1 && qAbs(box.captured(2).toDouble() - 841.89) < 1,
                     qPrintable(box.captured(0)));
        }
        QVERIFY(pages >= 1);

        // Nudges: a .claude folder is chosen, the install confirmed on its sheet, the status line run as Claude
        // Code runs it, then uninstalled, which leaves settings.json byte for byte as it was.
        const fs::path claude = home.fixture.claudeFolder();
        const fs::path settingsFile = claude / "settings.json";
        const std::string settings = "{\n  \"cleanupPeriodDays\": 400,\n  \"model\": \"opus\"\n}\n";
        writeFile(settingsFile, settings);
        clickTab(*window, Screen::nudges);
        QVERIFY(test::settle(*window));
        auto* nudges = qobject_cast<NudgesView*>(window->root().screen());
        QVERIFY(nudges);
        dialogs.folderAnswers.push_back(qs(claude));
        click(nudges->claudeButton());
        QTRY_VERIFY(nudges->installButton()->isVisible() && nudges->installButton()->isEnabled());
        click(nudges->installButton());
        auto* sheet = qobject_cast<PlanSheet*>(sheets.content());
        QVERIFY(sheet);
        click(sheet->confirmButton());
        QTRY_VERIFY(!sheets.isPresenting());
        QTRY_COMPARE(nudges->hero()->badge()->text(), QStringLiteral("Active"));
        const QJsonObject installed =
            QJsonDocument::fromJson(QByteArray::fromStdString(readFile(settingsFile))).object();
        const QString command =
            installed[QStringLiteral("statusLine")].toObject()[QStringLiteral("command")].toString();
        QVERIFY2(!command.isEmpty(), readFile(settingsFile).c_str());
        QProcess statusLine;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), qs(home.fixture.home()));
        statusLine.setProcessEnvironment(environment);
        statusLine.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        QVERIFY(statusLine.waitForStarted());
        statusLine.write(QByteArray::fromStdString(statusLineSample()));
        statusLine.closeWriteChannel();
        QVERIFY(statusLine.waitForFinished(30000));
        QCOMPARE(statusLine.exitCode(), 0);
        const QString line = QString::fromUtf8(statusLine.readAllStandardOutput()).trimmed();
        QVERIFY2(!line.isEmpty(), qPrintable(QString::fromUtf8(statusLine.readAllStandardError())));
        click(nudges->uninstallButton());
        sheet = qobject_cast<PlanSheet*>(sheets.content());
        QVERIFY(sheet);
        click(sheet->confirmButton());
        QTRY_COMPARE(nudges->hero()->badge()->text(), QStringLiteral("Not installed"));
        QCOMPARE(readFile(settingsFile), settings);

        // The settings sheet's switches write the preferences and the summary file.
        Preferences& preferences = home.context().preferences();
        const fs::path summaryFile = claude / "plovik" / "summary.json";
        click(window->root().topBar()->gear());
        auto* settingsView = qobject_cast<SettingsView*>(sheets.content());
        QVERIFY(settingsView);
        CommentarySettings& commentary = *settingsView->commentary();
        QVERIFY(!commentary.titlesSwitch()->isChecked());
        commentary.titlesSwitch()->click();
        const auto summaryHasTitles = [&] {
            const QJsonObject summary =
                QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summaryFile))).object();
            return summary[QStringLiteral("includesChatTitles")].toBool();
        };
        QTRY_VERIFY(summaryHasTitles());
        QTRY_VERIFY(QString::fromStdString(readFile(preferences.file())).contains(QLatin1String("summaryChatTitles")));
        commentary.summarySwitch()->click();
        QTRY_COMPARE(insights.summaryProblem(), std::optional<QString>(QStringLiteral("Switched off")));
        preferences.flush();
        const QJsonObject saved =
            QJsonDocument::fromJson(QByteArray::fromStdString(readFile(preferences.file()))).object();
        QCOMPARE(saved[QStringLiteral("summaryChatTitles")].toVariant(), QVariant(true));
        QCOMPARE(saved[QStringLiteral("summaryFile")].toVariant(), QVariant(false));
        pill(settingsView, QStringLiteral("Done"))->click();
        QTRY_VERIFY(!sheets.isPresenting());

        window->close();
        window.reset();
        home.context().waitForBackgroundWork();
    }

    // A home the app cannot fully trust still starts: a preferences file of garbage leaves every setting at its
    // default and is kept aside byte for byte, which the window says; a store that cannot be opened says so on
    // the Dashboard while every screen and the settings still open.
    void aDamagedHomeStillStarts_data() {
        QTest::addColumn<bool>("garbagePreferences");
        QTest::newRow("preferences of garbage") << true;
        QTest::newRow("a folder where the store goes") << false;
    }
    void aDamagedHomeStillStarts() {
        QFETCH(bool, garbagePreferences);
        FixtureHome fixture(FixtureHome::Contents::empty);
        const fs::path preferencesFile = fixture.context().preferences().file();
        // Half a file whose values, were they taken, would move the app off its defaults.
        const std::string garbage = std::string("{\"screen\": \"Trend\", \"moneyPlan\": \"max20\", ") +
                                    "\"welcomeAtLaunch\": false,\n\xff\xfe" + std::string(3, '\0') + "\x1b[2J";
        if (garbagePreferences)
            writeFile(preferencesFile, garbage);
        else
            fs::create_directories(fixture.databaseFile() / "inside");
        // A start of the app over that home: a context of its own reads the preferences afresh.
        test::TestPlatform platform;
        AppContext context(fixture.context().folders(), std::make_unique<test::TestClock>(FixtureHome::now()),
                           platform.make());
        auto window = shownWindow(context);
        // The window says where the garbage went.
        WindowNotices& notices = *window->root().notices();
        QCOMPARE(notices.isVisible(), garbagePreferences);
        if (garbagePreferences)
            QVERIFY2(notices.banner()->text().contains(qs(preferencesFile) + QStringLiteral(".unreadable-")),
                     qPrintable(notices.banner()->text()));
        SheetHost& sheets = *window->root().sheets();
        QVERIFY(qobject_cast<WelcomeView*>(sheets.content()));
        click(pill(sheets.content(), QStringLiteral("Close")));
        QTRY_VERIFY(!sheets.isPresenting());
        QCOMPARE(window->navigator().screen(), Screen::dashboard);
        QCOMPARE(window->insights().plan(), Plan::pro);
        QVERIFY(test::settle(*window));

        auto* dashboard = qobject_cast<DashboardView*>(window->root().screen());
        QVERIFY(dashboard);
        if (!garbagePreferences) {
            QVERIFY(!window->library().hasStore());
            QTRY_VERIFY(dashboard->errorBanner()->isVisible());
            QVERIFY2(dashboard->errorBanner()->text().startsWith(QStringLiteral("Plovik couldn't open its database: ") +
                                                                 qs(fixture.databaseFile())),
                     qPrintable(dashboard->errorBanner()->text()));
        }
        for (const Screen screen : {Screen::findings, Screen::startingWeight, Screen::trend, Screen::whatIf,
                                    Screen::chats, Screen::sources, Screen::nudges}) {
            clickTab(*window, screen);
            QVERIFY(test::settle(*window));
            QVERIFY2(isScreen(window->root().screen(), screen), qPrintable(title(screen)));
        }
        // A switch of the settings sheet is the app's first write of its preferences.
        click(window->root().topBar()->gear());
        auto* settings = qobject_cast<SettingsView*>(sheets.content());
        QVERIFY(settings);
        settings->commentary()->titlesSwitch()->click();
        QTest::keyClick(sheets.content(), Qt::Key_Escape);
        QTRY_VERIFY(!sheets.isPresenting());

        // Over garbage, written only once that was moved aside untouched.
        QVERIFY(window->close());
        context.preferences().flush();
        const QJsonObject saved =
            QJsonDocument::fromJson(QByteArray::fromStdString(readFile(preferencesFile))).object();
        QCOMPARE(saved[QStringLiteral("summaryChatTitles")].toVariant(), QVariant(true));
        QVERIFY(!saved.contains(QStringLiteral("moneyPlan")) && !saved.contains(QStringLiteral("screen")));
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(preferencesFile.parent_path()))
            if (entry.path() != preferencesFile) aside.push_back(entry.path());
        if (garbagePreferences) {
            QCOMPARE(aside.size(), size_t{1});
            QVERIFY(aside[0].filename().string().starts_with(preferencesFile.filename().string() + ".unreadable-"));
            QCOMPARE(readFile(aside[0]), garbage);
        } else {
            QVERIFY(aside.empty());
        }
        window.reset();
        context.waitForBackgroundWork();
    }

    // Quitting while the scan at start runs, then while the first rebuild loads, exits with success each time; the
    // start after them scans on to a store equal to one scanned in a single go.
    void quittingMidwayAndStartingAgain() {
        UserHome home;
        const fs::path projects = home.fixture.projectsFolder();
        {
            // The projects folder chosen in an earlier session, nothing scanned yet.
            fs::create_directories(home.fixture.databaseFile().parent_path());
            const std::shared_ptr<Store> store = Store::init(home.fixture.databaseFile());
            const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(qs(projects));
            QVERIFY(bookmark);
            store->addSource(projects.string(), Blob(bookmark->begin(), bookmark->end()), true);
        }
        const ProgramRun program(home.fixture);
        const std::pair<int, QString> inScan = program.probe("quit-in-scan");
        QCOMPARE(inScan, std::make_pair(0, QStringLiteral("quit during a scan\n")));
        const std::pair<int, QString> inRebuild = program.probe("quit-in-rebuild");
        QCOMPARE(inRebuild, std::make_pair(0, QStringLiteral("quit during a rebuild\n")));
        const std::pair<int, QString> finished = program.probe("finish");
        QCOMPARE(finished, std::make_pair(0, QStringLiteral("scanned\n")));

        const std::shared_ptr<Store> once = Store::initInMemory();
        once->addSource(projects.string(), std::nullopt, true);
        Scanner(once, ParseOptions::scanner(), 2)
            .scan([](const Store::Source& source) { return fs::path(source.path); }, nullptr);
        const std::map<std::string, size_t> expected = repliesByFile(*once);
        QCOMPARE(expected.size(), logCount(projects));
        QVERIFY(repliesByFile(*Store::init(home.fixture.databaseFile())) == expected);
    }

    // A request to stop from the system (`kill`, Ctrl+C in a terminal, a closed terminal) quits as "Quit Plovik"
    // does, with success: a change of the markers whose stored form was still waiting for the work pool is in the
    // preferences file once the program has ended. So it does while an alert is open, which it closes on the way.
    void aStopFromTheSystemKeepsTheChanges_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("alert");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGHUP") << SIGHUP << false;
        QTest::newRow("SIGTERM, an alert open") << SIGTERM << true;
        QTest::newRow("SIGINT, an alert open") << SIGINT << true;
        QTest::newRow("SIGHUP, an alert open") << SIGHUP << true;
    }
    void aStopFromTheSystemKeepsTheChanges() {
        QFETCH(int, signal);
        QFETCH(bool, alert);
        FixtureHome home(FixtureHome::Contents::empty);
        test::noScanOnOpen(home);
        Preferences& preferences = home.context().preferences();
        preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        const std::vector<Marker> stored = {Marker::make(dateOf(FixtureHome::now()), QStringLiteral("First")),
                                            Marker::make(dateOf(FixtureHome::now()), QStringLiteral("Second"))};
        preferences.set(PreferenceKeys::trendMarkers,
                        PreferenceValue::data(QByteArray::fromStdString(*encodeMarkers(stored))));
        preferences.flush();
        const ProgramRun program(home);
        QProcess running;
        program.start(running, "plovik-app-probe",
                      {alert ? QStringLiteral("change-markers-alert") : QStringLiteral("change-markers")});
        QVERIFY(running.waitForReadyRead(ProgramRun::kWaitMs));
        QCOMPARE(running.readLine(), QByteArray("changed\n"));
        if (alert) {
            QVERIFY(running.canReadLine() || running.waitForReadyRead(ProgramRun::kWaitMs));
            QCOMPARE(running.readLine(), QByteArray("alert\n"));
        }

        QCOMPARE(::kill(static_cast<pid_t>(running.processId()), signal), 0);
        QVERIFY(running.waitForFinished(ProgramRun::kWaitMs));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.exitCode(), 0);
        const QJsonObject saved =
            QJsonDocument::fromJson(QByteArray::fromStdString(readFile(preferences.file()))).object();
        const QByteArray markers = QByteArray::fromBase64(
            saved[QStringLiteral("trendMarkers")].toObject()[QStringLiteral("$data")].toString().toLatin1());
        const std::optional<std::vector<Marker>> read = decodeMarkers(markers.toStdString());
        QVERIFY2(read, markers.constData());
        QStringList labels;
        for (const Marker& marker : *read) labels << marker.label;
        QCOMPARE(labels, (QStringList{QStringLiteral("Second"), QStringLiteral("Added before the stop")}));
    }

    // A second start hands over to the running copy, which comes back from minimised, and exits with success.
    void aSecondStartRaisesTheRunningWindow() {
        FixtureHome home(FixtureHome::Contents::empty);
        test::noScanOnOpen(home);
        home.context().preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        home.context().preferences().flush();
        const ProgramRun program(home);
        QProcess running;
        program.start(running, "plovik-app-probe", {QStringLiteral("stay")});
        QVERIFY(running.waitForReadyRead(ProgramRun::kWaitMs));
        QCOMPARE(running.readLine(), QByteArray("ready\n"));

        QProcess second;
        program.start(second, "plovik");
        QVERIFY(second.waitForFinished(ProgramRun::kWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(running.canReadLine() || running.waitForReadyRead(ProgramRun::kWaitMs));
        QCOMPARE(running.readLine(), QByteArray("raised\n"));
        running.kill();
        running.waitForFinished();
    }
};

PLOVIK_APP_TEST(EndToEndTest);

}  // namespace plovik

#include "EndToEndTest.moc"
