/*
 * Lays out one settings feature as a row: a tinted icon tile, a text column and a control. The
 * text column holds two FirstFitBox lines (title group with status, token label with writes line)
 * and the wrapped detail. placeControl() moves the control between the row's right end and a box
 * under the text when compactness changes. FeatureRows stacks rows in one column, passes
 * compactness to each row, and can clear them all so a card can rebuild. FeatureSwitch paints its
 * own capsule and knob from its checked and enabled state.
 */
#include "app/screens/setup/FeatureRow.h"

#include "app/look/Fonts.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/widgets/Badge.h"
#include "app/widgets/FirstFitBox.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace plovik {

namespace {

// Corner radius of the icon tile's rounded rectangle.
constexpr qreal kTileRadius = 8;

// Returns a copy with the alpha set, so the caller's colour is left as it was.
QColor faded(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// The feature's symbol on a tile of its colour.
class IconTile final : public QWidget {
public:
    // The tile is square at FeatureRow::kTile, the width kTextStart counts on.
    IconTile(const QString& symbol, const QColor& tint, QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_tint(tint) {
        setFixedSize(FeatureRow::kTile, FeatureRow::kTile);
    }

protected:
    // The tile is the tint at 15% opacity, with the symbol in full tint on top.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::roundedRect(rect(), kTileRadius), faded(m_tint, 0.15));
        Symbols::draw(painter, rect(), m_symbol, 14, m_tint);
    }

private:
    QString m_symbol;
    QColor m_tint;
};

// A symbol before a line of text, both in one colour.
QWidget* symbolText(const QString& symbol, QWidget* text, const QColor& colour, QWidget* parent) {
    // No margins, so the symbol and text line up with the other labels in the column.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new SymbolIcon(symbol, 11, colour, 13, box), 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return box;
}

// What a feature writes: its symbol and the text, which wraps where the row is too narrow for it (a path is followed by
// what the file is for, and no part of that may go). Its natural width is the text's on one line, so that it stands
// beside the token label only where it fits there whole.
class WritesLine final : public QWidget {
public:
    // The text wraps, and it takes the stretch so that the symbol keeps its own width.
    WritesLine(PlainLabel* text, QWidget* parent) : QWidget(parent), m_text(text) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSpacing);
        m_symbol = new SymbolIcon(QStringLiteral("square.and.pencil"), 11, Palette::textTertiary, 13, this);
        row->addWidget(m_symbol, 0, Qt::AlignTop);
        m_text->setWordWrap(true);
        row->addWidget(m_text, 1);
    }

    // The natural width is the whole text on one line. For example, a symbol hint of 13, spacing 4
    // and a text advance of 200 give 13 + 4 + 200 + 1 = 218, and the height is the one the layout
    // gives for that width.
    QSize sizeHint() const override {
        const int width =
            m_symbol->sizeHint().width() + kSpacing + m_text->fontMetrics().horizontalAdvance(m_text->text()) + 1;
        return {width, heightForWidth(width)};
    }

private:
    static constexpr int kSpacing = 4;
    QWidget* m_symbol;
    PlainLabel* m_text;
};

}  // namespace

// Height-for-width lets the wrapped labels grow the row taller as it narrows.
FeatureRow::FeatureRow(const Spec& spec, QWidget* control, QWidget* parent) : QWidget(parent), m_control(control) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kPadding);
    // A feature still to come gets a grey tile in place of its own tint.
    const QColor tint = spec.comingNext ? Palette::textTertiary : spec.tint;
    m_tile = new IconTile(spec.icon, tint, this);
    row->addWidget(m_tile, 0, Qt::AlignTop);

    m_text = new QVBoxLayout();
    m_text->setSpacing(5);
    row->addLayout(m_text, 1);

    // The title group: the title and, for a feature still to come, its badge.
    auto* group = new QWidget(this);
    auto* groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(8);
    m_title = TextLabels::plainLabel(spec.title, Fonts::ui(14, Fonts::Weight::bold),
                                     spec.comingNext ? Palette::textSecondary : Palette::textPrimary, group);
    groupRow->addWidget(m_title, 0, Qt::AlignVCenter);
    if (spec.comingNext) {
        m_badge = new Badge(QStringLiteral("Coming next"), Palette::textTertiary, group);
        groupRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    // Fixed at its natural size, so the title and badge are never squeezed.
    group->setFixedSize(group->sizeHint());
    m_status = TextLabels::plainLabel({}, Fonts::ui(11, Fonts::Weight::semibold), Palette::textTertiary, this);
    m_status->setWordWrap(true);
    m_titleLine = new FirstFitBox(8, 2, Qt::AlignVCenter, this);
    m_titleLine->setWidgets({group, m_status});
    m_text->addWidget(m_titleLine);
    // Applies the spec's status, which hides the label when there is none.
    setStatus(spec.status, spec.statusTint);

    m_detail = TextLabels::plainLabel(spec.detail, Fonts::ui(12), Palette::textSecondary, this);
    m_detail->setWordWrap(true);
    m_text->addWidget(m_detail);

    const TokenImpactLook impact = tokenImpactLook(spec.tokens);
    const QFont labelFont = Fonts::ui(11, Fonts::Weight::medium);
    PlainLabel* tokenText = TextLabels::plainLabel(impact.label, labelFont, impact.tint, this);
    m_token = symbolText(impact.symbol, tokenText, impact.tint, this);
    TextLabels::setToolTip(*m_token, impact.help);
    // The token label keeps its natural size, and only the writes line wraps.
    m_token->setFixedSize(m_token->sizeHint());
    m_writes = TextLabels::plainLabel(spec.writes.value_or(QStringLiteral("Writes nothing")), labelFont,
                                      Palette::textTertiary, this);
    QWidget* writes = new WritesLine(m_writes, this);
    // The tooltip is set only when the feature writes something; the "Writes nothing" line has
    // none.
    if (spec.writes) TextLabels::setToolTip(*writes, QStringLiteral("Writes: ") + *spec.writes);
    m_labelLine = new FirstFitBox(14, 4, Qt::AlignVCenter, this);
    m_labelLine->setWidgets({m_token, writes});
    m_text->addWidget(m_labelLine);

    m_controlBelow = new QWidget(this);
    auto* below = new QHBoxLayout(m_controlBelow);
    below->setContentsMargins(0, 4, 0, 0);
    below->setSpacing(0);
    m_text->addWidget(m_controlBelow);
    // The control becomes the row's child before placeControl() puts it in either layout.
    if (m_control) m_control->setParent(this);
    placeControl();
}

// A missing status hides the label, and updateGeometry() lets the title line decide again whether
// to stack.
void FeatureRow::setStatus(std::optional<QString> status, const QColor& tint) {
    m_status->setText(status.value_or(QString()));
    TextLabels::setTextColour(*m_status, tint);
    m_status->setVisible(status.has_value());
    m_titleLine->updateGeometry();
}

void FeatureRow::setDetail(const QString& detail) {
    m_detail->setText(detail);
}

void FeatureRow::setCompact(bool compact) {
    // An unchanged value skips moving the control.
    if (m_compact == compact) return;
    m_compact = compact;
    placeControl();
}

void FeatureRow::placeControl() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    auto* below = static_cast<QHBoxLayout*>(m_controlBelow->layout());
    // The box under the text shows only in compact mode and only when there is a control.
    m_controlBelow->setVisible(m_compact && m_control);
    if (!m_control) return;
    // The control is taken out of both layouts before it is placed again. The loop deletes only
    // layout items, never the widgets they hold.
    row->removeWidget(m_control);
    while (QLayoutItem* item = below->takeAt(0)) delete item;  // the control and its stretch; widgets stay
    if (m_compact) {
        below->addWidget(m_control, 0, Qt::AlignLeft | Qt::AlignVCenter);
        below->addStretch(1);
    } else {
        // After compact mode the control is still a child of m_controlBelow, so it is reparented
        // to the row first. Reparenting hides it, which is why show() follows.
        m_control->setParent(this);
        row->addWidget(m_control, 0, Qt::AlignTop | Qt::AlignRight);
    }
    m_control->show();
}

bool FeatureRow::titleStacked() const {
    return m_titleLine->stacked();
}

bool FeatureRow::labelsStacked() const {
    return m_labelLine->stacked();
}

void FeatureRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A 1-pixel hairline along the bottom edge, from kTextStart (14 + 30 + 14 = 58) to the right
    // edge. The max() keeps its width at 0 when the row is narrower than 58.
    painter.fillRect(QRect(kTextStart, height() - 1, std::max(0, width() - kTextStart), 1), Palette::white(0.05));
}

FeatureRows::FeatureRows(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void FeatureRows::setCompact(bool compact) {
    // Stored so that rows added later by addRow() start in the same mode.
    m_compact = compact;
    for (FeatureRow* row : m_rows) row->setCompact(compact);
}

FeatureRow* FeatureRows::addRow(const FeatureRow::Spec& spec, QWidget* control) {
    auto* row = new FeatureRow(spec, control, this);
    row->setCompact(m_compact);
    m_column->addWidget(row);
    m_rows.push_back(row);
    return row;
}

void FeatureRows::addBelow(QWidget* widget) {
    // The widget is wrapped in a centred row layout, which is why clearRows() also empties nested
    // layouts.
    m_column->addLayout(TextLabels::centredRow(widget));
}

void FeatureRows::clearRows() {
    // Each widget is hidden at once and deleted later. Deleting an item that holds a layout also
    // deletes that layout.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QLayout* inner = item->layout())
            while (QLayoutItem* innerItem = inner->takeAt(0)) {
                if (QWidget* widget = innerItem->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete innerItem;
            }
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The rows are already scheduled for deletion, so only their pointers are dropped here.
    m_rows.clear();
}

FeatureSwitch::FeatureSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed at 38 × 22, the size every position in paintEvent() is computed from.
    setFixedSize(sizeHint());
    // The focus ring follows the track inset by 1 pixel, with a radius of half its height: 20 / 2
    // = 10.
    FocusRing::follow(*this, [this] {
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        return FocusRing::Shape{track, track.height() / 2};
    });
}

void FeatureSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled switch is drawn at 40% opacity but keeps its checked colour.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.fillPath(Shapes::capsule(track), isChecked() ? Palette::accentGreen : Palette::white(0.16));
    // The knob is 4 pixels shorter than the track: 20 - 4 = 16. When on, it sits at 37 - 2 - 16 =
    // 19; when off, at 1 + 2 = 3.
    const qreal knob = track.height() - 4;
    const qreal left = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Palette::textPrimary);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(left, track.top() + 2, knob, knob));
}

}  // namespace plovik
