/*
 * Builds the advice panel inside a glass card: a header, the headline, a note on why savings can't
 * be shown, then the items in a grid, then the indicative note. With two or more columns each item
 * becomes an AdviceCard, and the cards are kept and refilled on later calls to set. With fewer
 * columns each item becomes an AdviceRow, and the whole grid holder is rebuilt on every set. Each
 * entry is a button whose click runs an opener that passes the item's kind to the panel's open
 * callback. The grid always sits at kGridIndex in the inner stack, under the money note and above
 * the indicative note.
 */
#include "app/screens/findings/AdvicePanel.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/screens/findings/FindingLook.h"
#include "app/screens/findings/IndicativeNote.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/UnknownText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik {

// The item's number in black on a disc of its kind's colour.
class AdviceNumberBadge : public QWidget {
public:
    // The number is fixed at construction, since a badge's number is its place; only the colour
    // can change later, through setKind. side sets both width and height, so the ellipse drawn
    // over rect() is a circle.
    AdviceNumberBadge(int number, Finding::Kind kind, int side, int fontSize, QWidget* parent)
        : QWidget(parent), m_text(QString::number(number)), m_fill(FindingLook::kindColour(kind)) {
        setFixedSize(side, side);
        setFont(Fonts::ui(fontSize, Fonts::Weight::heavy));
    }

    void setKind(Finding::Kind kind) {
        const QColor fill = FindingLook::kindColour(kind);
        // Equal colours skip the repaint, so refilling a card with an item of a same-coloured kind
        // (redLineOverrun and runaway share red) repaints nothing.
        if (fill == m_fill) return;
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Palette::faded(QColor(Qt::black), 0.8));
        painter.setFont(font());
        // The number is centred in the whole widget, over the disc.
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_fill;
};

namespace {

// A known saving reads as the approximation sign and the amount from Money::planDollarText; it is
// only called when savingUSD is set.
QString knownSaving(const Advice::Item& item, const Money& money) {
    return QStringLiteral("\u2248 ") + money.planDollarText(item.savingUSD);
}

// The item's saving, or the UNKNOWN mark with its reason.
QWidget* saving(const Advice::Item& item, const Money& money, const QFont& known, const QFont& unknown,
                QWidget* parent) {
    // The two fonts can differ: rows pass a heavier font for a known saving than for the mark,
    // while cards pass the same font for both.
    if (item.savingUSD) return TextLabels::plainLabel(knownSaving(item, money), known, Palette::accentGreen, parent);
    // The mark carries the fixed reason kUnknownReason, so one mark serves any item without a
    // saving.
    auto* mark = new UnknownText(QString::fromUtf8(AdvicePanel::kUnknownReason), parent);
    mark->setFont(unknown);
    return mark;
}

QWidget* cardSaving(const Advice::Item& item, const Money& money, QWidget* parent) {
    // Cards use a 13-point heavy font for both the amount and the mark.
    return saving(item, money, Fonts::ui(13, Fonts::Weight::heavy), Fonts::ui(13, Fonts::Weight::heavy), parent);
}

// Every child but the UNKNOWN mark (whose reason shows under the pointer) lets the button take the pointer.
void passPointerToButton(QWidget* button) {
    // findChildren searches recursively, so the labels inside sublayouts are covered too. It
    // reaches only the children that exist at the time of the call, which is why set calls it
    // again after swapping the saving widget.
    for (QWidget* child : button->findChildren<QWidget*>())
        if (!qobject_cast<UnknownText*>(child)) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void fill(QWidget* widget, const QColor& colour) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the widget's whole rect with a radius of 10. Cards use it as their background, and
    // rows use it only as the hover highlight.
    painter.fillPath(Shapes::roundedRect(QRectF(widget->rect()), 10), colour);
}

}  // namespace

AdviceCard::AdviceCard(int number, const Advice::Item& item, const Money& money, std::function<void()> open,
                       QWidget* parent)
    : HoverButton(parent), m_open(std::move(open)) {
    // The whole card is one button: the pointer shows a hand anywhere over it, because
    // passPointerToButton makes the children transparent to the mouse.
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may take this card down.
        if (const std::function<void()> action = m_open) action();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    // Cards use a 20-pixel badge with an 11-point number; rows use 24 and 13.
    m_badge = new AdviceNumberBadge(number, item.kind, 20, 11, this);
    row->addWidget(m_badge, 0, Qt::AlignTop);
    m_stack = new QVBoxLayout;
    m_stack->setSpacing(3);
    // ClampedLabel caps the action at two lines and ElidedLabel keeps the reason on one line, so
    // the cards of a grid row stay close in height.
    m_action = new ClampedLabel(QString::fromStdString(item.action), 2, this);
    m_action->setFont(Fonts::ui(13, Fonts::Weight::bold));
    m_stack->addWidget(m_action);
    m_why = new ElidedLabel(QString::fromStdString(item.why), Qt::ElideRight, this);
    m_why->setFont(Fonts::ui(11));
    TextLabels::setTextColour(*m_why, Palette::textTertiary);
    m_stack->addWidget(m_why);
    m_stack->addSpacing(1);
    // m_saving is kept so that set can update or replace it. It holds either a plain label for a
    // known saving or an UnknownText mark.
    m_saving = cardSaving(item, money, this);
    m_stack->addWidget(m_saving, 0, Qt::AlignLeft);
    // The stretch keeps the texts at the top when a taller neighbour in the same grid row makes
    // this card taller.
    m_stack->addStretch(1);
    row->addLayout(m_stack, 1);
    // Called after every child exists, because only the children present now get the attribute.
    passPointerToButton(this);
}

void AdviceCard::set(const Advice::Item& item, const Money& money, std::function<void()> open) {
    // The new callback replaces the old one before anything else, so a click after set opens the
    // new item's kind.
    m_open = std::move(open);
    m_badge->setKind(item.kind);
    m_action->setText(QString::fromStdString(item.action));
    m_why->setText(QString::fromStdString(item.why));
    // known is non-null only when the current widget is the plain label of a known saving. A mark
    // that also casts to PlainLabel is ruled out by the next line.
    auto* known = qobject_cast<PlainLabel*>(m_saving);
    if (known && qobject_cast<UnknownText*>(m_saving)) known = nullptr;
    // There are three cases. Known to known only changes the text. Known to unknown, or unknown to
    // known, swaps the widget. Unknown to unknown keeps the mark, whose reason never changes.
    if (item.savingUSD && known) {
        known->setText(knownSaving(item, money));
    } else if (item.savingUSD || known) {
        QWidget* saving = cardSaving(item, money, this);
        // replaceWidget hands back the layout item that held the old widget, and the caller owns
        // it; the old widget itself is deleted on the next line.
        delete m_stack->replaceWidget(m_saving, saving);  // the old item is ours to free
        delete m_saving;
        m_saving = saving;
        // The new saving widget was made after the constructor's pass, so it needs the pointer
        // attribute set now.
        passPointerToButton(this);
        // A child made under a parent that is already shown stays hidden until it is shown
        // explicitly.
        m_saving->setVisible(true);
    }
}

void AdviceCard::paintEvent(QPaintEvent*) {
    // The background is brighter under the pointer, at 0.07 instead of 0.035.
    fill(this, Palette::white(hovered() ? 0.07 : 0.035));
}

AdviceRow::AdviceRow(int number, const Advice::Item& item, const Money& money, std::function<void()> open,
                     QWidget* parent)
    : HoverButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Rows keep no m_open member: the callback lives only in this lambda, since rows are rebuilt
    // rather than refilled.
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    row->addWidget(new AdviceNumberBadge(number, item.kind, 24, 13, this), 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    // std::nullopt leaves the action in the label's default colour.
    PlainLabel* action = TextLabels::plainLabel(QString::fromStdString(item.action), Fonts::ui(15, Fonts::Weight::bold),
                                                std::nullopt, this);
    // Rows wrap the action and the reason in full, unlike cards, which clamp and elide them.
    action->setWordWrap(true);
    stack->addWidget(action);
    PlainLabel* why =
        TextLabels::plainLabel(QString::fromStdString(item.why), Fonts::ui(12), Palette::textTertiary, this);
    why->setWordWrap(true);
    stack->addWidget(why);
    row->addLayout(stack, 1);
    row->addSpacing(12);
    // The known saving gets 15-point heavy and the unknown mark 13-point bold, then a small
    // chevron closes the row.
    row->addWidget(saving(item, money, Fonts::ui(15, Fonts::Weight::heavy), Fonts::ui(13, Fonts::Weight::bold), this),
                   0, Qt::AlignVCenter);
    row->addWidget(new SymbolIcon(QStringLiteral("chevron.right"), 10, Palette::textTertiary, 12, this), 0,
                   Qt::AlignVCenter);
    passPointerToButton(this);
}

void AdviceRow::paintEvent(QPaintEvent*) {
    // Rows have no background when idle; only hover paints the rounded highlight.
    if (hovered()) fill(this, Palette::white(0.05));
}

AdvicePanel::AdvicePanel(AppContext& context, const Advice& advice, const Money& money, int columns, int rowColumns,
                         const std::optional<QString>& note, std::function<void(Finding::Kind)> open, QWidget* parent)
    : QWidget(parent), m_columns(columns), m_rowColumns(rowColumns), m_open(std::move(open)) {
    // The card or row choice decides fonts and spacing once; m_columns never changes after
    // construction.
    const bool cards = usesCards(columns);
    // inner starts with no parent and is handed to the GlassCard at the end, which is what the
    // outer layout holds.
    auto* inner = new QWidget;
    m_stack = new QVBoxLayout(inner);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(cards ? 10 : 12);
    m_stack->addWidget(new PanelHeader(QStringLiteral("Advice"), QStringLiteral("lightbulb.fill"),
                                       QStringLiteral("advice"), context, inner));
    m_headline = TextLabels::plainLabel(QString::fromStdString(advice.headline),
                                        Fonts::ui(cards ? 15 : 18, Fonts::Weight::semibold), std::nullopt, inner);
    m_headline->setWordWrap(true);
    m_stack->addWidget(m_headline);
    m_moneyNote = TextLabels::plainLabel(QString(), Fonts::ui(cards ? 11 : 12), Palette::textSecondary, inner);
    m_moneyNote->setWordWrap(true);
    m_stack->addWidget(m_moneyNote);
    // Both run before the indicative note is added, so the grid's insert at kGridIndex lands right
    // after the money note either way.
    setMoneyNote(advice, money);
    setItems(advice, money);

    m_note = new IndicativeNote(note, cards ? 11 : 12, inner);
    m_stack->addWidget(m_note);
    m_stack->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, Palette::accentMint, 22, this));
}

void AdvicePanel::set(const Advice& advice, const Money& money) {
    static_cast<PlainLabel*>(m_headline)->setText(QString::fromStdString(advice.headline));
    setMoneyNote(advice, money);
    setItems(advice, money);
    // A text of another height: the layouts from the cards out take it now, as those of new widgets shown would, so
    // that the next paint draws nothing at its old height.
    for (QAbstractButton* entry : m_entries) entry->layout()->activate();
    // The walk starts at the grid holder, or at the inner widget when there are no items. It
    // climbs to the panel itself and activates every layout on the way, stopping before the
    // panel's parent.
    for (QWidget* widget = m_gridHolder ? m_gridHolder : m_headline->parentWidget(); widget && widget != parentWidget();
         widget = widget->parentWidget())
        if (QLayout* layout = widget->layout()) layout->activate();
}

std::function<void()> AdvicePanel::opener(Finding::Kind kind) const {
    // The lambda holds its own copy of m_open and the kind, so an entry's click does not read the
    // panel's member. An empty open makes clicks do nothing.
    return [open = m_open, kind] {
        if (open) open(kind);
    };
}

void AdvicePanel::setItems(const Advice& advice, const Money& money) {
    if (usesCards(m_columns)) {
        setCards(advice, money);
        return;
    }
    // Deleting the holder also deletes its grid layout and every AdviceRow in it; the pointers to
    // them are cleared next.
    delete m_gridHolder;
    m_gridHolder = nullptr;
    m_grid = nullptr;
    m_entries.clear();
    // With no items there is no holder and grid() stays null.
    if (advice.items.empty()) return;

    // Rows use rowColumns, and at least one column.
    const int count = gridColumns(m_columns, m_rowColumns, static_cast<int>(advice.items.size()));
    m_gridHolder = new QWidget;
    m_grid = new QGridLayout(m_gridHolder);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(24);
    m_grid->setVerticalSpacing(2);
    for (int c = 0; c < count; ++c) {
        m_grid->setColumnStretch(c, 1);
        m_grid->setColumnMinimumWidth(c, 10);
    }
    for (size_t i = 0; i < advice.items.size(); ++i) {
        const Advice::Item& item = advice.items[i];
        auto* entry = new AdviceRow(static_cast<int>(i) + 1, item, money, opener(item.kind), m_gridHolder);
        // Entry i goes to row i / count and column i % count. With 3 columns, the fifth item (i =
        // 4) lands in row 1, column 1.
        m_grid->addWidget(entry, static_cast<int>(i) / count, static_cast<int>(i) % count, Qt::AlignTop);
        // Columns share the width evenly whatever their texts; a button is otherwise fixed to its height.
        entry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_entries.push_back(entry);
    }
    // Under the headline and the money's note, before the indicative note.
    m_stack->insertWidget(kGridIndex, m_gridHolder);
    // The holder is inserted into a layout that may already be shown, so it is shown explicitly.
    m_gridHolder->setVisible(true);  // at once in a shown panel, not on the next turn
}

void AdvicePanel::setCards(const Advice& advice, const Money& money) {
    const size_t items = advice.items.size();
    // sameCount holds only when a grid exists from an earlier pass with exactly this many entries.
    // A panel first built with no items has no grid, so its first non-empty set lays the cards
    // out.
    const bool sameCount = m_grid && m_entries.size() == items;
    // The cards the items take, in order: a card's number is its place, so the one at a place serves any advice.
    for (size_t i = 0; i < items; ++i) {
        const Advice::Item& item = advice.items[i];
        // A card already made for this place is refilled, keeping its widgets and its number.
        if (i < m_cards.size()) {
            m_cards[i]->set(item, money, opener(item.kind));
            continue;
        }
        // The holder is made only when the first new card needs it, so a panel that never has
        // items never inserts one.
        if (!m_gridHolder) {
            m_gridHolder = new QWidget;
            m_stack->insertWidget(kGridIndex, m_gridHolder);  // under the headline, before the indicative note
        }
        auto* card = new AdviceCard(static_cast<int>(i) + 1, item, money, opener(item.kind), m_gridHolder);
        // Columns share the width evenly whatever their texts; a button is otherwise fixed to its height.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_cards.push_back(card);
    }
    // As many as before: nothing moves but their texts.
    if (sameCount) return;

    // The shown entries are the first items cards; any cards beyond them stay in m_cards.
    m_entries.assign(m_cards.begin(), m_cards.begin() + static_cast<std::ptrdiff_t>(items));
    // A widget holds only one layout, so the old grid is deleted before a new one is set on the
    // holder. The cards remain children of the holder.
    delete m_grid;
    m_grid = nullptr;
    if (items == 0) {
        // With no items, the holder and its hidden cards stay for later advice, and grid() is
        // null.
        if (m_gridHolder) m_gridHolder->hide();
        return;
    }
    // Cards take min(items, columns) columns, at least one: 2 items in 3 columns use 2, so the
    // pair fills the width.
    const int count = gridColumns(m_columns, m_rowColumns, static_cast<int>(items));
    m_grid = new QGridLayout(m_gridHolder);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    for (int c = 0; c < count; ++c) {
        m_grid->setColumnStretch(c, 1);
        m_grid->setColumnMinimumWidth(c, 10);
    }
    // Without an alignment a card fills its cell, so the cards of one row share its height.
    for (size_t i = 0; i < items; ++i)
        m_grid->addWidget(m_cards[i], static_cast<int>(i) / count, static_cast<int>(i) % count);
    // At once in a shown panel, not on the next turn; the cards beyond the count wait hidden for a longer advice.
    for (size_t i = 0; i < m_cards.size(); ++i) m_cards[i]->setVisible(i < items);
    m_gridHolder->setVisible(true);
}

void AdvicePanel::setMoneyNote(const Advice& advice, const Money& money) {
    // The note's text is cleared and the label hidden when there is no reason to show.
    const std::optional<QString> note = moneyNoteText(advice, money);
    static_cast<PlainLabel*>(m_moneyNote)->setText(note.value_or(QString()));
    m_moneyNote->setVisible(note.has_value());
}

std::optional<QString> AdvicePanel::moneyNoteText(const Advice& advice, const Money& money) {
    // savingUSD is tested for being set on each item; one set saving is enough.
    const bool anySaving =
        std::any_of(advice.items.begin(), advice.items.end(), [](const Advice::Item& item) { return item.savingUSD; });
    return anySaving ? money.noRateText() : std::nullopt;
}

int AdvicePanel::gridColumns(int columns, int rowColumns, int items) {
    // Examples: columns 3 with 5 items gives 3; with 2 items it gives 2; with 0 items max(1, 0)
    // gives 1. In rows mode, rowColumns 0 also gives 1.
    if (usesCards(columns)) return std::max(1, std::min(items, columns));
    return std::max(1, rowColumns);
}

}  // namespace plovik
