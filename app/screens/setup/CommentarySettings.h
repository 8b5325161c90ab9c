#pragma once

#include "app/screens/setup/FeatureRow.h"

#include <functional>

namespace plovik {

class AppContext;
class CopySummaryButton;
class GlassPillButton;
class InsightsModel;
class NudgesModel;

// The "Claude commentary" card: the summary file for Claude, the /plovik command with what its listed line costs,
// chat titles in the summary, and copying the summary. The two switches write their settings; the sheet reacts to
// the change by writing the summary again.
class CommentarySettings final : public FeatureRows {
    Q_OBJECT

public:
    CommentarySettings(AppContext& context, NudgesModel& nudges, InsightsModel& insights,
                       std::function<void()> showNudges, QWidget* parent = nullptr);

    FeatureSwitch* summarySwitch() const { return m_summary; }
    FeatureSwitch* titlesSwitch() const { return m_titles; }
    GlassPillButton* nudgesButton() const { return m_nudgesButton; }
    CopySummaryButton* copyButton() const { return m_copy; }
    FeatureRow* summaryRow() const { return m_summaryRow; }
    FeatureRow* commandRow() const { return m_commandRow; }

    void updateSummary();
    void updateCommand();

private:
    AppContext& m_context;
    NudgesModel& m_nudges;
    InsightsModel& m_insights;
    FeatureSwitch* m_summary = nullptr;
    FeatureSwitch* m_titles = nullptr;
    GlassPillButton* m_nudgesButton = nullptr;
    CopySummaryButton* m_copy = nullptr;
    FeatureRow* m_summaryRow = nullptr;
    FeatureRow* m_commandRow = nullptr;
};

}  // namespace plovik
