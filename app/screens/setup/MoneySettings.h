#pragma once

#include "app/screens/setup/FeatureRow.h"

class QComboBox;

namespace plovik {

class Clock;
class GlassPillButton;
class InsightsModel;
class Navigator;
class PriceEditor;

// The money card: how dollars are shown (the plan, bound to the insights model) with what a month of the plan is
// worth, the way to the plan comparison, and under them the price table.
class MoneySettings final : public FeatureRows {
    Q_OBJECT

public:
    // The compare-plans sheet opens this long after the settings sheet has gone.
    static constexpr int kComparePlansDelayMs = 400;

    MoneySettings(InsightsModel& insights, Navigator& navigator, Clock& clock, QWidget* parent = nullptr);

    QComboBox* planPicker() const { return m_plan; }
    GlassPillButton* comparePlansButton() const { return m_compare; }
    FeatureRow* planRow() const { return m_row; }
    PriceEditor* prices() const { return m_prices; }

private:
    void update();

    InsightsModel& m_insights;
    QComboBox* m_plan = nullptr;
    GlassPillButton* m_compare = nullptr;
    FeatureRow* m_row = nullptr;
    PriceEditor* m_prices = nullptr;
};

}  // namespace plovik
