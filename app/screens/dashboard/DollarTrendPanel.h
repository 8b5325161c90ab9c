#pragma once

#include "app/models/Marker.h"
#include "app/models/Money.h"
#include "core/analysis/Analysis.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace plovik {

class AppContext;
namespace charts {
class ChartWidget;
}

// "$ per typed message, by week": every stored week's dollars over its typed messages as a green curve, with the
// trend markers as dashed yellow rules. Takes all weeks, whatever the period; has no state and no interaction.
class DollarTrendPanel : public QWidget {
    Q_OBJECT

public:
    using MoneyFor = std::function<Money(const Analysis::Bucket& week)>;

    // The title row's help button writes the context's preferences and sends its help command.
    DollarTrendPanel(AppContext& context, const std::vector<Analysis::Bucket>& weeks,
                     const std::vector<Marker>& markers, int chartHeight, MoneyFor money, QWidget* parent = nullptr);

    // The user's markers are read where they are, with the automatic one (when given) beside them.
    void set(const std::vector<Analysis::Bucket>& weeks, const std::vector<Marker>& markers, MoneyFor money,
             const std::optional<Marker>& automatic = std::nullopt);

    charts::ChartWidget* chart() const { return m_chart; }
    QLabel* emptyLabel() const { return m_empty; }

private:
    charts::ChartWidget* m_chart;
    QLabel* m_empty;
};

}  // namespace plovik
