#pragma once

#include "app/models/Money.h"
#include "app/screens/dashboard/WhereItWent.h"
#include "core/analysis/PeriodSummary.h"

#include <QRectF>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace plovik {

class AppContext;

// The stacked bar of a period's parts: segments 2 pixels apart, clipped as a whole to a rounded rectangle.
class WhereItWentBar : public QWidget {
    Q_OBJECT

public:
    explicit WhereItWentBar(QWidget* parent = nullptr);

    void setParts(std::vector<WhereItWent::Part> parts, double total);
    // The segments' rectangles at the current width, in the parts' order.
    std::vector<QRectF> segments() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<WhereItWent::Part> m_parts;
    double m_total = WhereItWent::kMinTotalUSD;
};

// Claude Code's background spending of the period, apart from the chats' bar, with its explanation.
class BackgroundLineView : public QWidget {
    Q_OBJECT

public:
    BackgroundLineView(const WhereItWent::BackgroundLine& line, QWidget* parent = nullptr);

    void set(const WhereItWent::BackgroundLine& line);

    QString amount() const;
    QString explanation() const;

private:
    QLabel* m_amount;
    QLabel* m_explanation;
};

// "Where it went": a period's API-equivalent dollars split into parts, as one bar and a legend of amounts and
// shares, and below them the background line when there is one. Holds no state beyond what it was given; a new
// period's parts go into the rows already made.
class WhereItWentPanel : public QWidget {
    Q_OBJECT

public:
    // The title row's help button writes the context's preferences and sends its help command.
    WhereItWentPanel(AppContext& context, const PeriodSummary& summary, const Money& money, QWidget* parent = nullptr);

    void set(const PeriodSummary& summary, const Money& money);

    const std::vector<WhereItWent::LegendRow>& legendRows() const { return m_rows; }
    WhereItWentBar* bar() const { return m_bar; }
    QLabel* emptyLabel() const { return m_empty; }
    // Nothing when the period's background dollars are too few to show.
    BackgroundLineView* backgroundLine() const { return m_background; }

    static constexpr int kSpacing = 14;

private:
    QVBoxLayout* m_content;
    WhereItWentBar* m_bar;
    QWidget* m_legend;
    QLabel* m_empty;
    BackgroundLineView* m_background = nullptr;
    std::vector<WhereItWent::LegendRow> m_rows;
    class LegendRowView;
    std::vector<LegendRowView*> m_rowViews;  // m_legend's rows, one per legend row
};

}  // namespace plovik
