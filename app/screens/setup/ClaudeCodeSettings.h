#pragma once

#include "app/screens/setup/FeatureRow.h"

#include <functional>

namespace plovik {

class ErrorBanner;
class GlassPillButton;
class GlassSegmented;
class InsightsModel;
class NudgesModel;
class PlainLabel;

// The "In Claude Code" card: the state of the nudges and their three switches, bound to the sheet's own nudges
// model. Without a .claude folder it holds the one "Not set up" row. Installing, updating and uninstalling happen
// on the Nudges screen, which every button of the card leads to. A failed save of the switches shows above the rows:
// otherwise a switch would look saved while nudge.json kept the old value.
class ClaudeCodeSettings final : public FeatureRows {
    Q_OBJECT

public:
    ClaudeCodeSettings(NudgesModel& nudges, InsightsModel& insights, std::function<void()> showNudges,
                       QWidget* parent = nullptr);

    bool isSetUp() const { return m_setUp; }
    ErrorBanner* errorBanner() const { return m_banner; }
    PlainLabel* note() const { return m_note; }
    GlassPillButton* nudgesButton() const { return m_button; }
    FeatureSwitch* idleWarnSwitch() const { return m_idleWarn; }
    GlassSegmented* guardPicker() const { return m_guard; }
    FeatureSwitch* logLimitsSwitch() const { return m_logLimits; }

private:
    void build();
    void update();
    void updateError();

    NudgesModel& m_nudges;
    InsightsModel& m_insights;
    std::function<void()> m_showNudges;
    bool m_setUp = false;
    ErrorBanner* m_banner = nullptr;
    PlainLabel* m_note = nullptr;
    GlassPillButton* m_button = nullptr;  // "Nudges…", or the status line's install button
    FeatureSwitch* m_idleWarn = nullptr;
    GlassSegmented* m_guard = nullptr;
    FeatureSwitch* m_logLimits = nullptr;
    FeatureRow* m_statusLine = nullptr;
    FeatureRow* m_limits = nullptr;
};

}  // namespace plovik
