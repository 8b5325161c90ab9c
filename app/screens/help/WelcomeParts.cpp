/*
 * Widgets of the welcome sheet: text chips, labels, cards, step rows and the two animated progress
 * marks. WelcomeCard paints its fill, then a tint hook that subclasses override, then its edge, so
 * each card's tint always lies under the border. ProgressPill and the step badge keep a target and
 * a shown value: setters move the target and run a QVariantAnimation from the shown value, or jump
 * straight to it while the widget is hidden. FittedValue shrinks a tile's figure to its width and
 * elides only what still does not fit.
 */
#include "app/screens/help/WelcomeParts.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/screens/help/Welcome.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/ScaleFade.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/Spring.h"
#include "app/widgets/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

// The progress ring's box side and stroke width in pixels, the tile figure's font size, and how
// far a look tile's corner glow reaches.
constexpr int kRingSide = 16;
constexpr qreal kRingWidth = 3;
constexpr int kValueSize = 30;
constexpr qreal kLookGlowRadius = 220;

// Absolute spacing adds this many pixels between letters, whatever the font size.
QFont tracked(int size, Fonts::Weight weight, qreal tracking) {
    QFont font = Fonts::ui(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// A small text on a filled capsule or rounded rectangle: the step's tag and the link card's shortcut.
class TextChip final : public QWidget {
public:
    // Fixed size policy keeps the chip as wide as its text instead of stretching in a row.
    TextChip(const QString& text, const QFont& font, QColor colour, QColor fill, qreal radius, QMargins inset,
             QWidget* parent)
        : QWidget(parent), m_fill(fill), m_radius(radius) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(inset);
        row->addWidget(TextLabels::plainLabel(text, font, colour, this));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        // A negative radius means half the height, giving a capsule. Step tags pass -1 and the
        // shortcut chip passes 5.
        const qreal radius = m_radius < 0 ? height() / 2.0 : m_radius;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor m_fill;
    qreal m_radius;  // below 0: a capsule
};

// The benefit card's 32-pixel tile: the symbol in white on a diagonal gradient of the card's colour, with a glow.
class IconTile final : public QWidget {
public:
    IconTile(const QString& symbol, QColor colour, QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_colour(colour) {
        setFixedSize(kSide, kSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // The shadow goes down first so the gradient tile covers it and only the glow around it
        // shows.
        SoftShadow::draw(painter, box, kRadius, 8, Palette::faded(m_colour, 0.4), {0, 2});
        // The gradient runs diagonally from the full colour at the top left to 0.6 of it at the
        // bottom right.
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, m_colour);
        fill.setColorAt(1, Palette::faded(m_colour, 0.6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, kRadius, kRadius);
        Symbols::draw(painter, box, m_symbol, 15, Qt::white);
    }

private:
    static constexpr int kSide = 32;
    static constexpr qreal kRadius = 9;
    QString m_symbol;
    QColor m_colour;
};

}  // namespace

QLabel* markdownLabel(const QString& text, const QFont& font, QColor colour, QWidget* parent) {
    // Inline markdown is converted to rich text once, when the label is built.
    auto* label = new QLabel(InlineMarkdown::toRichText(text), parent);
    label->setTextFormat(Qt::RichText);
    // No text interaction, so the label neither selects text nor takes mouse input.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(true);
    label->setFont(font);
    TextLabels::setTextColour(*label, colour);
    return label;
}

// Section headings show upper case with widened letter spacing in the mint accent.
WelcomeLabel::WelcomeLabel(const QString& text, QWidget* parent) : PlainLabel(text.toUpper(), parent) {
    setFont(tracked(12, Fonts::Weight::bold, 0.8));
    TextLabels::setTextColour(*this, Palette::accentMint);
}

Hint::Hint(const QString& text, QWidget* parent) : PlainLabel(text, parent) {
    setFont(Fonts::ui(12));
    TextLabels::setTextColour(*this, Palette::textTertiary);
}

TrustChip::TrustChip(const QString& symbol, const QString& text, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 6, 11, 6);
    row->setSpacing(6);
    row->addWidget(new SymbolIcon(symbol, 11, Palette::accentGreen, 13, this), 0, Qt::AlignVCenter);
    row->addWidget(TextLabels::plainLabel(text, Fonts::ui(12, Fonts::Weight::semibold), Palette::textSecondary, this),
                   0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TrustChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A half-pixel inset puts the 1 px pen on pixel centres, so the outline is neither blurred nor
    // cut at the widget's edge.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::white(0.08), 1));
    painter.setBrush(Palette::white(0.05));
    // A radius of half the height makes the chip a capsule at any height.
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
}

WelcomeCard::WelcomeCard(QColor edge, int inset, qreal fillOpacity, QWidget* parent)
    : QWidget(parent), m_edge(edge), m_fill(fillOpacity), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(inset, inset, inset, inset);
    // Expanding width lets cards placed in one row share it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void WelcomeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill is drawn without a pen. Tint hooks inherit that state and set only a brush.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::white(m_fill));
    painter.drawRoundedRect(shape, kRadius, kRadius);
    // The tint goes between fill and edge, so the edge stays visible over any tint.
    paintTint(painter, shape);
    painter.setPen(QPen(m_edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, kRadius, kRadius);
}

// By default a card has no tint.
void WelcomeCard::paintTint(QPainter&, const QRectF&) const {}

BenefitCard::BenefitCard(const QString& symbol, QColor colour, const QString& title, const QString& text,
                         QWidget* parent)
    : WelcomeCard(Palette::faded(colour, 0.25), 16, kFill, parent), m_colour(colour) {
    column()->setSpacing(10);
    QHBoxLayout* head = bareRow(nullptr, 11);
    head->addWidget(new IconTile(symbol, colour, this), 0, Qt::AlignVCenter);
    head->addWidget(TextLabels::plainLabel(title, Fonts::ui(16, Fonts::Weight::bold), Palette::textPrimary, this), 1,
                    Qt::AlignVCenter);
    column()->addLayout(head);
    column()->addWidget(markdownLabel(text, Fonts::ui(13), Palette::textSecondary, this));
    // The stretch keeps head and text at the top when a row makes the card taller.
    column()->addStretch(1);
}

void BenefitCard::paintTint(QPainter& painter, const QRectF& shape) const {
    // The wash fades from a faint tint at the top to nothing at the bottom.
    QLinearGradient fill(shape.topLeft(), shape.bottomLeft());
    fill.setColorAt(0, Palette::faded(m_colour, 0.12));
    fill.setColorAt(1, Qt::transparent);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, kRadius, kRadius);
}

ProgressPill::ProgressPill(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The left margin leaves the ring's 16 px plus an 8 px gap; the ring is painted inside that
    // margin.
    row->setContentsMargins(kRingSide + 8, 0, 0, 0);
    row->setSpacing(0);
    m_text = TextLabels::plainLabel({}, Fonts::ui(12, Fonts::Weight::bold), Palette::textSecondary, this);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    setMinimumHeight(kRingSide);
    m_move.setObjectName(QStringLiteral("move"));
    // The ring moves without overshoot.
    m_move.setDuration(int(Springs::kWelcomeChange.duration().count()));
    m_move.setEasingCurve(Springs::kWelcomeChange.easingCurve());
    // Each animation step stores the drawn fraction and repaints.
    connect(&m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toReal();
        update();
    });
}

void ProgressPill::setProgress(int done, int of) {
    const Welcome::Progress progress = Welcome::progress(done, of);
    m_drawn = progress.drawn;
    m_text->setVisible(progress.drawn);
    m_text->setText(progress.text);
    TextLabels::setTextColour(*m_text, progress.complete ? Palette::accentGreen : Palette::textSecondary);
    // An unchanged fraction stops here, so a repeated call does not restart the animation. Text
    // and colour were already refreshed above.
    if (progress.fraction == m_target) return;
    m_target = progress.fraction;
    m_move.stop();
    // While hidden, the ring jumps straight to the target, so it shows the right share when it
    // next appears.
    if (!isVisible()) {
        m_shown = m_target;
        update();
        return;
    }
    // Starting from the drawn fraction lets a change arriving mid-animation continue from where
    // the ring is.
    m_move.setStartValue(m_shown);
    m_move.setEndValue(m_target);
    m_move.start();
}

QString ProgressPill::text() const {
    return m_text->text();
}

QColor ProgressPill::textColour() const {
    return m_text->palette().color(QPalette::WindowText);
}

void ProgressPill::paintEvent(QPaintEvent*) {
    // Nothing is painted for a step count of zero or less, matching the hidden text.
    if (!m_drawn) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = kRingWidth / 2;
    // The ring is inset by half the stroke so the stroke stays within the 16 px box, and is
    // centred vertically. At height 20 its top is 2 + 1.5 = 3.5 and its side 13.
    const QRectF ring(inset, (height() - kRingSide) / 2.0 + inset, kRingSide - kRingWidth, kRingSide - kRingWidth);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::white(0.12), kRingWidth));
    painter.drawEllipse(ring);
    // A zero fraction shows only the grey track.
    if (m_shown <= 0) return;
    // From 12 o'clock clockwise: Qt counts angles anticlockwise from 3 o'clock in sixteenths of a degree.
    QPen arc(QBrush(Palette::accentGradient(ring)), kRingWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // A negative span runs clockwise. A fraction of 0.5 gives -2880 sixteenths, which is half a
    // turn ending at 6 o'clock; min keeps the arc from passing a full turn.
    painter.drawArc(ring, 90 * 16, -int(std::lround(std::min(m_shown, 1.0) * 360 * 16)));
}

// The step's number in an outline, or the check on the accent disc once done; a change cross-fades between the two
// on a spring, with a little overshoot that the opacity does not show.
class StepRow::Badge final : public QWidget {
public:
    Badge(int n, QWidget* parent) : QWidget(parent), m_n(n) {
        setFixedSize(kBadge, kBadge);
        m_change.setObjectName(QStringLiteral("badge"));
        // The animation is parented to the badge, so it is a child of the badge while being a
        // member of it.
        m_change.setParent(this);
        m_change.setDuration(int(Springs::kStepBadge.duration().count()));
        m_change.setEasingCurve(Springs::kStepBadge.easingCurve());
        connect(&m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_shown = value.toReal();
            update();
        });
    }
    void setDone(bool done) {
        const qreal target = done ? 1 : 0;
        // An unchanged target returns at once, so repeated calls do not restart the spring.
        if (target == m_target) return;
        m_target = target;
        m_change.stop();
        // A hidden badge switches at once, so it is already right when shown.
        if (!isVisible()) {
            m_shown = target;
            update();
            return;
        }
        // The start is the shown value, so reversing mid-spring continues smoothly from where the
        // badge is.
        m_change.setStartValue(m_shown);
        m_change.setEndValue(target);
        m_change.start();
    }
    qreal shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(rect());
        // The spring may overshoot past 0 or 1. Clamping here keeps the overshoot out of the
        // opacities.
        const qreal done = std::clamp<qreal>(m_shown, 0, 1);
        // Mid-change both faces are drawn: the numbered outline fading out as the check disc fades
        // in.
        if (done < 1) {
            painter.setOpacity(1 - done);
            painter.setPen(QPen(Palette::white(0.25), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(disc.adjusted(0.75, 0.75, -0.75, -0.75));
            painter.setFont(Fonts::ui(13, Fonts::Weight::bold));
            painter.setPen(Palette::textSecondary);
            painter.drawText(disc, Qt::AlignCenter, QString::number(m_n));
        }
        if (done > 0) {
            painter.setOpacity(done);
            // The shadow's radius is half the badge, matching the disc.
            SoftShadow::draw(painter, disc, kBadge / 2.0, 6, Palette::faded(Palette::accentGreen, 0.4), {0, 1});
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::accentGradient(disc));
            painter.drawEllipse(disc);
            Symbols::draw(painter, disc, QStringLiteral("checkmark"), 13, Qt::white);
        }
    }

private:
    int m_n;
    qreal m_target = 0;
    qreal m_shown = 0;
    QVariantAnimation m_change;  // the badge's way from undone (0) to done (1); named "badge" for tests
};

StepRow::StepRow(int n, std::optional<Tag> tag, const QString& title, const QString& text, QWidget* extra,
                 QWidget* parent)
    : QWidget(parent), m_n(n), m_badge(new Badge(n, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kInsetX, 16, kInsetX, 16);
    row->setSpacing(kSpacing);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(7);
    QHBoxLayout* head = bareRow(nullptr, 8);
    m_title = TextLabels::plainLabel(title, Fonts::ui(15, Fonts::Weight::bold), Palette::textPrimary, this);
    head->addWidget(m_title, 0, Qt::AlignVCenter);
    if (tag) {
        m_tag = new TextChip(tag->text, Fonts::ui(11, Fonts::Weight::bold), tag->colour,
                             Palette::faded(tag->colour, 0.14), -1, {8, 2, 8, 2}, this);
        head->addWidget(m_tag, 0, Qt::AlignVCenter);
    }
    head->addStretch(1);
    column->addLayout(head);
    m_text = markdownLabel(text, Fonts::ui(13), Palette::textSecondary, this);
    column->addWidget(m_text);
    // An optional extra widget, such as a button, goes under the text after a 3 px gap.
    if (extra) {
        column->addSpacing(3);
        column->addWidget(extra);
    }
    row->addLayout(column, 1);
    // This sets the title colour and tag visibility. The badge's target is already 0, so it
    // returns without animating.
    setDone(false);
}

qreal StepRow::badgeShown() const {
    return m_badge->shown();
}

void StepRow::setDone(bool done) {
    m_done = done;
    m_badge->setDone(done);
    // A done step dims its title and hides its tag.
    TextLabels::setTextColour(*m_title, done ? Palette::textSecondary : Palette::textPrimary);
    if (m_tag) m_tag->setVisible(!done);
}

StepDivider::StepDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The line starts at kIndent; the width is clamped to zero when the widget is narrower than
    // the indent.
    painter.fillRect(QRect(kIndent, 0, std::max(0, width() - kIndent), 1), Palette::white(0.06));
}

FittedValue::FittedValue(const QString& text, QWidget* parent) : QWidget(parent), m_text(TextLabels::shown(text)) {
    setFont(Fonts::ui(kValueSize, Fonts::Weight::heavy));
    // An ignored horizontal policy lets the layout give it less than the text's width. The fixed
    // height is one line of the figure's font.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(font()).height());
}

qreal FittedValue::scaleFor(qreal textWidth, qreal available) {
    // Text that fits, or has no width, is drawn at full size; this also avoids dividing by zero.
    if (textWidth <= available || textWidth <= 0) return 1;
    // Text of 200 px in 150 px scales by 0.75. Below kLeastScale the scale stops shrinking, and
    // eliding takes over.
    return std::max(kLeastScale, available / textWidth);
}

qreal FittedValue::shownScale() const {
    return scaleFor(QFontMetricsF(font()).horizontalAdvance(m_text), width());
}

QString FittedValue::shownText() const {
    const qreal scale = shownScale();
    // Eliding uses the width in unscaled units. At width 150 and scale 0.75 that is 200, so the
    // text is cut only once the scale has reached its floor.
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width() / scale);
}

QSize FittedValue::sizeHint() const {
    // The full text width is preferred, while the minimum of zero lets layouts squeeze the value
    // and rely on scaling.
    return {QFontMetrics(font()).horizontalAdvance(m_text), height()};
}

QSize FittedValue::minimumSizeHint() const {
    return {0, height()};
}

void FittedValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal scale = shownScale();
    painter.setPen(Palette::textPrimary);
    painter.setFont(font());
    // Scaled about the baseline's left end, so a smaller value keeps its baseline with the tile's label above.
    const qreal baseline = QFontMetricsF(font()).ascent();
    // Moving the origin to the baseline makes the scale below shrink toward it, keeping the
    // baseline in place.
    painter.translate(0, baseline);
    painter.scale(scale, scale);
    painter.drawText(QPointF(0, 0), shownText());
}

LookTile::LookTile(const QString& label, QColor colour, const std::optional<QString>& value, const QString& note,
                   QWidget* parent)
    : WelcomeCard(Palette::faded(colour, 0.25), 16, kFill, parent), m_colour(colour) {
    column()->setSpacing(8);
    column()->addWidget(TextLabels::plainLabel(label.toUpper(), tracked(12, Fonts::Weight::bold, 0.6), colour, this));
    // With a value, the figure sits above a small secondary note. Without one, the note takes the
    // figure's place in a larger primary style.
    if (value) {
        m_value = new FittedValue(*value, this);
        column()->addWidget(m_value);
        m_note = TextLabels::plainLabel(note, Fonts::ui(12), Palette::textSecondary, this);
    } else {
        m_note = TextLabels::plainLabel(note, Fonts::ui(15, Fonts::Weight::semibold), Palette::textPrimary, this);
    }
    m_note->setWordWrap(true);
    column()->addWidget(m_note);
    column()->addStretch(1);
}

void LookTile::appear(qreal progress) {
    // The tile scales and fades in from kFromScale as progress runs.
    setScaleFade(*this, appearing(progress, kFromScale));
}

void LookTile::paintTint(QPainter& painter, const QRectF& shape) const {
    // The glow is centred on the top-left corner and fades out over 220 px.
    QRadialGradient glow(shape.topLeft(), kLookGlowRadius);
    glow.setColorAt(0, Palette::faded(m_colour, 0.16));
    glow.setColorAt(1, Qt::transparent);
    painter.setBrush(glow);
    painter.drawRoundedRect(shape, kRadius, kRadius);
}

LinkCard::LinkCard(const QString& symbol, QColor colour, const QString& title, const QString& shortcut,
                   const QString& text, const QString& button, std::function<void()> action, QWidget* parent)
    : WelcomeCard(Palette::white(0.07), 18, kFill, parent) {
    QHBoxLayout* row = bareRow(nullptr, 14);
    row->addWidget(new SymbolIcon(symbol, 26, colour, 30, this), 0, Qt::AlignTop);
    auto* body = new QVBoxLayout();
    body->setSpacing(7);
    QHBoxLayout* head = bareRow(nullptr, 8);
    head->addWidget(TextLabels::plainLabel(title, Fonts::ui(16, Fonts::Weight::bold), Palette::textPrimary, this), 0,
                    Qt::AlignVCenter);
    head->addWidget(new TextChip(shortcut, Fonts::ui(12, Fonts::Weight::semibold), Palette::textTertiary,
                                 Palette::white(0.06), 5, {7, 2, 7, 2}, this),
                    0, Qt::AlignVCenter);
    head->addStretch(1);
    body->addLayout(head);
    body->addWidget(markdownLabel(text, Fonts::ui(13), Palette::textSecondary, this));
    body->addSpacing(2);
    // The stretch pushes the button to the card's bottom when the card is taller than its content.
    body->addStretch(1);
    m_button = new GlassPillButton(button, GlassPillButton::Kind::secondary, this);
    // The action is moved into the slot; an empty function makes the click do nothing.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    body->addWidget(m_button, 0, Qt::AlignLeft);
    row->addLayout(body, 1);
    column()->addLayout(row, 1);
}

}  // namespace plovik
