/*
 * Lays out the "Size over the chat" card: a header, the chart widget at a fixed height and a
 * fixed-height bottom row. `set` stores a chat's detail and its prepared `Chart` and redraws the
 * spec. The chart widget's hover signal drives `setHover`, which redraws the spec with the hover
 * rule. `showBottomRow` fills the read-out for the hovered reply and shows either the read-out or
 * the legend, never both.
 */
#include "app/screens/chats/TimelinePanel.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace plovik {

namespace {

constexpr int kSpacing = 12;
constexpr int kRowSpacing = 14;
constexpr int kLegendItemSpacing = 5;
constexpr int kLegendSymbolSize = 9;

// Builds one row of symbol-plus-label entries from `Timeline::legend()`, with a trailing stretch
// so the entries sit at the left.
QWidget* legendWidget(QWidget* parent) {
    auto* legend = new QWidget(parent);
    QHBoxLayout* row = bareRow(legend, kRowSpacing);
    for (const Timeline::LegendItem& item : Timeline::legend()) {
        auto* entry = new QWidget(legend);
        QHBoxLayout* inner = bareRow(entry, kLegendItemSpacing);
        // The symbol's box is 2 pixels larger than the 9-pixel symbol.
        inner->addWidget(new SymbolIcon(item.symbol, kLegendSymbolSize, item.colour, kLegendSymbolSize + 2, entry), 0,
                         Qt::AlignVCenter);
        inner->addWidget(TextLabels::plainLabel(item.label, Fonts::ui(11), Palette::textTertiary, entry), 0,
                         Qt::AlignVCenter);
        row->addWidget(entry, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return legend;
}

}  // namespace

TimelinePanel::TimelinePanel(AppContext& context, QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(new PanelHeader(QStringLiteral("Size over the chat"), QStringLiteral("chart.xyaxis.line"),
                                      QStringLiteral("chatDetail"), context, inner));
    m_chart = new charts::ChartWidget(inner);
    m_chart->setFixedHeight(Timeline::kChartHeight);
    column->addWidget(m_chart);

    auto* bottom = new QWidget(inner);
    bottom->setFixedHeight(Timeline::kBottomRowHeight);
    QHBoxLayout* bottomRow = bareRow(bottom, 0);
    m_readOut = new QWidget(bottom);
    QHBoxLayout* readOutRow = bareRow(m_readOut, kRowSpacing);
    m_reply = TextLabels::plainLabel(QString(), Fonts::ui(12, Fonts::Weight::bold), std::nullopt, m_readOut);
    m_details = TextLabels::plainLabel(QString(), Fonts::ui(12), Palette::textSecondary, m_readOut);
    m_cause = TextLabels::plainLabel(QString(), Fonts::ui(12, Fonts::Weight::bold), std::nullopt, m_readOut);
    // The casts give the initializer list a single element type.
    for (QWidget* part :
         {static_cast<QWidget*>(m_reply), static_cast<QWidget*>(m_details), static_cast<QWidget*>(m_cause)})
        readOutRow->addWidget(part, 0, Qt::AlignVCenter);
    readOutRow->addStretch(1);
    m_legend = legendWidget(bottom);
    bottomRow->addWidget(m_readOut);
    bottomRow->addWidget(m_legend);
    column->addWidget(bottom);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, std::nullopt, 22, this));

    // `setHover` draws from `m_drawn`, which only `set` fills, so the chart needs its first `set`
    // before the pointer can produce a hover.
    connect(m_chart, &charts::ChartWidget::hoveredIndexChanged, this, &TimelinePanel::setHover);
    // Nothing is hovered yet, so this shows the legend and hides the empty read-out.
    showBottomRow();
}

void TimelinePanel::set(std::shared_ptr<const ChatDetail> detail, std::shared_ptr<const Timeline::Chart> chart,
                        int64_t redLine, Money money) {
    m_detail = std::move(detail);
    // A null chart is replaced by an empty one, so `m_drawn` can always be dereferenced by `spec`.
    m_drawn = chart ? std::move(chart) : std::make_shared<const Timeline::Chart>();
    m_redLine = redLine;
    m_money = money;
    // A hover kept from the previous chat is dropped when the new detail is missing or has fewer
    // points. Otherwise `showBottomRow` would index past the end of `points`.
    if (m_hover && (!m_detail || *m_hover >= m_detail->points.size())) m_hover.reset();
    m_chart->setSpec(Timeline::spec(*m_drawn, m_redLine, m_hover));
    showBottomRow();
}

void TimelinePanel::setHover(int index) {
    // With no detail the count is 0, so any index yields no hover.
    const std::optional<size_t> hover = Timeline::hoveredReply(index, m_detail ? m_detail->points.size() : 0);
    // Pointer moves that stay on the same reply skip rebuilding the spec.
    if (hover == m_hover) return;
    m_hover = hover;
    m_chart->setSpec(Timeline::spec(*m_drawn, m_redLine, m_hover));
    showBottomRow();
}

void TimelinePanel::showBottomRow() {
    if (m_hover) {
        // `m_hover` is only ever set below the size of `m_detail->points`, by `hoveredReply` or by
        // the trimming in `set`, so this index is in range.
        const Timeline::ReadOut out = Timeline::readOut(m_detail->points[*m_hover], m_money);
        m_reply->setText(out.reply);
        m_details->setText(out.details);
        m_cause->setText(out.cause.value_or(QString()));
        TextLabels::setTextColour(*m_cause, out.causeColour);
        // Replies with no re-save hide the cause label instead of leaving an empty gap in the row.
        m_cause->setVisible(out.cause.has_value());
    }
    m_readOut->setVisible(m_hover.has_value());
    m_legend->setVisible(!m_hover);
}

}  // namespace plovik
