/*
 * Builds the chat map card (a header, an empty text, the chart and a caption row inside a glass
 * card) and keeps it in step with a shared list of chats, the hovered chat and the keyboard's dot.
 * setChats either redraws at once or, for a large list, works out the chart on the pool and
 * applies it only if no newer list has arrived since. Pointer hovers and keyboard moves both go
 * through hoverPoint, which stores the chat and redraws through refresh and showChart. The event
 * filter on the chart turns keys and focus changes into keyboard moves, and the focus ring is
 * sized with the same dot geometry the chart uses.
 */
#include "app/screens/dashboard/ChatMapPanel.h"

#include "app/charts/ChartMath.h"
#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/platform/PoolWork.h"
#include "app/screens/dashboard/ChatMap.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <utility>

namespace plovik {

namespace {

constexpr int kSpacing = 12;
constexpr int kCaptionSpacing = 6;

// Returns the label it was given, so creating, styling and storing a label fit in one expression.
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

    m_chart->setFocusPolicy(Qt::TabFocus);
    m_chart->setAccessibleName(QStringLiteral("Chat map"));
    m_chart->installEventFilter(this);
    FocusRing::follow(*m_chart, [this] {
        // Round the dot the keyboard is on, drawn where the chart draws it.
        const std::optional<size_t> index = keyboardIndex();
        // With no keyboard dot the ring goes round the whole chart, with square corners.
        if (!index) return FocusRing::Shape{QRectF(m_chart->rect()), 0};
        const ChatSummary& chat = (*m_chats)[*index];
        // The same x (replies, where 0 counts as 1) and y (peak context) that the spec plots,
        // turned into pixels by the chart itself.
        const QPointF centre = m_chart->pixelForValue({ChatMap::replies(chat), static_cast<double>(chat.maxContext)});
        // The area is measured against the top dollars of the whole list, as in the spec, so the
        // ring matches the drawn dot's size.
        const double radius = charts::symbolDiameter(ChatMap::dotArea(chat, ChatMap::topDollars(*m_chats))) / 2;
        return FocusRing::Shape{QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), radius};
    });
    // A pointer hover takes the caption back from the keyboard, so a later focus-out leaves the
    // pointer's chat named.
    connect(m_chart, &charts::ChartWidget::hoveredPointChanged, this, [this](int id) {
        m_keyboardHover = false;
        hoverPoint(id);
    });
    connect(m_chart, &charts::ChartWidget::pointClicked, this, [this](int id) {
        // Point ids are indexes into m_chats; an id outside the list opens nothing.
        if (id >= 0 && static_cast<size_t>(id) < m_chats->size()) m_open(QString::fromStdString((*m_chats)[id].id));
    });
    // Draws the first list, or the empty text when it has no chats.
    refresh();
}

void ChatMapPanel::setChats(std::vector<ChatSummary> chats) {
    setChats(std::make_shared<const std::vector<ChatSummary>>(std::move(chats)));
}

void ChatMapPanel::setChats(Chats chats) {
    // A null list counts as empty, which keeps m_chats never null.
    if (!chats) chats = std::make_shared<const std::vector<ChatSummary>>();
    // Every call takes a new number, small lists included, so that a pool result still pending for
    // an older list is dropped when it returns.
    const uint64_t list = ++m_lists;
    // A small list is drawn on this thread at once; clearing m_updating here matters because this
    // list overtakes any large one still on the pool.
    if (chats->size() < kChatsOnPool) {
        m_updating = false;
        m_chats = std::move(chats);
        refresh();
        return;
    }
    // The ids of the chart's points index the list: the previous list stays until its chart is replaced.
    m_updating = true;
    // The spec is drawn with the chat hovered now; on return this is compared with the hover at
    // that time.
    const std::optional<std::string> hovered = hoveredId();
    runInPool(
        this, [chats, redLine = m_redLine, hovered] { return ChatMap::spec(*chats, redLine, hovered); },
        [this, list, chats, hovered](charts::ChartSpec spec) mutable {
            // A newer setChats came in meanwhile: this chart is for a list that will never be
            // shown.
            if (list != m_lists) return;
            m_updating = false;
            // The list is swapped only when its chart arrives, so ids the chart reports in between
            // still index the list they were drawn from.
            m_chats = chats;
            // A pointer that moved meanwhile marks another dot.
            if (hovered != hoveredId())
                refresh();
            else
                showChart(std::move(spec));
        });
}

// Maps a chart point id to a copy of its chat; -1, or any id outside the list, clears the hover.
// Two hovers count as the same when they have the same chat id.
void ChatMapPanel::hoverPoint(int id) {
    std::optional<ChatSummary> hover;
    if (id >= 0 && static_cast<size_t>(id) < m_chats->size()) hover = (*m_chats)[id];
    // The chart reports its point again after every new chart description; the same chat needs no redraw.
    if ((hover ? std::optional(hover->id) : std::nullopt) == (m_hover ? std::optional(m_hover->id) : std::nullopt))
        return;
    // A copy rather than an index, so the hovered chat stays named when a new list replaces
    // m_chats.
    m_hover = std::move(hover);
    refresh();
}

// Looks the keyboard's chat up by id on each call, so its dot follows the chat into a new list,
// and is none once the chat has left the list.
std::optional<size_t> ChatMapPanel::keyboardIndex() const {
    if (!m_keyboardChat) return std::nullopt;
    for (size_t i = 0; i < m_chats->size(); ++i)
        if ((*m_chats)[i].id == *m_keyboardChat) return i;
    return std::nullopt;
}

void ChatMapPanel::moveKeyboard(std::optional<size_t> index) {
    // keyboardDot gives none only without chats; nothing changes then.
    if (!index) return;
    m_keyboardChat = (*m_chats)[*index].id;
    // The caption names the dot, as a hover does.
    hoverPoint(static_cast<int>(*index));
    // Set after hoverPoint, which leaves this flag alone, so that a later focus-out knows to clear
    // the caption.
    m_keyboardHover = true;
    // hoverPoint returns early without a redraw when the chat is already hovered, so the ring is
    // moved here in any case.
    FocusRing::reshape(*m_chart);
}

bool ChatMapPanel::isOwnKey(const QKeyEvent& key) const {
    return FocusRing::isRowKey(key, *m_chart);
}

// Returns true for every key the chart owns, even one that does nothing, so it never reaches the
// window. Home walks forward from none to give the first dot, End backward to give the last.
bool ChatMapPanel::keyPressed(const QKeyEvent& key) {
    if (!isOwnKey(key)) return false;
    const std::optional<size_t> at = keyboardIndex();
    switch (key.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            moveKeyboard(ChatMap::keyboardDot(*m_chats, at, key.key() == Qt::Key_Right));
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            moveKeyboard(ChatMap::keyboardDot(*m_chats, std::nullopt, key.key() == Qt::Key_Home));
            break;
        default:  // Space, Return, Enter
            // Holding the key down opens the chat once; without a keyboard dot nothing opens, yet
            // the key is still taken.
            if (at && !key.isAutoRepeat()) m_open(QString::fromStdString((*m_chats)[*at].id));
            break;
    }
    return true;
}

bool ChatMapPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_chart) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride:  // the keys that walk and open are the chart's, before a window's shortcuts
            // Accepting the override stops it from firing as a shortcut and sends it to the chart
            // as a KeyPress, handled below.
            if (isOwnKey(*static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (keyPressed(*static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::FocusIn:
            // The keyboard comes back to its dot, or starts on the first.
            if (FocusRing::shown(*m_chart))
                moveKeyboard(keyboardIndex() ? keyboardIndex() : ChatMap::keyboardDot(*m_chats, std::nullopt, true));
            break;
        case QEvent::FocusOut: {
            // The caption lets go of the keyboard's dot, unless the pointer has named one since.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A focus loss to a popup or to another window keeps the keyboard's dot named; after a
            // pointer hover the flag is false, so the pointer's caption stays.
            if (m_keyboardHover && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                m_keyboardHover = false;
                // Only the caption lets go: m_keyboardChat is kept, so focus coming back returns
                // to the same dot.
                hoverPoint(-1);
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<std::string> ChatMapPanel::hoveredId() const {
    return m_hover ? std::optional(m_hover->id) : std::nullopt;
}

// Works out the spec on this thread whatever the list's size; an empty list gives no spec and so
// the empty text.
void ChatMapPanel::refresh() {
    showChart(m_chats->empty() ? std::nullopt : std::optional(ChatMap::spec(*m_chats, m_redLine, hoveredId())));
}

void ChatMapPanel::showChart(std::optional<charts::ChartSpec> spec) {
    m_empty->setVisible(!spec);
    m_chart->setVisible(spec.has_value());
    m_caption->setVisible(spec.has_value());
    if (spec) m_chart->setSpec(std::move(*spec));
    // Also needed when no chart is shown.
    FocusRing::reshape(*m_chart);  // the dots may have moved under the ring

    // The explanation and the hovered chat's caption share the row: exactly one of the two is
    // visible.
    m_explanation->setVisible(!m_hover);
    for (QWidget* item : {static_cast<QWidget*>(m_hoverTitle), static_cast<QWidget*>(m_hoverNumbers),
                          static_cast<QWidget*>(m_openHint)})
        item->setVisible(m_hover.has_value());
    if (m_hover) {
        // The money is asked for by chat id on each redraw, not kept with the hover.
        const ChatMap::HoverCaption caption = ChatMap::hoverCaption(*m_hover, m_money(m_hover->id));
        m_hoverTitle->setText(caption.title);
        m_hoverNumbers->setText(caption.numbers);
    }
}

}  // namespace plovik
