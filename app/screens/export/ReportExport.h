#pragma once

#include "app/models/Money.h"
#include "app/models/Period.h"
#include "app/platform/Dialogs.h"
#include "core/analysis/Plan.h"
#include "core/common/Errors.h"
#include "core/common/Instant.h"
#include "core/common/TimeWindow.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "core/reports/Report.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace plovik {

class Analysis;
class InsightsModel;
class Preferences;

// A period's report saved as a file the user keeps: building it, asking where, and writing PDF or Markdown.
namespace ReportExport {

// Everything a report is built from, taken on the GUI thread at one moment, so that building it may run on the pool
// while the models move on.
struct ReportInputs {
    std::shared_ptr<const Analysis> analysis;  // nothing before the first numbers are built
    QString label;                             // "Last 30 days", "All time"
    TimeWindow current;                        // the period's window at `now`
    std::optional<PreviousRange> previous;     // the window before it; none for all time
    std::vector<Finding> findings;             // the period's findings, ranked
    Money money;
    QString moneyNote;
    Instant now;  // the report's generation time
};

// The period's name in the report, from its raw value ("7 days", "30 days", "90 days", "All time"): "All time"
// or "Last 7 days".
QString periodLabel(const QString& periodRaw);

// What the report's figures are, in one paragraph: the API-equivalent sentence on the API plan; on a subscription,
// the share of the plan and what a month of it is worth, or, without plan money, why every amount reads "—"
// (Money::noRateText).
QString moneyNote(Plan plan, const std::optional<PlanMoney>& planMoney);

// What the report of a period is built from, as the model holds it at `now`: its analysis, the period's windows and
// findings, the period's money and the note on it. Nothing before the first numbers are built. On the GUI thread.
std::optional<ReportInputs> capture(const InsightsModel& insights, Period period, Instant now);

// The report of the inputs; nothing without an analysis. Safe on any thread.
std::optional<Report> makeReport(const ReportInputs& inputs);

// The dialog's question: title "Export report", "Plovik report <UTC date of today>.<extension>" with the stored
// format ("exportFormat" 1 is Markdown, anything else PDF), opening in the folder the last export went to (the home
// folder before the first).
SaveQuestion saveQuestion(const Preferences& preferences, Instant today);

// Asks where to save. On an answer, stores its format and folder before anything is written (so a failed write
// keeps the choice); a cancelled dialog stores nothing.
std::optional<SaveAnswer> chooseFile(Dialogs& dialogs, Preferences& preferences, Instant today);

// Why a report was not saved; what() is the text after the alert's lead-in.
class SaveError : public Error {
public:
    using Error::Error;
};

// Writes the report at the answer's path in its format, replacing the file as a whole: Markdown as UTF-8, PDF
// through writePDF with the report's title. Throws SaveError with the system's text for a file that cannot be
// written, in either format. Safe on any thread.
void save(const Report& report, const SaveAnswer& answer);

// The line a successful export leaves in the window: `Saved “<file name>” in <folder>.`, the home folder written as
// "~".
QString savedText(const QString& path, const QString& home);
// What the notice says in its place when "Show in folder" found nothing to show the folder with:
// `Plovik couldn't open the folder <folder>.`, written as savedText writes it.
QString folderNotOpenedText(const QString& path, const QString& home);

// The one line shown for a failed export: the lead-in and the error's text.
QString problemText(const std::exception& error);
// The alert that shows it: "Export failed", the problem, one button "OK".
Alert failureAlert(const QString& problem);

}  // namespace ReportExport

}  // namespace plovik
