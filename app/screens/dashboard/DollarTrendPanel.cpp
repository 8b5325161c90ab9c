/*
 * Builds a card holding a header, a fixed-height chart and a centred, wrapped message, then fills
 * them through set(). The constructor calls set() once, and later calls can pass new weeks,
 * markers and money. set() computes the trend points and shows the chart when there are at least
 * two; otherwise it shows the message explaining why. The other widget is hidden, so the two take
 * turns in the same place. The constructor passes no automatic marker, so only a later set() call
 * can add one.
 */
#include "app/screens/dashboard/DollarTrendPanel.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/screens/dashboard/DollarTrend.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"

#include <QVBoxLayout>

#include <utility>

namespace plovik {

namespace {

constexpr int kSpacing = 12;

}  // namespace

DollarTrendPanel::DollarTrendPanel(AppContext& context, const std::vector<Analysis::Bucket>& weeks,
                                   const std::vector<Marker>& markers, int chartHeight, MoneyFor money, QWidget* parent)
    : QWidget(parent) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(new PanelHeader(QStringLiteral("$ per typed message, by week"),
                                      QStringLiteral("chart.line.downtrend.xyaxis"), QStringLiteral("trend"), context,
                                      inner));

    m_chart = new charts::ChartWidget(inner);
    m_chart->setFixedHeight(chartHeight);
    column->addWidget(m_chart);

    // The message keeps at least kEmptyHeight, so the card does not shrink to the header while the
    // chart is hidden.
    m_empty = new PlainLabel(QString(), inner);
    m_empty->setFont(Fonts::ui(13));
    TextLabels::setTextColour(*m_empty, Palette::textTertiary);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(DollarTrend::kEmptyHeight);
    column->addWidget(m_empty);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The inner column goes into the GlassCard, which is the only widget in this panel's own
    // layout.
    outer->addWidget(new GlassCard(inner, std::nullopt, 22, this));
    set(weeks, markers, std::move(money));
}

void DollarTrendPanel::set(const std::vector<Analysis::Bucket>& weeks, const std::vector<Marker>& markers,
                           MoneyFor money, const std::optional<Marker>& automatic) {
    const std::vector<DollarTrend::TrendPoint> points = DollarTrend::points(weeks, money);
    // One week is no trend: a lone point would read as a flat line.
    const bool shown = points.size() >= 2;
    m_chart->setVisible(shown);
    m_empty->setVisible(!shown);
    // Only the visible widget is refreshed; the hidden one keeps its last spec or text until it is
    // shown again.
    if (shown)
        m_chart->setSpec(DollarTrend::spec(points, markers, automatic));
    else
        m_empty->setText(DollarTrend::emptyText(weeks, money));
}

}  // namespace plovik
