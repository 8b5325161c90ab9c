#include "app/screens/dashboard/ChatMapPanel.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/platform/PoolWork.h"
#include "app/screens/dashboard/ChatMap.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace plovik {

namespace {

constexpr int kSpacing = 12;
constexpr int kCaptionSpacing = 6;

template <typename Label>
Label* styled(Label* label, const QFont& font, const QColor& colour) {
    label->setFont(font);
    TextLabels::setTextColour(*label, colour);
    return label;
}

}  // namespace

ChatMapPanel::ChatMapPanel(AppContext& context, std::vector<ChatSummary> chats, int64_t redLine, int chartHeight,
                           MoneyFor money, Open open, QWidget* parent)
    : QWidget(parent),
      m_chats(std::make_shared<const std::vector<ChatSummary>>(std::move(chats))),
      m_redLine(redLine),
      m_money(std::move(money)),
      m_open(std::move(open)) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(new PanelHeader(QStringLiteral("Chat map"), QStringLiteral("circle.grid.cross.fill"),
                                      QStringLiteral("chatMap"), context, inner));

    m_empty = styled(new PlainLabel(ChatMap::emptyText(), inner), Fonts::ui(13), Palette::textTertiary);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(ChatMap::kEmptyHeight);
    column->addWidget(m_empty);

    m_chart = new charts::ChartWidget(inner);
    m_chart->setFixedHeight(chartHeight);
    column->addWidget(m_chart);

    m_caption = new QWidget(inner);
    m_caption->setFixedHeight(ChatMap::kCaptionHeight);
    auto* row = new QHBoxLayout(m_caption);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kCaptionSpacing);
    m_explanation = styled(new PlainLabel(ChatMap::explanation(), m_caption), Fonts::ui(12), Palette::textTertiary);
    row->addWidget(m_explanation, 0, Qt::AlignVCenter);
    m_hoverTitle = styled(new ElidedLabel(QString(), Qt::ElideRight, m_caption), Fonts::ui(12, Fonts::Weight::bold),
                          Palette::textPrimary);
    row->addWidget(m_hoverTitle, 0, Qt::AlignVCenter);
    m_hoverNumbers = styled(new PlainLabel(QString(), m_caption), Fonts::ui(12), Palette::textSecondary);
    row->addWidget(m_hoverNumbers, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_openHint = styled(new PlainLabel(ChatMap::openHint(), m_caption), Fonts::ui(11), Palette::textTertiary);
    row->addWidget(m_openHint, 0, Qt::AlignVCenter);
    column->addWidget(m_caption);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, std::nullopt, 22, this));

    connect(m_chart, &charts::ChartWidget::hoveredPointChanged, this, &ChatMapPanel::hoverPoint);
    connect(m_chart, &charts::ChartWidget::pointClicked, this, [this](int id) {
        if (id >= 0 && static_cast<size_t>(id) < m_chats->size()) m_open(QString::fromStdString((*m_chats)[id].id));
    });
    refresh();
}

void ChatMapPanel::setChats(std::vector<ChatSummary> chats) {
    setChats(std::make_shared<const std::vector<ChatSummary>>(std::move(chats)));
}

void ChatMapPanel::setChats(Chats chats) {
    if (!chats) chats = std::make_shared<const std::vector<ChatSummary>>();
    const uint64_t list = ++m_lists;
    if (chats->size() < kChatsOnPool) {
        m_updating = false;
        m_chats = std::move(chats);
        refresh();
        return;
    }
    // The ids of the chart's points index the list: the previous list stays until its chart is replaced.
    m_updating = true;
    const std::optional<std::string> hovered = hoveredId();
    runInPool(
        this, [chats, redLine = m_redLine, hovered] { return ChatMap::spec(*chats, redLine, hovered); },
        [this, list, chats, hovered](charts::ChartSpec spec) mutable {
            if (list != m_lists) return;
            m_updating = false;
            m_chats = chats;
            // A pointer that moved meanwhile marks another dot.
            if (hovered != hoveredId())
                refresh();
            else
                showChart(std::move(spec));
        });
}

void ChatMapPanel::hoverPoint(int id) {
    std::optional<ChatSummary> hover;
    if (id >= 0 && static_cast<size_t>(id) < m_chats->size()) hover = (*m_chats)[id];
    // The chart reports its point again after every new chart description; the same chat needs no redraw.
    if ((hover ? std::optional(hover->id) : std::nullopt) == (m_hover ? std::optional(m_hover->id) : std::nullopt))
        return;
    m_hover = std::move(hover);
    refresh();
}

std::optional<std::string> ChatMapPanel::hoveredId() const {
    return m_hover ? std::optional(m_hover->id) : std::nullopt;
}

void ChatMapPanel::refresh() {
    showChart(m_chats->empty() ? std::nullopt : std::optional(ChatMap::spec(*m_chats, m_redLine, hoveredId())));
}

void ChatMapPanel::showChart(std::optional<charts::ChartSpec> spec) {
    m_empty->setVisible(!spec);
    m_chart->setVisible(spec.has_value());
    m_caption->setVisible(spec.has_value());
    if (spec) m_chart->setSpec(std::move(*spec));

    m_explanation->setVisible(!m_hover);
    for (QWidget* item : {static_cast<QWidget*>(m_hoverTitle), static_cast<QWidget*>(m_hoverNumbers),
                          static_cast<QWidget*>(m_openHint)})
        item->setVisible(m_hover.has_value());
    if (m_hover) {
        const ChatMap::HoverCaption caption = ChatMap::hoverCaption(*m_hover, m_money(m_hover->id));
        m_hoverTitle->setText(caption.title);
        m_hoverNumbers->setText(caption.numbers);
    }
}

}  // namespace plovik
