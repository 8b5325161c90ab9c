/*
 * Carries out each step of a report export for the button. capture takes the inputs on the GUI
 * thread, and makeReport builds the report from them. chooseFile asks where to save, and save
 * writes the file. Other functions make the texts of the notice and of the alert. chooseFile and
 * saveQuestion share two preferences: exportFormat and exportFolder. chooseFile writes them on
 * each answer, and saveQuestion reads them back, so the next dialog opens with the last format and
 * folder.
 */
#include "app/platform/LocalPath.h"
#include "app/screens/export/ReportExport.h"

#include "app/look/Formatters.h"
#include "app/models/InsightsModel.h"
#include "app/models/Money.h"
#include "app/platform/Preferences.h"
#include "app/screens/export/PdfWriter.h"
#include "core/analysis/Analysis.h"
#include "core/common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

namespace plovik::ReportExport {
namespace {

// This is both the raw value of the all-time period and its label, so periodLabel passes it
// through unchanged.
const QString kAllTime = QStringLiteral("All time");

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The file's folder, the home folder written as "~".
QString shownFolder(const QFileInfo& file, const QString& home) {
    // Both paths are cleaned first, so a home given as "/home/user/" still matches
    // "/home/user/Documents" and gives "~/Documents".
    QString folder = QDir::cleanPath(file.absolutePath());
    const QString homeFolder = QDir::cleanPath(home);
    // An empty or root home is skipped; otherwise every path would start with it and turn into
    // "~…".
    if (!homeFolder.isEmpty() && homeFolder != QStringLiteral("/")) {
        if (folder == homeFolder)
            folder = QStringLiteral("~");
        else if (folder.startsWith(homeFolder + u'/'))
            folder = QStringLiteral("~") + folder.mid(homeFolder.size());
    }
    return folder;
}

}  // namespace

QString periodLabel(const QString& periodRaw) {
    // "30 days" becomes "Last 30 days".
    return periodRaw == kAllTime ? kAllTime : QStringLiteral("Last ") + periodRaw;
}

QString moneyNote(Plan plan, const std::optional<PlanMoney>& planMoney) {
    // Without the plan's month to measure by, every amount reads "—"; the note says why.
    if (plan != Plan::api && !planMoney) return *Money{plan, std::nullopt}.noRateText();
    if (plan == Plan::api)
        return QStringLiteral(
            "API-equivalent $: what the same use would cost on the API. On a subscription this "
            "is not your bill.");
    // This reads, for example, "Shown as a share of your <plan with fee> plan…", with the month's
    // API-equivalent worth from formatUSD and the basis of that estimate.
    return QStringLiteral("Shown as a share of your ") + fromView(titleWithFee(plan)) +
           QStringLiteral(" plan: plan $ with the share of a month in brackets. A month of the plan is worth about ") +
           formatUSD(planMoney->monthlyAPIUSD) + QStringLiteral(" API-equivalent (") +
           QString::fromStdString(planMoney->basisText()) + QStringLiteral(").");
}

std::optional<ReportInputs> capture(const InsightsModel& insights, Period period, Instant now) {
    // There is no report before the first analysis; the button then stops at once.
    if (!insights.analysis()) return std::nullopt;
    const PeriodWindows windows = periodWindows(period, now);
    ReportInputs inputs;
    inputs.analysis = insights.analysis();
    inputs.label = periodLabel(QString::fromUtf8(toRaw(period)));
    inputs.current = windows.current;
    inputs.previous = windows.previous;
    // A period with no entry in the findings map leaves the report's findings empty.
    if (const auto found = insights.findings()->find(period); found != insights.findings()->end()) {
        inputs.findings = found->second;
    }
    inputs.money = insights.moneyForPeriod(period);
    inputs.moneyNote = moneyNote(insights.plan(), insights.planMoney());
    inputs.now = now;
    return inputs;
}

std::optional<Report> makeReport(const ReportInputs& inputs) {
    if (!inputs.analysis) return std::nullopt;
    // The label and the note become std::string here, because Report::build in core takes standard
    // strings.
    return Report::build(*inputs.analysis, inputs.label.toStdString(), inputs.current.from, inputs.current.to,
                         inputs.previous, inputs.findings, inputs.now, findingStyle(inputs.money),
                         inputs.moneyNote.toStdString());
}

SaveQuestion saveQuestion(const Preferences& preferences, Instant today) {
    // Only a stored 1 selects Markdown; a missing or unknown value gives PDF.
    const SaveFormat format =
        preferences.integer(PreferenceKeys::exportFormat) == 1 ? SaveFormat::markdown : SaveFormat::pdf;
    // The first ten characters of an ISO 8601 time at offset 0 are the UTC date, so the name reads
    // "Plovik report YYYY-MM-DD.pdf".
    const QString date = QString::fromStdString(today.iso8601(FixedOffset{0}).substr(0, 10));
    return {QStringLiteral("Export report"),
            QStringLiteral("Plovik report ") + date + u'.' + extensionOf(format),
            format,
            preferences.text(PreferenceKeys::exportFolder)};
}

std::optional<SaveAnswer> chooseFile(Dialogs& dialogs, Preferences& preferences, Instant today) {
    std::optional<SaveAnswer> answer = dialogs.chooseSaveFile(saveQuestion(preferences, today));
    if (!answer) return std::nullopt;
    // The choice is stored before anything is written, so it is kept even when the write later
    // fails.
    preferences.set(PreferenceKeys::exportFormat,
                    PreferenceValue::integer(answer->format == SaveFormat::markdown ? 1 : 0));
    // The folder is stored, not the file, so the next export opens in the same place with a fresh
    // name.
    preferences.set(PreferenceKeys::exportFolder,
                    PreferenceValue::text(QFileInfo(answer->path).absolutePath()));
    return answer;
}

void save(const Report& report, const SaveAnswer& answer) {
    const std::filesystem::path file = localPath(answer.path);
    if (answer.format == SaveFormat::pdf) {
        writePDF(report.html(), report.title, file);
        return;
    }
    // writePDF already throws SaveError; only the Markdown write needs the system's error
    // rewrapped here.
    try {
        AtomicFile::write(file, report.markdown());
    } catch (const std::exception& e) {
        throw SaveError(e.what());
    }
}

QString savedText(const QString& path, const QString& home) {
    const QFileInfo file(path);
    return QStringLiteral("Saved \u201c") + file.fileName() + QStringLiteral("\u201d in ") + shownFolder(file, home) +
           u'.';
}

QString folderNotOpenedText(const QString& path, const QString& home) {
    return QStringLiteral("Plovik couldn't open the folder ") + shownFolder(QFileInfo(path), home) + u'.';
}

QString problemText(const std::exception& error) {
    // For example: "Plovik couldn't save the report: Permission denied".
    return QStringLiteral("Plovik couldn't save the report: ") + QString::fromUtf8(error.what());
}

Alert failureAlert(const QString& problem) {
    return {QStringLiteral("Export failed"), problem, {QStringLiteral("OK")}, std::nullopt, 0};
}

}  // namespace plovik::ReportExport
