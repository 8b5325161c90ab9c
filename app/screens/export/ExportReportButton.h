#pragma once

#include "app/screens/export/ExportNotice.h"
#include "app/screens/export/ReportExport.h"
#include "app/widgets/GlassPillButton.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace plovik {

class AppContext;

// "Export…" in a screen's title row: saves the shown period's report as PDF or Markdown where the user chooses.
//
// A press captures the report's inputs on the GUI thread, builds the report on the pool, asks where to save it,
// writes the file on the pool, then shows it in the file manager and leaves a notice in the window saying where it
// went (with a way to open its folder, since a desktop may have no file manager to show it), or an "Export failed"
// alert. The button stays disabled from the press until the export ends, and while there are no numbers to report on.
class ExportReportButton final : public GlassPillButton {
    Q_OBJECT

public:
    // What the report of the period the screen shows is built from, at this moment; nothing while there is no
    // analysis.
    using Capture = std::function<std::optional<ReportExport::ReportInputs>()>;

    ExportReportButton(AppContext& context, Capture capture, QWidget* parent = nullptr);
    ~ExportReportButton() override;

    // Whether there are numbers to report on (the model has an analysis).
    void setNumbersAvailable(bool available);
    bool busy() const { return m_busy; }
    // The notice of the last successful export while it is shown (over the button's window); null otherwise.
    ExportNotice* notice() const { return m_notice; }

signals:
    // Once an export that was started has ended, whatever its outcome. Nothing in the app listens; it tells tests
    // that the background work is over.
    void exportEnded();

private:
    void start();
    void reportBuilt(std::optional<Report> report);
    void written(const SaveAnswer& answer, const std::optional<QString>& problem);
    void finish();
    void updateEnabled();

    AppContext& m_context;
    Capture m_capture;
    bool m_available = false;
    bool m_busy = false;
    QPointer<ExportNotice> m_notice;
};

}  // namespace plovik
