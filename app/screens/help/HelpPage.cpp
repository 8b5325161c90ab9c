/*
 * Builds one help topic's scrolling page: a header with the topic's shadowed tile, title and
 * summary, then a card for each part, then "See also" links to related topics. arrange lays the
 * cards out in one column or, once the page is wide enough, splits them by weight into two
 * columns. It runs on every resize but rebuilds only when the column count changes. A related link
 * calls the given go function on a later event-loop turn. openWelcomeScreen asks the command bus
 * for the welcome screen and brings the main window forward.
 */
#include "app/screens/help/HelpPage.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/platform/CommandBus.h"
#include "app/platform/SingleInstance.h"
#include "app/screens/help/HelpIconTile.h"
#include "app/screens/help/HelpNavigation.h"
#include "app/screens/help/HelpPartView.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/HoverButton.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/TextLabels.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace plovik {

namespace {

constexpr int kTileSide = 48;
constexpr qreal kTileShadowBlur = 10;
constexpr QPointF kTileShadowOffset{0, 3};
constexpr qreal kGlowRadius = 560;
constexpr qreal kPageRingRadius = 12;

// The header's tile over a shadow of its own colour.
class ShadowedTile : public HelpIconTile {
public:
    ShadowedTile(const QString& icon, const QColor& colour, QWidget* parent)
        : HelpIconTile(icon, colour, kTileSide, parent) {
        // The halo is handed the shadow's full and visible reach. It draws with the same
        // paintShadow that paintEvent uses, so its part of the shadow matches the part drawn here.
        m_halo = new ShadowHalo(this, SoftShadow::reach(kTileShadowBlur, kTileShadowOffset),
                                SoftShadow::visibleReach(kTileShadowBlur, kTileShadowOffset),
                                [this](QPainter& painter) { paintShadow(painter); });
    }
    // m_halo is a QPointer, so if the halo is destroyed first it reads as null, and deleting null
    // does nothing.
    ~ShadowedTile() override { delete m_halo; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // The shadow goes down first so that the tile is painted over it.
        paintShadow(painter);
        paint(painter, QRectF(rect()), icon(), colour());
    }

private:
    void paintShadow(QPainter& painter) const {
        // 0.26 of the side matches HelpIconTile's corner ratio, since this tile is always
        // kTileSide square (48 × 0.26 = 12.48).
        SoftShadow::draw(painter, QRectF(rect()), kTileSide * 0.26, kTileShadowBlur, Palette::faded(colour(), 0.4),
                         kTileShadowOffset);
    }

    QPointer<ShadowHalo> m_halo;
};

// A related topic's link: a small bordered capsule with the topic's symbol and title.
class RelatedLink : public HoverButton {
public:
    RelatedLink(const HelpTopic& topic, QWidget* parent) : HoverButton(parent), m_icon(topic.icon) {
        setText(topic.title);
        setFont(Fonts::ui(12, Fonts::Weight::medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A radius of half the height makes the focus ring follow the capsule's round ends.
        setFocusRadius(kHeight / 2.0);
    }

    QSize sizeHint() const override {
        // Width is padding, symbol, gap, text and padding. Example: text 80 wide gives ceil(10 +
        // 13 + 5 + 80 + 10) = 118.
        const qreal advance = QFontMetricsF(font()).horizontalAdvance(TextLabels::shown(text()));
        return {static_cast<int>(std::ceil(kPadding + kSymbol + kGap + advance + kPadding)), kHeight};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // The fill's whiteness steps from 0.06 at rest to 0.10 when hovered and 0.14 while
        // pressed.
        painter.fillPath(Shapes::capsule(box), Palette::white(isDown() ? 0.14 : hovered() ? 0.10 : 0.06));
        Shapes::strokeCapsuleInside(painter, box, Palette::white(0.14), 1);
        Symbols::draw(painter, QRectF(kPadding, 0, kSymbol, box.height()), m_icon, kSymbol, Palette::textPrimary);
        painter.setPen(Palette::textPrimary);
        painter.drawText(box.adjusted(kPadding + kSymbol + kGap, 0, -kPadding, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         TextLabels::shown(text()));
    }

private:
    static constexpr qreal kPadding = 10;
    static constexpr int kHeight = 24;
    static constexpr int kSymbol = 13;
    static constexpr qreal kGap = 5;
    QString m_icon;
};

// Widgets side by side, 8 apart, wrapping onto further rows when the width runs out.
class WrappingRow : public QWidget {
public:
    explicit WrappingRow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width lets the enclosing layout ask heightForWidth, so the row grows taller
        // as it wraps at narrower widths.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void add(QWidget* widget) {
        widget->setParent(this);
        m_items.push_back(widget);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override {
        int width = 0;
        // The preferred size puts every item on one line, with 8 between neighbours.
        for (const QWidget* item : m_items) width += item->sizeHint().width() + (width > 0 ? kSpacing : 0);
        return {width, place(width, false)};
    }
    QSize minimumSizeHint() const override {
        int width = 0;
        // The minimum width is the widest single item, which leaves one item per line.
        for (const QWidget* item : m_items) width = std::max(width, item->sizeHint().width());
        return {width, place(width, false)};
    }

protected:
    // Only a resize moves the items; heightForWidth and the size hints only measure.
    void resizeEvent(QResizeEvent* /*event*/) override { place(width(), true); }

private:
    static constexpr int kSpacing = 8;

    // Lays the items out at `width`, moving them when asked; gives the height they take.
    int place(int width, bool move) const {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* item : m_items) {
            const QSize size = item->sizeHint();
            // A line wraps only when it already holds an item, so an item wider than `width` sits
            // alone on its line instead of wrapping forever. Example: at width 100, items 60 and
            // 50 wrap, since 68 + 50 > 100.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + kSpacing;
                line = 0;
            }
            line = std::max(line, size.height());
            if (move) item->setGeometry(x, y, size.width(), size.height());
            x += size.width() + kSpacing;
        }
        // The height is the last line's top plus its tallest item; with no items it is 0.
        return y + line;
    }

    std::vector<QWidget*> m_items;
};

// A column of part cards at the top of its space, as wide as it is given.
QWidget* columnHolder(QWidget* parent) {
    auto* holder = new QWidget(parent);
    // An Ignored horizontal policy with stretch 1 makes the two columns split the width evenly,
    // whatever their cards would prefer.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(1);
    holder->setSizePolicy(policy);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    return holder;
}

}  // namespace

HelpPage::HelpPage(const HelpTopic& topic, const std::vector<HelpTopic>& topics, std::function<void(const QString&)> go,
                   std::function<void()> openWelcome, QWidget* parent)
    : QWidget(parent),
      m_topicId(topic.id),
      m_colour(topic.color),
      m_go(std::move(go)),
      m_scroll(new QScrollArea(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    // Content sized to the viewport with no horizontal bar makes cards wrap to the width. The
    // transparent viewport lets paintEvent's glow show through.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A stop of Tab, so that the text scrolls from the keyboard: it shows the ring just inside its edge, where the
    // window does not cut it.
    FocusRing::follow(*m_scroll, [this] {
        // The ring is inset by its own reach so that the scroll area's edge does not clip it.
        return FocusRing::Shape{
            QRectF(m_scroll->rect())
                .adjusted(FocusRing::kReach, FocusRing::kReach, -FocusRing::kReach, -FocusRing::kReach),
            kPageRingRadius};
    });

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(36, 28, 36, 28);
    column->setSpacing(16);
    column->addWidget(makeHeader(topic, content));

    m_partsHolder = new QWidget(content);
    for (const HelpPart& part : topic.parts) {
        // Cards and their weights are built once, in the same order. arrange only moves the cards
        // between holders.
        m_parts.push_back(new HelpPartView(part, topic.color, openWelcome, m_partsHolder));
        m_weights.push_back(HelpNavigation::partWeight(part));
    }
    column->addWidget(m_partsHolder);
    // Related ids that match no topic are skipped below, so the row can end up holding only its
    // caption.
    if (!topic.related.isEmpty()) column->addWidget(makeSeeAlso(topic, topics, content));
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Lays the parts out once now, so the page has a part layout before its first resize.
    arrange();
}

QWidget* HelpPage::makeHeader(const HelpTopic& topic, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(16);
    row->addWidget(new ShadowedTile(topic.icon, topic.color, header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    QFont titleFont = Fonts::ui(28, Fonts::Weight::bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    PlainLabel* title = TextLabels::plainLabel(topic.title, titleFont, Palette::textPrimary, header);
    title->setWordWrap(true);
    texts->addWidget(title);
    PlainLabel* summary = TextLabels::plainLabel(topic.summary, Fonts::ui(15), Palette::textSecondary, header);
    summary->setWordWrap(true);
    texts->addWidget(summary);
    row->addLayout(texts, 1);
    return header;
}

QWidget* HelpPage::makeSeeAlso(const HelpTopic& topic, const std::vector<HelpTopic>& topics, QWidget* parent) {
    auto* row = new WrappingRow(parent);
    PlainLabel* caption = TextLabels::plainLabel(QStringLiteral("See also"), Fonts::ui(12, Fonts::Weight::semibold),
                                                 Palette::textTertiary, row);
    // 24 matches RelatedLink's height, so the caption lines up with the links on the same line.
    caption->setMinimumHeight(24);
    row->add(caption);
    for (const QString& id : topic.related) {
        const auto related = std::find_if(topics.begin(), topics.end(),
                                          [&id](const HelpTopic& candidate) { return candidate.id == id; });
        // An id with no matching topic gets no link and no error.
        if (related == topics.end()) continue;
        auto* link = new RelatedLink(*related, row);
        // The link goes with this page when the window shows the next one: follow it once its click is over.
        connect(link, &QAbstractButton::clicked, this, [this, id] {
            // The queued call runs on the next turn, once the click has finished. It is posted
            // with this page as its context, and m_go is checked because it may hold no function.
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    if (m_go) m_go(id);
                },
                Qt::QueuedConnection);
        });
        row->add(link);
    }
    return row;
}

QList<HelpPartView*> HelpPage::leftColumn() const {
    // In two columns the cards are read back from each holder's direct children; in one column
    // they are m_parts as built.
    return m_twoColumns ? m_left->findChildren<HelpPartView*>(Qt::FindDirectChildrenOnly) : m_parts;
}

QList<HelpPartView*> HelpPage::rightColumn() const {
    return m_twoColumns ? m_right->findChildren<HelpPartView*>(Qt::FindDirectChildrenOnly) : QList<HelpPartView*>();
}

void HelpPage::arrange() {
    const bool two = HelpNavigation::twoColumns(m_width, m_parts.size());
    // Example: resizing from 1200 to 1300 keeps two columns, so nothing is rebuilt.
    if (m_arranged && two == m_twoColumns) return;
    m_arranged = true;
    m_twoColumns = two;
    // Deleting a layout does not delete its widgets, so the cards and column holders survive it.
    delete m_partsHolder->layout();  // the cards stay, children of the holder, until they join the new layout
    if (!two) {
        auto* column = new QVBoxLayout(m_partsHolder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        for (HelpPartView* part : m_parts) {
            // Each card must be moved back onto the parts holder before the column holders are
            // deleted below, or it would be deleted along with them.
            part->setParent(m_partsHolder);
            column->addWidget(part);
            part->show();
        }
        // Deleting null is a no-op when there were no column holders.
        delete m_left;
        delete m_right;
        m_left = m_right = nullptr;
        return;
    }
    if (!m_left) {
        m_left = columnHolder(m_partsHolder);
        m_right = columnHolder(m_partsHolder);
    }
    // Example: weights 120, 300, 300 give a total of 720. 120 + 300 = 420 leaves |720 - 840| = 120
    // <= 480, but adding the last 300 gives 720 > 120, so two cards go left and one goes right.
    const std::size_t left = HelpNavigation::leftColumnCount(m_weights);
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        QWidget* column = static_cast<std::size_t>(i) < left ? m_left : m_right;
        m_parts[i]->setParent(column);
        static_cast<QVBoxLayout*>(column->layout())->addWidget(m_parts[i]);
        m_parts[i]->show();
    }
    // A stretch under each column keeps its cards packed at the top, whatever the other column's
    // height.
    for (QWidget* column : {m_left, m_right}) static_cast<QVBoxLayout*>(column->layout())->addStretch(1);
    auto* row = new QHBoxLayout(m_partsHolder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // Both columns get equal stretch and are aligned to the top, so they start level.
    row->addWidget(m_left, 1, Qt::AlignTop);
    row->addWidget(m_right, 1, Qt::AlignTop);
}

void HelpPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The two-column test compares the page's whole width, scroll area and margins included,
    // against kTwoColumnWidth.
    m_width = width();
    arrange();
}

void HelpPage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The glow centres on the top-left corner and fades over 560 from 0.14 of the topic's colour
    // to fully clear.
    QRadialGradient glow(QPointF(0, 0), kGlowRadius);
    glow.setColorAt(0, Palette::faded(m_colour, 0.14));
    glow.setColorAt(1, Palette::faded(m_colour, 0));
    painter.fillRect(rect(), glow);
}

void openWelcomeScreen(CommandBus& commands, QWidget* mainWindow) {
    commands.openWelcome();
    // The window is brought forward only when one is given; the welcome command is sent either
    // way.
    if (mainWindow) SingleInstance::bringForward(mainWindow);
}

}  // namespace plovik
