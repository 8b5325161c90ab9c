#pragma once

#include "app/widgets/GlassPillButton.h"

namespace plovik {

class Clock;
class InsightsModel;

// "Copy summary for Claude": puts the request text and the numbers-only summary on the clipboard and says "Copied"
// for two seconds. Every successful copy starts its own two seconds, each of which ends in the first label again; a
// copy that fails (no numbers, or the summary could not be built) changes nothing. Disabled while the model has no
// analysis. Used in the Findings header and in the settings sheet.
class CopySummaryButton final : public GlassPillButton {
    Q_OBJECT

public:
    CopySummaryButton(InsightsModel& insights, Clock& clock, QWidget* parent = nullptr);

    bool copied() const { return m_copied; }

    static constexpr int kCopiedMs = 2000;

signals:
    // Once a press's copy has ended, whether or not it copied. Nothing in the app listens; it tells tests that the
    // background work is over.
    void copyEnded(bool copied);

private:
    void copy();
    void copyDone(bool copied);
    void setCopied(bool copied);
    void updateEnabled();

    InsightsModel& m_insights;
    Clock& m_clock;
    bool m_copied = false;
};

}  // namespace plovik
