/*
 * A pill button that has the insights model build and copy a summary, then shows a "Copied" label
 * and a check mark for kCopiedMs before turning back. It is enabled only while the model holds an
 * analysis, and this is checked again on every analysisChanged.
 */
#include "app/screens/findings/CopySummaryButton.h"

#include "app/models/InsightsModel.h"
#include "app/platform/Clock.h"
#include "app/widgets/TextLabels.h"

#include <QPointer>

#include <chrono>

namespace plovik {

CopySummaryButton::CopySummaryButton(InsightsModel& insights, Clock& clock, QWidget* parent)
    : GlassPillButton(QString(), Kind::secondary, parent), m_insights(insights), m_clock(clock) {
    TextLabels::setToolTip(*this, QStringLiteral("Copies your numbers, findings and suggestions (no chat content) "
                                                 "with a short request, to paste into Claude."));
    connect(this, &QAbstractButton::clicked, this, &CopySummaryButton::copy);
    connect(&m_insights, &InsightsModel::analysisChanged, this, &CopySummaryButton::updateEnabled);
    setCopied(false);
    updateEnabled();
}

void CopySummaryButton::updateEnabled() {
    setEnabled(m_insights.analysis() != nullptr);
}

void CopySummaryButton::copy() {
    // The summary is built on the pool; the button may be gone by the time it is on the clipboard.
    m_insights.copySummary([button = QPointer<CopySummaryButton>(this)](bool copied) {
        // The QPointer turns null if the button is destroyed before the model calls back, and the
        // result is then dropped.
        if (button) button->copyDone(copied);
    });
}

void CopySummaryButton::copyDone(bool copied) {
    if (copied) {
        setCopied(true);
        // Each success schedules its own revert, with the button as the timer's context.
        m_clock.singleShot(std::chrono::milliseconds(kCopiedMs), this, [this] { setCopied(false); });
    }
    emit copyEnded(copied);
}

void CopySummaryButton::setCopied(bool copied) {
    m_copied = copied;
    setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy summary for Claude"));
    setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.clipboard"));
    // The two labels differ in width, so the layout is asked to measure the button again.
    updateGeometry();
}

}  // namespace plovik
