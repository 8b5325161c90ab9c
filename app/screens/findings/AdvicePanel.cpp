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

namespace {

// The item's number in black on a disc of its kind's colour.
class NumberBadge : public QWidget {
public:
    NumberBadge(int number, Finding::Kind kind, int side, int fontSize, QWidget* parent)
        : QWidget(parent), m_text(QString::number(number)), m_fill(FindingLook::kindColour(kind)) {
        setFixedSize(side, side);
        setFont(Fonts::ui(fontSize, Fonts::Weight::heavy));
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
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_fill;
};

// The item's saving, or the UNKNOWN mark with its reason.
QWidget* saving(const Advice::Item& item, const Money& money, const QFont& known, const QFont& unknown,
                QWidget* parent) {
    if (item.savingUSD)
        return TextLabels::plainLabel(QStringLiteral("\u2248 ") + money.planDollarText(item.savingUSD), known,
                                      Palette::accentGreen, parent);
    auto* mark = new UnknownText(QString::fromUtf8(AdvicePanel::kUnknownReason), parent);
    mark->setFont(unknown);
    return mark;
}

// Every child but the UNKNOWN mark (whose reason shows under the pointer) lets the button take the pointer.
void passPointerToButton(QWidget* button) {
    for (QWidget* child : button->findChildren<QWidget*>())
        if (!qobject_cast<UnknownText*>(child)) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void fill(QWidget* widget, const QColor& colour) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(QRectF(widget->rect()), 10), colour);
}

}  // namespace

AdviceCard::AdviceCard(int number, const Advice::Item& item, const Money& money, std::function<void()> open,
                       QWidget* parent)
    : HoverButton(parent) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new NumberBadge(number, item.kind, 20, 11, this), 0, Qt::AlignTop);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(3);
    auto* action = new ClampedLabel(QString::fromStdString(item.action), 2, this);
    action->setFont(Fonts::ui(13, Fonts::Weight::bold));
    stack->addWidget(action);
    auto* why = new ElidedLabel(QString::fromStdString(item.why), Qt::ElideRight, this);
    why->setFont(Fonts::ui(11));
    TextLabels::setTextColour(*why, Palette::textTertiary);
    stack->addWidget(why);
    stack->addSpacing(1);
    stack->addWidget(
        saving(item, money, Fonts::ui(13, Fonts::Weight::heavy), Fonts::ui(13, Fonts::Weight::heavy), this), 0,
        Qt::AlignLeft);
    stack->addStretch(1);
    row->addLayout(stack, 1);
    passPointerToButton(this);
}

void AdviceCard::paintEvent(QPaintEvent*) {
    fill(this, Palette::white(hovered() ? 0.07 : 0.035));
}

AdviceRow::AdviceRow(int number, const Advice::Item& item, const Money& money, std::function<void()> open,
                     QWidget* parent)
    : HoverButton(parent) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    row->addWidget(new NumberBadge(number, item.kind, 24, 13, this), 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(2);
    PlainLabel* action = TextLabels::plainLabel(QString::fromStdString(item.action), Fonts::ui(15, Fonts::Weight::bold),
                                                std::nullopt, this);
    action->setWordWrap(true);
    stack->addWidget(action);
    PlainLabel* why =
        TextLabels::plainLabel(QString::fromStdString(item.why), Fonts::ui(12), Palette::textTertiary, this);
    why->setWordWrap(true);
    stack->addWidget(why);
    row->addLayout(stack, 1);
    row->addSpacing(12);
    row->addWidget(saving(item, money, Fonts::ui(15, Fonts::Weight::heavy), Fonts::ui(13, Fonts::Weight::bold), this),
                   0, Qt::AlignVCenter);
    row->addWidget(new SymbolIcon(QStringLiteral("chevron.right"), 10, Palette::textTertiary, 12, this), 0,
                   Qt::AlignVCenter);
    passPointerToButton(this);
}

void AdviceRow::paintEvent(QPaintEvent*) {
    if (hovered()) fill(this, Palette::white(0.05));
}

AdvicePanel::AdvicePanel(AppContext& context, const Advice& advice, const Money& money, int columns, int rowColumns,
                         const std::optional<QString>& note, std::function<void(Finding::Kind)> open, QWidget* parent)
    : QWidget(parent) {
    const bool cards = usesCards(columns);
    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(cards ? 10 : 12);
    stack->addWidget(new PanelHeader(QStringLiteral("Advice"), QStringLiteral("lightbulb.fill"),
                                     QStringLiteral("advice"), context, inner));
    m_headline = TextLabels::plainLabel(QString::fromStdString(advice.headline),
                                        Fonts::ui(cards ? 15 : 18, Fonts::Weight::semibold), std::nullopt, inner);
    m_headline->setWordWrap(true);
    stack->addWidget(m_headline);

    if (!advice.items.empty()) {
        const int count = gridColumns(columns, rowColumns, static_cast<int>(advice.items.size()));
        auto* gridHolder = new QWidget(inner);
        m_grid = new QGridLayout(gridHolder);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(cards ? 10 : 24);
        m_grid->setVerticalSpacing(cards ? 10 : 2);
        for (int c = 0; c < count; ++c) {
            m_grid->setColumnStretch(c, 1);
            m_grid->setColumnMinimumWidth(c, 10);
        }
        for (size_t i = 0; i < advice.items.size(); ++i) {
            const Advice::Item& item = advice.items[i];
            std::function<void()> action = [open, kind = item.kind] {
                if (open) open(kind);
            };
            const int number = static_cast<int>(i) + 1;
            const int r = static_cast<int>(i) / count;
            const int c = static_cast<int>(i) % count;
            QAbstractButton* entry = nullptr;
            if (cards) {
                // Without an alignment a card fills its cell, so the cards of one row share its height.
                entry = new AdviceCard(number, item, money, std::move(action), gridHolder);
                m_grid->addWidget(entry, r, c);
            } else {
                entry = new AdviceRow(number, item, money, std::move(action), gridHolder);
                m_grid->addWidget(entry, r, c, Qt::AlignTop);
            }
            // Columns share the width evenly whatever their texts; a button is otherwise fixed to its height.
            entry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_entries.push_back(entry);
        }
        stack->addWidget(gridHolder);
    }

    m_note = new IndicativeNote(note, cards ? 11 : 12, inner);
    stack->addWidget(m_note);
    stack->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, Palette::accentMint, 22, this));
}

int AdvicePanel::gridColumns(int columns, int rowColumns, int items) {
    if (usesCards(columns)) return std::max(1, std::min(items, columns));
    return std::max(1, rowColumns);
}

}  // namespace plovik
