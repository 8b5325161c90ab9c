#pragma once

#include "app/screens/setup/SettingsEdits.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace plovik {

class GlassPillButton;
class InsightsModel;
class ThresholdRow;

// The findings card: one row per finding F2 to F6 with its value and a stepper, and "Reset to defaults". Every step
// writes the whole finding settings into the model, which saves them and recomputes the findings; the rows follow
// the model. Stored settings come within the rows' ranges when the model reads them; a value set outside a range
// otherwise is shown as it is and left alone until the user steps it.
class FindingThresholds final : public QWidget {
    Q_OBJECT

public:
    explicit FindingThresholds(InsightsModel& insights, QWidget* parent = nullptr);

    void setCompact(bool compact);
    // One press on the row's stepper: up (1) or down (-1).
    void step(Threshold threshold, int direction);
    void reset();

    ThresholdRow* row(Threshold threshold) const { return m_rows[static_cast<size_t>(threshold)]; }
    GlassPillButton* resetButton() const { return m_reset; }

private:
    void update();

    InsightsModel& m_insights;
    std::vector<ThresholdRow*> m_rows;
    GlassPillButton* m_reset = nullptr;
};

// One finding's threshold: the code tile, the title and what the number means, the value and its stepper.
class ThresholdRow final : public QWidget {
    Q_OBJECT

public:
    explicit ThresholdRow(Threshold threshold, QWidget* parent = nullptr);

    void showValue(const FindingSettings& settings);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    QString valueText() const;
    QAbstractButton* upButton() const { return m_up; }
    QAbstractButton* downButton() const { return m_down; }

signals:
    void stepped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeControls();

    Threshold m_threshold;
    bool m_compact = false;
    QWidget* m_controls = nullptr;
    QLabel* m_value = nullptr;
    QAbstractButton* m_up = nullptr;
    QAbstractButton* m_down = nullptr;
    QVBoxLayout* m_text = nullptr;
    QHBoxLayout* m_row = nullptr;
};

}  // namespace plovik
