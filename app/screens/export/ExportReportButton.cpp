#include "app/screens/export/ExportReportButton.h"

#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "app/screens/export/ExportNotice.h"
#include "app/widgets/TextLabels.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace plovik {
namespace {

// Runs `work` on the pool and hands its result to `done` on the GUI thread. The watcher belongs to `owner`, so an
// owner that is gone takes the delivery with it.
template <typename Result, typename Work, typename Done>
void onPool(QObject* owner, Work work, Done done) {
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, owner, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&workPool(), std::move(work)));
}

}  // namespace

ExportReportButton::ExportReportButton(AppContext& context, Capture capture, QWidget* parent)
    : GlassPillButton(QStringLiteral("Export\u2026"), Kind::secondary, parent),
      m_context(context),
      m_capture(std::move(capture)) {
    setSymbol(QStringLiteral("square.and.arrow.up"));
    TextLabels::setToolTip(
        *this, QStringLiteral("Saves this period's numbers, advice and findings as a PDF or Markdown file."));
    connect(this, &QAbstractButton::clicked, this, &ExportReportButton::start);
    updateEnabled();
}

// The notice lives on the window, over the screen; it goes with the screen that made it.
ExportReportButton::~ExportReportButton() {
    delete m_notice;
}

void ExportReportButton::setNumbersAvailable(bool available) {
    m_available = available;
    updateEnabled();
}

void ExportReportButton::updateEnabled() {
    setEnabled(m_available && !m_busy);
}

void ExportReportButton::start() {
    if (m_busy || !m_capture) return;
    delete m_notice;  // about the export before
    std::optional<ReportExport::ReportInputs> inputs = m_capture();
    if (!inputs || !inputs->analysis) return;
    m_busy = true;
    updateEnabled();
    // Building the report of a year of a heavy user's replies takes longer than a frame.
    onPool<std::optional<Report>>(
        this, [inputs = std::move(*inputs)] { return ReportExport::makeReport(inputs); },
        [this](std::optional<Report> report) { reportBuilt(std::move(report)); });
}

void ExportReportButton::reportBuilt(std::optional<Report> report) {
    if (!report) {
        finish();
        return;
    }
    const std::optional<SaveAnswer> answer =
        ReportExport::chooseFile(m_context.dialogs(), m_context.preferences(), m_context.clock().now());
    if (!answer) {
        finish();
        return;
    }
    // Laying a long report out into PDF pages takes longer than a frame too; errors come back as text, since
    // exceptions never cross threads.
    onPool<std::optional<QString>>(
        this,
        [report = std::move(*report), answer = *answer]() -> std::optional<QString> {
            try {
                ReportExport::save(report, answer);
                return std::nullopt;
            } catch (const std::exception& e) {
                return ReportExport::problemText(e);
            }
        },
        [this, answer = *answer](const std::optional<QString>& problem) { written(answer, problem); });
}

void ExportReportButton::written(const SaveAnswer& answer, const std::optional<QString>& problem) {
    if (problem) {
        m_context.dialogs().alert(ReportExport::failureAlert(*problem));  // closing it in any way is the end of it
    } else {
        m_context.fileManager().reveal(answer.path, {});
        // Where no file manager answers the reveal, the notice is the only sign in the window that it worked. Asked
        // again from the notice, a reveal that shows nothing says so there. The notice may outlive this button.
        const QString home = m_context.folders().home;
        m_notice = new ExportNotice(
            ReportExport::savedText(answer.path, home), window(),
            [&fileManager = m_context.fileManager(), path = answer.path, home](ExportNotice& notice) {
                fileManager.reveal(path, [notice = QPointer<ExportNotice>(&notice), path, home](bool shown) {
                    if (!shown && notice) notice->showProblem(ReportExport::folderNotOpenedText(path, home));
                });
            });
    }
    finish();
}

void ExportReportButton::finish() {
    m_busy = false;
    updateEnabled();
    emit exportEnded();
}

}  // namespace plovik
