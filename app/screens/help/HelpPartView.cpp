/*
 * Builds one help part's card. The constructor picks one of four builders by the part's kind, and
 * each fills the same vertical column with its own margins and rows. paintEvent draws the rounded
 * panel behind them, with a border on every kind but the about card. Bullet rows pair a painted
 * dot with a wrapping label of the item's Markdown as rich text, and term rows pair a fixed-width
 * term with its meaning. The about card reads the application's name and version when built and
 * paints its window icon on each repaint; the welcome card only forwards its button's click to the
 * callback it was given.
 */
#include "app/screens/help/HelpPartView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/screens/help/HelpIconTile.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/TextLabels.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Radius shared by the panel fill and the inner stroke in paintEvent, so the border follows the
// fill's corners exactly.
constexpr qreal kCorner = 14;
// Every term in every terms card gets this width, so a card's meanings all start at the same x and
// a long term wraps instead of pushing its meaning right.
constexpr int kTermWidth = 190;

// The font of items and meanings, which Dot also measures: the dot lines up with a label's first
// line only while both use this same font.
QFont itemFont() {
    return Fonts::ui(14);
}

// The bullet: a 5-pixel dot in the topic's colour, its foot 2 pixels above the first line's baseline.
class Dot : public QWidget {
public:
    Dot(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
        // One line of the item font tall, with its baseline at the ascent; added with AlignTop,
        // the widget spans the label's first line.
        const QFontMetrics metrics(itemFont());
        m_baseline = metrics.ascent();
        setFixedSize(5, metrics.height());
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        // The dot's bottom edge is 2 pixels above the baseline and its top 5 higher; with an
        // ascent of 14 the ellipse covers y 7 to 12.
        painter.drawEllipse(QRectF(0, m_baseline - 2 - 5, 5, 5));
    }

private:
    QColor m_colour;
    int m_baseline = 0;
};

// An item or a meaning: our own text, whose emphasis marks are the only markup it carries.
QLabel* markdownLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(InlineMarkdown::toRichText(text), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(itemFont());
    label->setOpenExternalLinks(false);
    // The card's text cannot be selected or clicked, and with external links off no link in a
    // rendered item opens anything.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    TextLabels::setTextColour(*label, Palette::textPrimary);
    return label;
}

// Adds a fresh, marginless row to the end of the column, which then holds it, and returns it for
// the caller to fill.
QHBoxLayout* rowIn(QVBoxLayout* column, int spacing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    column->addLayout(row);
    return row;
}

// The application's icon, 44 pixels square, sharp on any screen density.
class AppIconView : public QWidget {
public:
    explicit AppIconView(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // The icon is scaled into the 44-pixel rect at paint time, so it is drawn for the current
        // screen's density rather than from a prepared pixmap.
        QApplication::windowIcon().paint(&painter, rect());
    }
};

}  // namespace

HelpPartView::HelpPartView(const HelpPart& part, const QColor& colour, std::function<void()> openWelcome,
                           QWidget* parent)
    : QWidget(parent), m_kind(part.kind), m_colour(colour), m_openWelcome(std::move(openWelcome)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    // Each builder sets its own margins: 18 for bullets and terms, 16 for the about and welcome
    // cards.
    switch (part.kind) {
        case HelpPart::Kind::bullets:
            addBullets(column, part);
            break;
        case HelpPart::Kind::terms:
            addTerms(column, part);
            break;
        case HelpPart::Kind::about:
            addAbout(column);
            break;
        case HelpPart::Kind::welcomeButton:
            addWelcome(column);
            break;
    }
}

QString HelpPartView::aboutName() {
    const QString name = QGuiApplication::applicationDisplayName();
    // An empty display name falls back to the fixed name.
    return name.isEmpty() ? QStringLiteral("Plovik") : name;
}

QString HelpPartView::aboutVersion() {
    const QString version = QCoreApplication::applicationVersion();
    // An empty version gives "Version ?".
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("?") : version);
}

void HelpPartView::addBullets(QVBoxLayout* column, const HelpPart& part) {
    column->setContentsMargins(18, 18, 18, 18);
    // Without a heading the first bullet row starts at the card's top margin.
    if (part.heading) column->addWidget(new SectionLabel(*part.heading, m_colour, this));
    for (const QString& item : part.items) {
        QHBoxLayout* row = rowIn(column, 10);
        // The dot has stretch 0 and the label 1, so the label takes all the width the dot leaves.
        row->addWidget(new Dot(m_colour, this), 0, Qt::AlignTop);
        row->addWidget(markdownLabel(item, this), 1, Qt::AlignTop);
    }
}

void HelpPartView::addTerms(QVBoxLayout* column, const HelpPart& part) {
    column->setContentsMargins(18, 18, 18, 18);
    // A missing heading still adds a label, with empty text.
    auto* heading = new SectionLabel(part.heading.value_or(QString()), m_colour, this);
    heading->setMinimumHeight(QFontMetrics(heading->font()).height());  // drawn even when empty
    column->addWidget(heading);
    for (const auto& [term, meaning] : part.pairs) {
        QHBoxLayout* row = rowIn(column, 14);
        PlainLabel* termLabel = TextLabels::plainLabel(term, Fonts::ui(14, Fonts::Weight::semibold), m_colour, this);
        termLabel->setWordWrap(true);
        termLabel->setFixedWidth(kTermWidth);
        row->addWidget(termLabel, 0, Qt::AlignTop);
        // The meaning takes the width left after the term column and the 14-pixel gap.
        row->addWidget(markdownLabel(meaning, this), 1, Qt::AlignTop);
    }
}

void HelpPartView::addAbout(QVBoxLayout* column) {
    column->setContentsMargins(16, 16, 16, 16);
    QHBoxLayout* row = rowIn(column, 14);
    row->addWidget(new AppIconView(this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(TextLabels::plainLabel(aboutName(), Fonts::ui(16, Fonts::Weight::bold), std::nullopt, this));
    texts->addWidget(TextLabels::plainLabel(aboutVersion(), Fonts::ui(12), Palette::textTertiary, this));
    row->addLayout(texts, 1);
}

void HelpPartView::addWelcome(QVBoxLayout* column) {
    column->setContentsMargins(16, 16, 16, 16);
    QHBoxLayout* row = rowIn(column, 14);
    row->addWidget(new HelpIconTile(QStringLiteral("sparkles"), Palette::accentMint, 36, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(TextLabels::plainLabel(QStringLiteral("Welcome and quick start"),
                                            Fonts::ui(15, Fonts::Weight::bold), std::nullopt, this));
    PlainLabel* blurb = TextLabels::plainLabel(
        QStringLiteral("What Plovik gives you, the four steps to get there, and a first look at your numbers."),
        Fonts::ui(13), Palette::textSecondary, this);
    blurb->setWordWrap(true);
    texts->addWidget(blurb);
    row->addLayout(texts, 1);
    // Keeps 8 more pixels between the stretching text column and the button, on top of the row's
    // 14-pixel spacing.
    row->addSpacing(8);
    auto* open = new GlassPillButton(QStringLiteral("Open Welcome Screen"), GlassPillButton::Kind::primary, this);
    connect(open, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a card built without a callback ignores the
        // press.
        if (m_openWelcome) m_openWelcome();
    });
    row->addWidget(open, 0, Qt::AlignVCenter);
}

void HelpPartView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    painter.fillPath(Shapes::roundedRect(card, kCorner), Palette::surfacePanel);
    // The about card stops after the fill, so it has no border.
    if (m_kind == HelpPart::Kind::about) return;
    const QColor border =
        m_kind == HelpPart::Kind::welcomeButton ? Palette::faded(Palette::accentMint, 0.3) : Palette::surfaceLine;
    Shapes::strokeInside(painter, card, kCorner, border, 1);
}

}  // namespace plovik
