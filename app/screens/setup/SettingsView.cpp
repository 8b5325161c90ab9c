/*
 * Builds the settings sheet: a header with a help button and Done, then a body row of the side
 * index, a one-pixel line and a scroll area whose column holds the token summary and one framed
 * card per section. The constructor wires preference and nudge changes to the insights model, the
 * index's jump requests to an eased scroll animation, and the scroll bar's value and range to
 * updateVisible, which measures each card's visible share and tells the index which section is
 * current. followWidth runs from the constructor and from every resize, and it must run before
 * updateVisible reads the layout. done and goToScreen both close the sheet through the navigator.
 */
#include "app/screens/setup/SettingsView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/models/NudgesModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/ClaudeCodeSettings.h"
#include "app/screens/setup/CommentarySettings.h"
#include "app/screens/setup/FindingThresholds.h"
#include "app/screens/setup/MoneySettings.h"
#include "app/screens/setup/ReadingSettings.h"
#include "app/screens/setup/SettingsIndex.h"
#include "app/screens/setup/TokenSummary.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace plovik {

namespace {

constexpr int kHeaderMargin = 24;
// Caps the content, not the sheet: the column box may be at most 900 + 2 × 24 = 948 pixels wide,
// padding included.
constexpr int kColumnWidth = 900;
constexpr int kPadding = 24;
constexpr int kCompactPadding = 16;
constexpr int kColumnSpacing = 22;
constexpr qreal kCardRadius = 14;

// The rounded frame behind a card's rows.
class CardFrame final : public QWidget {
public:
    // The layout has no margins, so the content's own rows sit directly on the rounded frame
    // painted behind them.
    explicit CardFrame(QWidget* content, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill and the one-pixel outline share kCardRadius, so the outline follows the filled
        // shape's corners.
        painter.fillPath(Shapes::roundedRect(rect(), kCardRadius), Palette::white(0.035));
        Shapes::strokeInside(painter, rect(), kCardRadius, Palette::white(0.06), 1);
    }
};

}  // namespace

// m_nudges is built in the initializer list, before the body below, because the Claude Code and
// commentary cards take a reference to *m_nudges.
SettingsView::SettingsView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_navigator(environment.navigator),
      m_insights(environment.insights),
      m_nudges(std::make_unique<NudgesModel>(environment.context)) {
    setMinimumSize(kMinWidth, kMinHeight);
    setAutoFillBackground(false);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildHeader(environment));

    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    page->addLayout(body, 1);
    // The index and the one-pixel line beside it are shown and hidden together in followWidth.
    m_index = new SettingsIndex(this);
    body->addWidget(m_index, 0, Qt::AlignTop);
    m_indexLine = new QWidget(this);
    m_indexLine->setFixedWidth(1);
    // The line has no content of its own: auto-filled background plus the Window colour is what
    // draws it.
    m_indexLine->setAutoFillBackground(true);
    QPalette line = m_indexLine->palette();
    line.setColor(QPalette::Window, Palette::white(0.06));
    m_indexLine->setPalette(line);
    body->addWidget(m_indexLine);

    m_scroll = new QScrollArea(this);
    m_scroll->setFocusPolicy(Qt::ClickFocus);  // not a stop of Tab, where no ring would show
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width; with the horizontal bar off, the column
    // never scrolls sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    body->addWidget(m_scroll, 1);

    // Created without a parent; setWidget below hands it to the scroll area.
    auto* holder = new QWidget();
    holder->setAutoFillBackground(false);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    auto* columnBox = new QWidget(holder);
    m_column = new QVBoxLayout(columnBox);
    m_column->setSpacing(kColumnSpacing);
    m_column->setContentsMargins(kPadding, 18, kPadding, 18);
    columnBox->setMaximumWidth(kColumnWidth + 2 * kPadding);
    // Past its maximum width the column stays at the left and the trailing stretch takes the width
    // it cannot use.
    holderRow->addWidget(columnBox, 1, Qt::AlignTop);
    holderRow->addStretch(0);
    m_scroll->setWidget(holder);

    // The token summary is the first item in the column, above every card.
    m_column->addWidget(new TokenSummary(columnBox));
    AppContext& context = environment.context;
    // One callback serves both the Claude Code and commentary cards; the reading card leads to the
    // sources screen instead.
    const auto toNudges = [this] { goToScreen(Screen::nudges); };
    m_reading = new ReadingSettings(context, environment.library, [this] { goToScreen(Screen::sources); });
    m_claudeCode = new ClaudeCodeSettings(*m_nudges, m_insights, toNudges);
    m_commentary = new CommentarySettings(context, *m_nudges, m_insights, toNudges);
    m_money = new MoneySettings(m_insights, m_navigator, context.clock());
    m_findings = new FindingThresholds(m_insights);
    // Only these four are treated as FeatureRows; m_findings gets its compact form separately in
    // followWidth.
    m_rowGroups = {m_reading, m_claudeCode, m_commentary, m_money};
    // Cards are added in kAllSettingsSections order, and m_cards is indexed by the enum value,
    // which follows that same order. updateVisible relies on this: it passes shares in m_cards
    // order to currentSection, which expects card order.
    for (const SettingsSection section : kAllSettingsSections) {
        QWidget* content = nullptr;
        switch (section) {
            case SettingsSection::reading:
                content = m_reading;
                break;
            case SettingsSection::claudeCode:
                content = m_claudeCode;
                break;
            case SettingsSection::commentary:
                content = m_commentary;
                break;
            case SettingsSection::findings:
                content = m_findings;
                break;
            case SettingsSection::money:
                content = m_money;
                break;
        }
        QWidget* card = buildCard(section, content);
        // buildCard returns an unparented card; it joins the column box here.
        card->setParent(columnBox);
        m_cards[static_cast<size_t>(section)] = card;
        m_column->addWidget(card);
    }
    // The final stretch keeps the cards at their natural heights at the top when they are shorter
    // than the view.
    m_column->addStretch(1);

    // The reactions follow changes made after opening; building the sheet above wrote nothing.
    connect(&context.preferences(), &Preferences::changed, this, [this](const QString& key) {
        // Only the two summary switches trigger a rewrite; every other preference change is
        // ignored here.
        if (key == Preferences::name(PreferenceKeys::summaryFile) ||
            key == Preferences::name(PreferenceKeys::summaryChatTitles))
            m_insights.writeSummary();
    });
    connect(m_nudges.get(), &NudgesModel::configChanged, this, [this] {
        // Saving comes first so that reloadNudgeState reads the configuration just written rather
        // than the previous one.
        m_nudges->saveConfig();
        m_insights.reloadNudgeState();
    });

    m_jump.setObjectName(QStringLiteral("jump"));
    m_jump.setDuration(kJumpMs);
    m_jump.setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step moves the scroll bar, and its valueChanged runs updateVisible, so the
    // index follows the card during the jump.
    connect(&m_jump, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });
    connect(m_index, &SettingsIndex::jumpRequested, this, [this](SettingsSection section) { jumpTo(section); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsView::updateVisible);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SettingsView::updateVisible);
    // Gives the sheet a layout before it has a real size; the first resizeEvent then calls
    // followWidth again with the actual width.
    followWidth(kInitialWidth);
}

SettingsView::~SettingsView() = default;

// Title and tagline stack on the left, and a stretch pushes the help button and Done to the right.
QWidget* SettingsView::buildHeader(ScreenEnvironment& environment) {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kHeaderMargin, 22, kHeaderMargin, 14);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(TextLabels::plainLabel(QStringLiteral("Settings"), Fonts::ui(26, Fonts::Weight::heavy),
                                             Palette::textPrimary, header));
    titles->addWidget(
        TextLabels::plainLabel(QStringLiteral("Everything Plovik does, what it writes, and what it costs in tokens."),
                               Fonts::ui(13), Palette::textSecondary, header));
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(new HelpButton(QStringLiteral("settings"), false, environment.context.preferences(),
                                  environment.context.commands(), header),
                   0, Qt::AlignVCenter);
    m_done = new GlassPillButton(QStringLiteral("Done"), GlassPillButton::Kind::primary, header);
    // Clicking Done runs the same done() that Return reaches through keyPressEvent.
    connect(m_done, &QAbstractButton::clicked, this, &SettingsView::done);
    row->addWidget(m_done, 0, Qt::AlignVCenter);
    return header;
}

// Returns an unparented card: an icon and the uppercased title with 0.6 px letter spacing, a
// wrapped subtitle with 6 px below it, then the content in a CardFrame.
QWidget* SettingsView::buildCard(SettingsSection section, QWidget* content) {
    const SectionLook look = sectionLook(section);
    auto* card = new QWidget();
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    heading->addWidget(new SymbolIcon(look.symbol, 12, Palette::textSecondary, 14, card), 0, Qt::AlignVCenter);
    QFont titleFont = Fonts::ui(11, Fonts::Weight::bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->addWidget(TextLabels::plainLabel(look.title.toUpper(), titleFont, Palette::textSecondary, card), 0,
                       Qt::AlignVCenter);
    heading->addStretch(1);
    stack->addLayout(heading);
    PlainLabel* subtitle = TextLabels::plainLabel(look.subtitle, Fonts::ui(12), Palette::textTertiary, card);
    subtitle->setWordWrap(true);
    subtitle->setContentsMargins(0, 0, 0, 6);
    stack->addWidget(subtitle);
    stack->addWidget(new CardFrame(content, card));
    return card;
}

void SettingsView::done() {
    // Stopping the jump first keeps an animation in flight from moving the scroll bar after the
    // sheet is closed.
    m_jump.stop();
    m_navigator.setShowSettings(false);
}

void SettingsView::goToScreen(Screen screen) {
    // The queued lambda captures the navigator, not this, and uses the navigator as its context
    // object. It therefore does not depend on the sheet still existing when the call runs.
    Navigator& navigator = m_navigator;
    done();
    // After the click has been handled: the sheet is on its way out by then.
    QMetaObject::invokeMethod(
        &navigator,
        [&navigator, screen] {
            // Setting the screen it already shows is skipped.
            if (navigator.screen() != screen) navigator.setScreen(screen);
        },
        Qt::QueuedConnection);
}

void SettingsView::jumpTo(SettingsSection section, bool animated) {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const QWidget* target = card(section);
    // The card's top in content coordinates, clamped to the scroll range. For example, a last card
    // at y = 1500 with a bar maximum of 1200 scrolls to 1200, leaving that card below the top of
    // the view.
    const int top = std::clamp(target->mapTo(m_scroll->widget(), QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
    // Any earlier jump is stopped on both paths, so it cannot keep overwriting the new position.
    m_jump.stop();
    if (!animated) {
        bar->setValue(top);
        return;
    }
    m_jump.setStartValue(bar->value());
    m_jump.setEndValue(top);
    m_jump.start();
}

std::optional<SettingsSection> SettingsView::current() const {
    // Reads the index's mark, which updateVisible keeps current.
    return m_index->current();
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then followWidth uses the new width.
    QWidget::resizeEvent(event);
    followWidth(width());
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    // Only a bare Return or Enter closes the sheet; with any modifier, the key goes to the base
    // handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        done();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Settles the compact form, the padding and the index for the width before the layout runs, so that one pass lays
// the sheet out.
void SettingsView::followWidth(int width) {
    // Stored first, because isCompact() reads m_width. For example, 650 gives compact rows, 16 px
    // padding and no index; 950 gives 24 px padding and shows the index.
    m_width = width;
    const bool compact = isCompact();
    const int padding = compact ? kCompactPadding : kPadding;
    m_column->setContentsMargins(padding, 18, padding, 18);
    for (FeatureRows* rows : m_rowGroups) rows->setCompact(compact);
    m_findings->setCompact(compact);
    const bool index = SettingsText::showsIndex(width);
    m_index->setVisible(index);
    m_indexLine->setVisible(index);
    // Compact rows and the index change the cards' positions, so the current section is worked out
    // again.
    updateVisible();
}

void SettingsView::updateVisible() {
    const QRect viewport = m_scroll->viewport()->rect();
    std::array<double, kAllSettingsSections.size()> visible{};
    for (size_t i = 0; i < m_cards.size(); ++i) {
        const QWidget* card = m_cards[i];
        // Cards with no height yet or hidden keep a share of 0, which also avoids dividing by
        // zero.
        if (card->height() <= 0 || !card->isVisibleTo(this)) continue;
        const QRect area(card->mapTo(m_scroll->viewport(), QPoint(0, 0)), card->size());
        // The share of the card's height that falls inside the viewport. For example, a 400 px
        // card whose top is at −340 in a 600 px viewport shows 60 px, which is 0.15 and just
        // counts as in view.
        visible[i] = static_cast<double>(area.intersected(viewport).height()) / card->height();
    }
    m_index->setCurrent(SettingsText::currentSection(visible));
}

}  // namespace plovik
