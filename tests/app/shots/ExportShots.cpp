/*
 * Produces screenshot widgets for the report export. It photographs the app's own save dialog and
 * failure alert while they run modally, renders chosen pages of a PDF written from the fixture's
 * 90-day report through pdftoppm, and drives a real export from the Dashboard's button to capture
 * its notice. Each still picture is placed on the app backdrop by onBackdrop. exportDone shares
 * the AppContext's test dialogs, file manager and preferences with later shots, so it queues its
 * save answer before clicking and puts the export preferences back afterwards.
 */
#include "tests/app/shots/ExportShots.h"

#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtDialogs.h"
#include "app/screens/export/ExportNotice.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/export/PdfWriter.h"
#include "app/screens/export/ReportExport.h"
#include "app/widgets/Backdrop.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/TextLabels.h"
#include "core/analysis/Analysis.h"
#include "core/findings/FindingRules.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"
#include "tests/app/shots/DashboardViewShots.h"
#include "tests/app/shots/ShotHomes.h"
#include "tests/app/support/TestPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace plovik::shots {
namespace {

// One day in the microseconds that Instant counts in: 90 * kDay reaches back over the report's 90
// days, and 180 * kDay reaches the start of the window before them.
constexpr int64_t kDay = 86'400'000'000;
// Resolution handed to pdftoppm's -r option, so the rendered page's pixel size grows in proportion
// to it.
constexpr int kPageDpi = 110;

// The 90-day report of the fixture's store as the app would make it on the Max 5× plan.
Report fixtureReport(AppContext& context) {
    // The store is read straight from plovik.sqlite in the data folder rather than through the
    // app's models, so the report reflects whatever the fixture home holds when the shot runs.
    const std::filesystem::path database = QFile::encodeName(context.folders().data).toStdString() + "/plovik.sqlite";
    Analysis::Settings settings;
    settings.tz = FixedOffset{7200};
    // Held by a shared pointer because the report inputs keep the analysis after this function
    // returns.
    auto analysis = std::make_shared<const Analysis>(Store::init(database)->loadChats(), settings);
    const Instant now = context.clock().now();
    const std::filesystem::path readings =
        QFile::encodeName(context.folders().home).toStdString() + "/.claude/plovik/state/limits.jsonl";
    // PlanMoney::make may give nothing; the money then has no rate, and moneyNote still receives
    // the empty optional to word that case.
    const std::optional<PlanMoney> planMoney =
        PlanMoney::make(*analysis, Plan::max5, PlanLimits::readSamples(readings), now);

    ReportExport::ReportInputs inputs;
    inputs.label = ReportExport::periodLabel(QStringLiteral("90 days"));
    // The current window is the last 90 days ending now, and the previous window is the 90 days
    // just before it: with now at day 200, they are days 110 to 200 and days 20 to 110.
    inputs.current = {Instant{now.micros - 90 * kDay}, now};
    inputs.previous = PreviousRange{Instant{now.micros - 180 * kDay}, Instant{now.micros - 90 * kDay}};
    inputs.money = Money{Plan::max5, planMoney ? std::optional(planMoney->rate()) : std::nullopt};
    // The findings are worded in the money's style, so the money has to be set before this call.
    inputs.findings =
        allFindings(*analysis, inputs.current, inputs.previous, FindingSettings{}, findingStyle(inputs.money));
    inputs.moneyNote = ReportExport::moneyNote(Plan::max5, planMoney);
    inputs.now = now;
    inputs.analysis = analysis;
    return *ReportExport::makeReport(inputs);
}

}  // namespace

// Runs `ask`, which opens a modal dialog and returns once it is answered, and photographs the dialog once it has
// been on screen for a few turns of the event loop; then closes it.
QPixmap photographModal(const std::function<void()>& ask, QSize size) {
    QPixmap photo;
    int turnsShown = 0;
    // The timer is started before ask() because ask blocks inside the dialog's own event loop, and
    // the timeouts are delivered from that loop.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Turns taken before a modal dialog is exposed on screen are not counted, so a slow window
        // only delays the count.
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
        // The resize happens on the first counted turn only; the grab waits until the sixth, which
        // leaves five turns of 50 ms for the layout to settle.
        if (turnsShown++ == 0 && size.isValid()) dialog->resize(size);
        if (turnsShown < 6) return;
        photo = dialog->grab();
        // Rejecting the dialog answers it, which lets ask() return; if ask returns before six
        // counted turns, the photo stays empty.
        dialog->reject();
    });
    poll.start();
    ask();
    return photo;
}

// A picture centred on the app's backdrop.
std::unique_ptr<QWidget> onBackdrop(const QPixmap& picture) {
    auto host = std::make_unique<Backdrop>();
    auto* layout = new QVBoxLayout(host.get());
    auto* label = new QLabel(host.get());
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return host;
}

std::unique_ptr<QWidget> exportDialog(AppContext& context) {
    // The real QtDialogs are built here, rooted at the home folder, instead of using the dialogs
    // held by the context, so that the actual save dialog is photographed.
    QtDialogs dialogs(context.folders().home);
    const SaveQuestion question = ReportExport::saveQuestion(context.preferences(), context.clock().now());
    return onBackdrop(photographModal([&] { dialogs.chooseSaveFile(question); }, QSize(900, 560)));
}

std::unique_ptr<QWidget> exportFailed(AppContext& context) {
    QtDialogs dialogs(context.folders().home);
    // The error message passes through problemText and then failureAlert before the alert is
    // shown.
    const QString problem = ReportExport::problemText(ReportExport::SaveError("The file couldn't be saved."));
    return onBackdrop(photographModal([&] { dialogs.alert(ReportExport::failureAlert(problem)); }));
}

QPixmap pdfPage(const QString& pdf, int page) {
    // The temporary folder and its PNG are removed when this function returns, by which time
    // QPixmap has already loaded the file.
    QTemporaryDir folder;
    const QString n = QString::number(page);
    const QString prefix = folder.filePath(QStringLiteral("page"));
    // Setting -f and -l both to `page` renders one page, and -singlefile drops the page-number
    // suffix so the output is prefix.png; the exit code is not read, so a failed render yields a
    // null pixmap.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(kPageDpi), QStringLiteral("-f"), n, QStringLiteral("-l"),
                       n, QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QPixmap(prefix + QStringLiteral(".png"));
}

std::unique_ptr<QWidget> exportPdfPage(AppContext& context, int page) {
    // The PDF exists only for this call; pdfPage reads it before the folder is removed.
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("report.pdf"));
    const Report report = fixtureReport(context);
    ReportExport::writePDF(report.html(), report.title, QFile::encodeName(pdf).toStdString());
    return onBackdrop(pdfPage(pdf, page));
}

std::unique_ptr<QWidget> exportDone(AppContext& context, QSize size, bool folderOpens) {
    // Shown at the requested size so that the notice lays out as it would on screen.
    std::unique_ptr<QWidget> host = dashboardScreen(context, Period::month, false);
    host->resize(size);
    host->show();
    auto* button = host->findChild<ExportReportButton*>();
    // The click only counts once the button is enabled, so the shot waits for that before pressing
    // it.
    waitUntil([button] { return button->isEnabled(); }, "the export button");
    const QString folder = context.folders().home + QStringLiteral("/Documents/Reports");
    // The folder named in the queued answer is created first so that the file can be written
    // there.
    QDir().mkpath(folder);
    auto* dialogs = dynamic_cast<test::TestDialogs*>(&context.dialogs());
    // The answer is queued before the click so that the save question the export asks finds it
    // waiting.
    dialogs->saveAnswers.push_back(
        SaveAnswer{folder + QStringLiteral("/Plovik report 2026-08-01.pdf"), SaveFormat::pdf});
    Preferences& preferences = context.preferences();
    // The format held before the export is kept so that it can be put back afterwards.
    const std::optional<PreferenceValue> format = preferences.value(Preferences::name(PreferenceKeys::exportFormat));
    button->click();
    // The export is taken as finished once the button is no longer busy and has a notice to show.
    waitUntil([button] { return !button->busy() && button->notice(); }, "the export");
    if (!folderOpens) {
        // For the failed-open shot, the test file manager is told not to show folders, the folder
        // button is pressed, and the code waits until the notice text differs from the saved text;
        // shows is then set back for later shots.
        auto* fileManager = dynamic_cast<test::TestFileManager*>(&context.fileManager());
        fileManager->shows = false;
        const QString saved = button->notice()->label()->text();
        button->notice()->showFolderButton()->click();
        waitUntil([button, saved] { return button->notice()->label()->text() != saved; }, "the folder not opened");
        fileManager->shows = true;
    }
    // The later shots find the choices of the fixture's user, not this export's.
    preferences.remove(PreferenceKeys::exportFolder);
    // A format that was absent before the export is removed rather than left at this export's
    // value.
    if (format)
        preferences.set(Preferences::name(PreferenceKeys::exportFormat), *format);
    else
        preferences.remove(PreferenceKeys::exportFormat);
    return host;
}

}  // namespace plovik::shots
