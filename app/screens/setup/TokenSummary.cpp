/*
 * Shows a fixed notice card: a green seal icon beside a bold heading and a wrapped explanation,
 * laid out in one padded row. The constructor builds the layout once, and nothing changes
 * afterwards. paintEvent fills the whole widget with a rounded, faint green rectangle, and the
 * child widgets paint over it.
 */
#include "app/screens/setup/TokenSummary.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// The inset equals the corner radius, so the content rectangle starts where the rounded corners
// end and no text or icon crosses a curve.
constexpr int kPadding = 14;
constexpr qreal kRadius = 14;

}  // namespace

TokenSummary::TokenSummary(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    row->addWidget(new SymbolIcon(QStringLiteral("checkmark.seal.fill"), 20, Palette::accentGreen, 24, this), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(3);
    column->addWidget(TextLabels::plainLabel(QStringLiteral("Plovik adds no tokens to your chats on its own."),
                                             Fonts::ui(14, Fonts::Weight::bold), Palette::textPrimary, this));
    PlainLabel* why = TextLabels::plainLabel(
        QStringLiteral("The app, the status line and the guard all run on this computer; the AI never sees them. "
                       "Only /plovik and a pasted summary use tokens, and only when you use them."),
        Fonts::ui(12), Palette::textSecondary, this);
    // Without wrapping, the long sentence would demand its full width and force the card wider
    // than its column.
    why->setWordWrap(true);
    column->addWidget(why);
    // Stretch 1 gives the text column all the spare width, so the icon keeps its own size.
    row->addLayout(column, 1);
}

void TokenSummary::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::accentGreen;
    // Paints a 10% tint of the accent green. No pen is set on the path, so the card has no
    // outline.
    fill.setAlphaF(0.1f);
    painter.fillPath(Shapes::roundedRect(rect(), kRadius), fill);
}

}  // namespace plovik
