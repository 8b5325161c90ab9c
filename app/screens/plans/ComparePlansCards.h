#pragma once

#include "core/analysis/PlanComparison.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QGridLayout;

namespace plovik {

// A text after a small round bullet, wrapping onto as many lines as it needs; the bullet sits `inset` pixels down
// so that it lines up with the first line.
class BulletRow : public QWidget {
    Q_OBJECT

public:
    BulletRow(const QString& text, int textSize, int inset, QWidget* parent = nullptr);
};

// The verdict: a seal, the headline and the confidence badge, the reasons as bullets and the basis of the estimate,
// on a card tinted with the verdict's colour.
class PlanVerdictCard : public QWidget {
    Q_OBJECT

public:
    explicit PlanVerdictCard(const PlanComparison& comparison, QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }

    static constexpr qreal kRadius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

// The six measures for every column of the comparison, in a panel. The compared plan's column is lightly
// highlighted from its first value to its last, and a line runs under every row but the last.
class PlanComparisonTable : public QWidget {
    Q_OBJECT

public:
    explicit PlanComparisonTable(const PlanComparison& comparison, QWidget* parent = nullptr);

    // The widget showing a value: row 0 to 5 as ComparePlans::kRows, column as the comparison's columns.
    QWidget* valueCell(int row, int column) const;
    // The caption under a column's title.
    QWidget* captionCell(int column) const;
    // Where the highlight and the row lines are drawn now.
    QRect highlightRect() const;
    std::vector<QRect> rowLines() const;

    static constexpr int kCellMinWidth = 90;
    static constexpr int kLabelMinWidth = 110;
    static constexpr int kLabelMaxWidth = 220;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect rowRect(int row) const;

    QGridLayout* m_grid;
    int m_columns;
    int m_highlighted = -1;  // the compared plan's column, or none
};

// The assumptions of the estimate as bullets, and the reminder that it is only a guide.
class PlanAssumptionsCard : public QWidget {
    Q_OBJECT

public:
    explicit PlanAssumptionsCard(const PlanComparison& comparison, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace plovik
