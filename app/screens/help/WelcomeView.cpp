/*
 * Builds the welcome sheet: a scroll area holding a header, benefit cards, four quick-start steps,
 * the "first look" figures and two link cards, with a fixed bottom bar under it. The constructor
 * builds every widget once and wires each watched signal of the library, insights and preferences
 * to refresh, which recomputes m_state through Welcome::state and pushes it into every part, then
 * hands the folder row to refreshFolder and the first-look section to refreshFirstLook. The first
 * look shows one of three boxes; when its case changes in the same event-loop turn as numbersReady
 * and the sheet is visible, pictures of the old tiles fade out while the new content comes in on
 * m_lookChange, and settleFirstLook ends the move early or cleans up when it finishes. Actions
 * write preferences and talk to the navigator, and dismiss closes the sheet by clearing the
 * navigator's welcome flag. Resizes of the scroll area, seen through the event filter, re-lay the
 * benefit grid.
 */
#include "app/screens/help/WelcomeView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/CommandBus.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/help/WelcomeParts.h"
#include "app/widgets/Backdrop.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HoverButton.h"
#include "app/widgets/ScaleFade.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/Spinner.h"
#include "app/widgets/Spring.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace plovik {
namespace {

// Used both for the content's side margins and for the bottom bar's, so the bar's buttons line up
// with the sections above.
constexpr int kSideInset = 34;
constexpr int kSectionSpacing = 26;
constexpr int kIconSide = 96;
constexpr qreal kIconRadius = 22;
constexpr qreal kIconGlowBlur = 24;
constexpr QPointF kIconGlowOffset{0, 6};
constexpr int kSpinnerSide = 14;
// One full turn of the folder spinner per second; m_spin loops this forever while followSpinners
// keeps it running.
constexpr int kSpinMs = 1000;
// Least width of the last first-look tile, the one placeTiles fills from Welcome::biggestWinTile.
constexpr int kLeastWinWidth = 280;
// Radius of the mint glow centred on the view's top-right corner, fading to transparent at this
// distance.
constexpr qreal kGlowRadius = 520;
// Corner radius of the focus ring drawn around the "Show at launch" check box.
constexpr qreal kCheckRingRadius = 6;

// Same as TextLabels::plainLabel but with word wrap on, for texts that must break at the sheet's
// width.
PlainLabel* wrapped(const QString& text, const QFont& font, QColor colour, QWidget* parent) {
    PlainLabel* label = TextLabels::plainLabel(text, font, colour, parent);
    label->setWordWrap(true);
    return label;
}

// A section's caption, with an optional line of small print after it and a control at the far end.
QWidget* sectionHead(const QString& caption, const QString& aside, QWidget* end, QWidget* parent) {
    auto* head = new QWidget(parent);
    QHBoxLayout* row = bareRow(head, 10);
    row->addWidget(new WelcomeLabel(caption, head), 0, Qt::AlignBottom);
    // An empty aside adds no label, so no empty widget takes the row's spacing.
    if (!aside.isEmpty())
        row->addWidget(TextLabels::plainLabel(aside, Fonts::ui(13), Palette::textTertiary, head), 0, Qt::AlignBottom);
    // The stretch pushes `end` to the right edge; with no `end` it only keeps the caption at the
    // left.
    row->addStretch(1);
    // `end` may be null, as for "Your first look", which has no control in its head.
    if (end) row->addWidget(end, 0, Qt::AlignVCenter);
    return head;
}

// The application's icon with a green glow; a gradient tile with sparkles when the application has none. The glow
// spills far beyond the icon, so a halo in the page draws what falls outside.
// A picture of a look tile that has gone, left where the tile stood while it fades out; the tile itself is replaced
// at once, so that the layout follows the new first look.
class LeavingTile final : public QWidget {
public:
    LeavingTile(const QPixmap& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
        // The picture is only shown, so clicks pass through to the new content laid under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The grabbed picture is stretched to whatever rect the widget has, so it follows any geometry
    // given to it.
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(rect(), m_picture); }

private:
    QPixmap m_picture;
};

class HeaderIcon final : public QWidget {
public:
    explicit HeaderIcon(QWidget* parent) : QWidget(parent) {
        setFixedSize(kIconSide, kIconSide);
        // The halo is given the same paintGlow as the widget, so the glow inside the icon's square
        // and the part spilling past it come from one drawing.
        new ShadowHalo(this, SoftShadow::reach(kIconGlowBlur, kIconGlowOffset),
                       SoftShadow::visibleReach(kIconGlowBlur, kIconGlowOffset),
                       [this](QPainter& painter) { paintGlow(painter); });
    }

protected:
    // The glow is painted first in every case, so the icon or the fallback tile sits on top of it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGlow(painter);
        const QRectF box(rect());
        const QIcon icon = QApplication::windowIcon();
        // With a window icon, it fills the whole square and the gradient tile and sparkles are
        // skipped.
        if (!icon.isNull()) {
            icon.paint(&painter, rect());
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accentGradient(box));
        painter.drawRoundedRect(box, kIconRadius, kIconRadius);
        Symbols::draw(painter, box, QStringLiteral("sparkles"), 48, Qt::white);
    }

private:
    void paintGlow(QPainter& painter) const {
        SoftShadow::draw(painter, QRectF(rect()), kIconRadius, kIconGlowBlur,
                         Palette::faded(Palette::accentGreen, 0.45), kIconGlowOffset);
    }
};

// The trust chips in one row when it fits the width, else one under the other.
class ChipStack final : public QWidget {
public:
    // Height-for-width lets the parent layout ask how tall the chips need to be at a given width,
    // which changes when they stack.
    explicit ChipStack(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Exactly three chips are made, so m_chips is never empty and front() in the size methods
        // is always valid.
        for (const auto& [symbol, text] :
             {std::pair{QStringLiteral("lock.fill"), QStringLiteral("Only reads your logs")},
              std::pair{QStringLiteral("wifi.slash"), QStringLiteral("Nothing leaves this computer")},
              std::pair{QStringLiteral("checkmark.seal.fill"),
                        QStringLiteral("$ checked against Claude Code's own records")}})
            m_chips.push_back(new TrustChip(symbol, text, this));
    }

    bool fitsInOneRow(int width) const { return rowWidth() <= width; }
    bool hasHeightForWidth() const override { return true; }
    // Example: chips 180, 200 and 260 wide give a row of 640 + 2 × 8 = 656; at width 700 the
    // height is one chip, at 600 it is 3 chips plus 2 × 6.
    int heightForWidth(int width) const override {
        const int chip = m_chips.front()->sizeHint().height();
        if (fitsInOneRow(width)) return chip;
        return int(m_chips.size()) * chip + int(m_chips.size() - 1) * kColumnSpacing;
    }
    // The preferred size is the single row, at its natural width.
    QSize sizeHint() const override { return {rowWidth(), heightForWidth(rowWidth())}; }
    // Width 0 lets the stack shrink with the sheet; the least height is a single chip, and
    // heightForWidth then asks for more.
    QSize minimumSizeHint() const override { return {0, m_chips.front()->sizeHint().height()}; }

protected:
    // No layout: each chip is placed at its own size hint, either left to right or top to bottom,
    // using the same test as heightForWidth so size and placement agree.
    void resizeEvent(QResizeEvent*) override {
        const bool oneRow = fitsInOneRow(width());
        int x = 0;
        int y = 0;
        for (TrustChip* chip : m_chips) {
            const QSize size = chip->sizeHint();
            chip->setGeometry(x, y, size.width(), size.height());
            if (oneRow)
                x += size.width() + kRowSpacing;
            else
                y += size.height() + kColumnSpacing;
        }
    }

private:
    static constexpr int kRowSpacing = 8;
    static constexpr int kColumnSpacing = 6;

    // The chips' natural widths plus one row gap between each pair, which is the width
    // fitsInOneRow compares against.
    int rowWidth() const {
        int width = 0;
        for (TrustChip* chip : m_chips) width += chip->sizeHint().width();
        return width + int(m_chips.size() - 1) * kRowSpacing;
    }

    std::vector<TrustChip*> m_chips;
};

// The quick start's four steps on one rounded, faintly filled surface.
class StepList final : public QWidget {
public:
    explicit StepList(QWidget* parent) : QWidget(parent) {}

protected:
    // Painted by hand; the step rows and dividers on it carry no fill of their own here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-pixel edge falls on whole pixels instead of blurring
        // across two.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::white(0.07), 1));
        painter.setBrush(Palette::white(0.035));
        painter.drawRoundedRect(shape, 22, 22);
    }
};

// A button drawn as a link: its text in blue, underlined under the pointer, faded when disabled.
class LinkButton final : public HoverButton {
public:
    // Tab focus only, so clicking the link doesn't move focus away from where it was.
    LinkButton(const QString& text, QWidget* parent) : HoverButton(parent) {
        setText(text);
        setFont(Fonts::ui(13, Fonts::Weight::medium));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFocusRadius(4);
    }
    // The text's width and height plus 4 pixels each way, room for the focus ring's radius around
    // it.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont shown = font();
        // The underline shows only while the pointer is over an enabled button.
        shown.setUnderline(isEnabled() && hovered());
        painter.setFont(shown);
        painter.setPen(isEnabled() ? Palette::accentBlue : Palette::faded(Palette::textTertiary, 0.6));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The plan's raw form as a QString; it serves as the segmented control's option value and as the
// stored moneyPlan preference, so refresh can match what choosePlan saved.
QString rawText(Plan plan) {
    return QString::fromLatin1(toRaw(plan));
}

}  // namespace

WelcomeView::WelcomeView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_navigator(environment.navigator),
      m_library(environment.library),
      m_insights(environment.insights) {
    // The sheet's size bounds come from Welcome, which also supplies idealSize for sizeHint.
    setMinimumSize(Welcome::kMinWidth, Welcome::kMinHeight);
    setMaximumWidth(Welcome::kMaxWidth);
    setFont(Fonts::ui(13));
    TextLabels::setTextColour(*this, Palette::textPrimary);

    auto* layout = bareColumn(this, 0);
    auto* scroll = new QScrollArea(this);
    // Click focus keeps the scroll area reachable by mouse without making it a Tab stop.
    scroll->setFocusPolicy(Qt::ClickFocus);  // not a stop of Tab, where no ring would show
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable content follows the viewport's width, and with no horizontal bar the texts wrap
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the scroll area nor its viewport fills a background, so the backdrop and glow from
    // paintEvent show through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Created before the build functions run, since each of them uses m_content as the parent of
    // its section.
    m_content = new QWidget();
    m_content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(kSideInset, 32, kSideInset, 24);
    column->setSpacing(kSectionSpacing);
    column->addWidget(buildHeader());
    column->addWidget(buildBenefits());
    column->addWidget(buildQuickStart());
    column->addWidget(buildFirstLook());
    column->addWidget(buildLinks());
    // The stretch keeps the sections packed at the top when they are shorter than the viewport.
    column->addStretch(1);
    scroll->setWidget(m_content);
    m_scroll = scroll;
    // Resizes of the scroll area reach eventFilter, which records the width and re-lays the
    // benefit grid.
    m_scroll->installEventFilter(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildBottomBar());

    // Runs 0 to 360 degrees and feeds the folder spinner's angle; followSpinners starts and stops
    // it.
    m_spin.setObjectName(QStringLiteral("spin"));
    m_spin.setDuration(kSpinMs);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& angle) { m_folderSpinner->setAngle(angle.toReal()); });

    // Drives each first-look change from 0 to 1 with the welcome spring's duration and curve;
    // every step goes to showFirstLookAt.
    m_lookChange.setObjectName(QStringLiteral("firstLook"));
    m_lookChange.setParent(this);
    m_lookChange.setDuration(int(Springs::kWelcomeChange.duration().count()));
    m_lookChange.setEasingCurve(Springs::kWelcomeChange.easingCurve());
    m_lookChange.setStartValue(0.0);
    m_lookChange.setEndValue(1.0);
    connect(&m_lookChange, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& progress) { showFirstLookAt(progress.toReal()); });
    // When a change runs to its end, settleFirstLook removes the leaving pictures and clears the
    // lists of entering widgets.
    connect(&m_lookChange, &QVariantAnimation::finished, this, &WelcomeView::settleFirstLook);

    // Any of these library changes can move a step, the folder row or the first look, so each runs
    // a full refresh.
    for (auto signal : {&LibraryModel::rowsChanged, &LibraryModel::unreachableChanged, &LibraryModel::scanningChanged,
                        &LibraryModel::errorChanged})
        connect(&m_library, signal, this, &WelcomeView::refresh);
    // Progress alone only moves the reading panel, so it skips the full refresh.
    connect(&m_library, &LibraryModel::progressChanged, this,
            [this] { m_readingPanel->setState(m_library.scanning(), m_library.progress()); });
    for (auto signal : {&InsightsModel::analysisChanged, &InsightsModel::chatsChanged, &InsightsModel::buildingChanged,
                        &InsightsModel::findingsChanged, &InsightsModel::planChanged, &InsightsModel::planMoneyChanged,
                        &InsightsModel::nudgesInstalledChanged, &InsightsModel::numbersVersionChanged})
        connect(&m_insights, signal, this, &WelcomeView::refresh);
    // Only the three keys refresh reads cause a refresh; changes to any other preference are
    // ignored.
    connect(&m_context.preferences(), &Preferences::changed, this, [this](const QString& key) {
        using namespace PreferenceKeys;
        for (const PreferenceKey& read : {moneyPlan, welcomeSawAdvice, welcomeAtLaunch})
            if (key == Preferences::name(read)) return refresh();
    });

    // Lays the benefit cards out for the width known now, so the grid is filled before the first
    // resize arrives.
    placeBenefits();
    // The first refresh fills every state-driven text, visibility and step before the sheet is
    // shown.
    refresh();
}

WelcomeView::~WelcomeView() = default;

// Passes the primary screen's free height to Welcome::idealSize when there is a screen, and
// nothing when there isn't.
QSize WelcomeView::sizeHint() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return Welcome::idealSize(screen ? std::optional(screen->availableGeometry().height()) : std::nullopt);
}

QWidget* WelcomeView::buildHeader() {
    auto* header = new QWidget(m_content);
    QHBoxLayout* row = bareRow(header, 22);
    // The icon stays at its fixed size on the left; the text column takes the rest of the row.
    row->addWidget(new HeaderIcon(header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(10);
    QFont titleFont = Fonts::ui(34, Fonts::Weight::heavy);
    // Negative letter spacing draws the large title's letters slightly closer together.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    texts->addWidget(
        TextLabels::plainLabel(QStringLiteral("Welcome to Plovik"), titleFont, Palette::textPrimary, header));
    texts->addWidget(wrapped(QStringLiteral("See what your Claude Code chats really cost, and which small habits would "
                                            "save the most. Plovik works from the chat logs already on this computer, "
                                            "so your full history is there from the first minute."),
                             Fonts::ui(15), Palette::textSecondary, header));
    texts->addSpacing(2);
    texts->addWidget(new ChipStack(header));
    row->addLayout(texts, 1);
    return header;
}

// The cards are only created here; placeBenefits puts them into the grid and moves them when the
// width crosses Welcome::benefitsInOneRow.
QWidget* WelcomeView::buildBenefits() {
    auto* section = new QWidget(m_content);
    QVBoxLayout* column = bareColumn(section, 12);
    column->addWidget(new WelcomeLabel(QStringLiteral("What you get"), section));
    struct Benefit {
        const char* symbol;
        QColor colour;
        QString title;
        QString text;
    };
    const Benefit benefits[] = {
        {"chart.pie.fill", Palette::accentBlue, QStringLiteral("See where it goes"),
         QStringLiteral("Most of the cost isn't your questions. It's Claude **re-reading the whole chat** on every "
                        "reply. Plovik shows how much, chat by chat.")},
        {"lightbulb.fill", Palette::accentMint, QStringLiteral("Know what to change"),
         QStringLiteral("**Advice** ranks the habits that cost you most, names the chats behind them, and says what "
                        "each fix would have saved.")},
        {"wand.and.stars", Palette::accentPurple, QStringLiteral("Try it first"),
         QStringLiteral("**What-if** replays your own chats with a new habit, such as handing off at 150K, and shows "
                        "the difference before you change anything.")},
        {"bell.badge.fill", Palette::accentAmber, QStringLiteral("Change it, and prove it"),
         QStringLiteral("**Nudges** remind you inside Claude Code at the right moment. The Dashboard compares before "
                        "and after, so you see whether it stuck.")},
    };
    // The grid layout is kept in m_benefitGrid so placeBenefits can rebuild its rows later.
    auto* grid = new QWidget(section);
    m_benefitGrid = new QGridLayout(grid);
    m_benefitGrid->setContentsMargins(0, 0, 0, 0);
    m_benefitGrid->setSpacing(12);
    for (const Benefit& benefit : benefits)
        m_benefits.push_back(
            new BenefitCard(QString::fromLatin1(benefit.symbol), benefit.colour, benefit.title, benefit.text, grid));
    column->addWidget(grid);
    return section;
}

// Re-lays the cards only when the one-row decision differs from the last one or the grid is still
// empty, so resizes within one mode cost nothing.
void WelcomeView::placeBenefits() {
    const bool oneRow = Welcome::benefitsInOneRow(m_width);
    if (oneRow == m_benefitsInOneRow && m_benefitGrid->count() > 0) return;
    m_benefitsInOneRow = oneRow;
    // Cards are taken out before being added back, so none sits in two cells at once.
    for (BenefitCard* card : m_benefits) m_benefitGrid->removeWidget(card);
    const int columns = oneRow ? 4 : 2;
    // Example: with 2 columns, cards 0 to 3 go to (0,0), (0,1), (1,0), (1,1); with 4 columns all
    // four go to row 0.
    for (int i = 0; i < int(m_benefits.size()); ++i)
        m_benefitGrid->addWidget(m_benefits[size_t(i)], i / columns, i % columns);
    // Columns past the used ones get no stretch, so the empty third and fourth columns in
    // two-column mode take no room.
    for (int c = 0; c < 4; ++c) m_benefitGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

QWidget* WelcomeView::buildQuickStart() {
    auto* section = new QWidget(m_content);
    QVBoxLayout* column = bareColumn(section, 12);
    // Kept as m_progress so refresh can set the count; it sits at the right end of the section
    // head.
    m_progress = new ProgressPill(section);
    column->addWidget(sectionHead(QStringLiteral("Quick start"),
                                  QStringLiteral("Four steps, about two minutes. Only the first is needed."),
                                  m_progress, section));
    auto* list = new StepList(section);
    QVBoxLayout* steps = bareColumn(list, 0);
    // A divider goes before every step but the first, so four steps get three dividers; m_steps
    // keeps the order refresh indexes 0 to 3.
    const auto add = [&](StepRow* step) {
        if (!m_steps.empty()) steps->addWidget(new StepDivider(list));
        steps->addWidget(step);
        m_steps.push_back(step);
    };
    add(new StepRow(
        1, StepRow::Tag{QStringLiteral("Needed"), Palette::accentGreen}, QStringLiteral("Connect your chat logs"),
        QStringLiteral("Choose the **projects** folder inside **.claude** in your home folder. Plovik reads "
                       "it and never changes it. It keeps its own copy of the numbers, so your history "
                       "stays even after Claude Code clears old chats."),
        buildFolderStep(), list));
    add(new StepRow(2, std::nullopt, QStringLiteral("Tell Plovik your plan"),
                    QStringLiteral("Costs then show as a share of your monthly plan, which is easier to judge than API "
                                   "dollars. Not sure your plan fits? **Compare plans** answers that from your own "
                                   "use."),
                    buildPlanStep(), list));
    add(new StepRow(3, std::nullopt, QStringLiteral("Act on your biggest win"),
                    QStringLiteral("**Advice** lists three to five things to do, biggest saving first, each with the "
                                   "chats behind it. Pick one and try it this week."),
                    buildAdviceStep(), list));
    add(new StepRow(
        4, StepRow::Tag{QStringLiteral("Recommended"), Palette::accentAmber}, QStringLiteral("Install the nudges"),
        QStringLiteral("A guard that stops a costly return to a big, expired chat once, a status line with "
                       "the chat's size (in the terminal), and **/plovik**, which asks Claude to comment on "
                       "your numbers. You see every change before it's made, and can remove it all in one "
                       "click."),
        buildNudgesStep(), list));
    column->addWidget(list);
    return section;
}

// Every variant of the folder row is built once here; refreshFolder only switches which parts are
// visible and sets their texts.
QWidget* WelcomeView::buildFolderStep() {
    auto* box = new QWidget();
    QVBoxLayout* column = bareColumn(box, 6);
    auto* line = new QWidget(box);
    QHBoxLayout* row = bareRow(line, 10);
    m_warningIcon = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 15, Palette::accentAmber, 18, line);
    row->addWidget(m_warningIcon, 0, Qt::AlignVCenter);
    m_checkIcon = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 15, Palette::accentGreen, 18, line);
    row->addWidget(m_checkIcon, 0, Qt::AlignVCenter);
    m_warning = TextLabels::plainLabel({}, Fonts::ui(13), Palette::accentAmber, line);
    row->addWidget(m_warning, 0, Qt::AlignVCenter);
    m_chooseFolder = new GlassPillButton({}, GlassPillButton::Kind::primary, line);
    m_chooseFolder->setSymbol(QStringLiteral("folder.badge.plus"));
    // Clicking asks the library to choose the folder; the resulting library signals bring the row
    // up to date through refresh.
    connect(m_chooseFolder, &QAbstractButton::clicked, &m_library, &LibraryModel::chooseMainFolder);
    row->addWidget(m_chooseFolder, 0, Qt::AlignVCenter);
    // The path is cut in the middle, so both its start and the folder's name stay readable.
    m_path = new ElidedLabel({}, Qt::ElideMiddle, line);
    m_path->setFont(Fonts::mono(12));
    TextLabels::setTextColour(*m_path, Palette::textSecondary);
    m_path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_path, 0, Qt::AlignVCenter);
    m_folderSpinner = new Spinner(kSpinnerSide, line);
    row->addWidget(m_folderSpinner, 0, Qt::AlignVCenter);
    m_folderHint = new Hint({}, line);
    row->addWidget(m_folderHint, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(line);
    m_error = wrapped({}, Fonts::ui(13), Palette::accentRed, box);
    column->addWidget(m_error);
    return box;
}

QWidget* WelcomeView::buildPlanStep() {
    auto* box = new QWidget();
    QHBoxLayout* row = bareRow(box, 12);
    m_plans = new GlassSegmented(box);
    std::vector<GlassSegmented::Option> options;
    // Each option's value is the plan's raw text and its label the plan's title, one option per
    // entry of kAllPlans.
    for (const Plan plan : kAllPlans) options.push_back({rawText(plan), QString::fromUtf8(title(plan)), QString()});
    m_plans->setOptions(std::move(options));
    m_plans->setTextSize(13);
    connect(m_plans, &GlassSegmented::activated, this, [this](const QVariant& value) {
        // The chosen value is parsed back into a plan; a value that parses to no plan is ignored.
        if (const std::optional<Plan> plan = planFromRaw(value.toString().toStdString())) choosePlan(*plan);
    });
    row->addWidget(m_plans, 0, Qt::AlignVCenter);
    auto* compare = new LinkButton(QStringLiteral("Compare plans…"), box);
    connect(compare, &QAbstractButton::clicked, this, &WelcomeView::comparePlans);
    // Kept as m_compare so refresh can enable it only when Welcome::comparePlansEnabled allows.
    m_compare = compare;
    row->addWidget(m_compare, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

QWidget* WelcomeView::buildAdviceStep() {
    auto* box = new QWidget();
    QHBoxLayout* row = bareRow(box, 10);
    // Its kind, enabled state and the hint beside it are set by refresh from
    // Welcome::adviceButton.
    m_advice = new GlassPillButton(QStringLiteral("Show my Advice"), GlassPillButton::Kind::secondary, box);
    m_advice->setSymbol(QStringLiteral("arrow.right"));
    connect(m_advice, &QAbstractButton::clicked, this, &WelcomeView::showAdvice);
    row->addWidget(m_advice, 0, Qt::AlignVCenter);
    m_adviceHint = new Hint({}, box);
    row->addWidget(m_adviceHint, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

QWidget* WelcomeView::buildNudgesStep() {
    auto* box = new QWidget();
    QHBoxLayout* row = bareRow(box, 10);
    // Starts with no text; refresh sets its title, kind and hint from Welcome::nudgesButton.
    m_nudges = new GlassPillButton({}, GlassPillButton::Kind::secondary, box);
    m_nudges->setSymbol(QStringLiteral("bell.badge"));
    connect(m_nudges, &QAbstractButton::clicked, this, &WelcomeView::openNudges);
    row->addWidget(m_nudges, 0, Qt::AlignVCenter);
    m_nudgesHint = new Hint({}, box);
    row->addWidget(m_nudgesHint, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

// Three boxes share the section, and refreshFirstLook shows exactly one of them for the current
// case.
QWidget* WelcomeView::buildFirstLook() {
    auto* section = new QWidget(m_content);
    QVBoxLayout* column = bareColumn(section, 12);
    column->addWidget(sectionHead(QStringLiteral("Your first look"),
                                  QStringLiteral("Last 30 days, from your own logs."), nullptr, section));

    // The figures box starts empty; placeTiles fills m_figures with the tile row and the
    // indicative line.
    m_figuresBox = new QWidget(section);
    m_figures = bareColumn(m_figuresBox, 12);
    column->addWidget(m_figuresBox);

    // The reading and waiting cards use a fill of 0.025, a little fainter than the cards' default.
    auto* reading = new WelcomeCard(Palette::white(0.08), 20, 0.025, section);
    m_readingPanel = new ScanProgressPanel(true, reading);
    reading->column()->addWidget(m_readingPanel);
    m_readingBox = reading;
    column->addWidget(m_readingBox);

    auto* waiting = new WelcomeCard(Palette::white(0.08), 20, 0.025, section);
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    m_placeholderSymbol = new SymbolIcon(QStringLiteral("sparkles"), 22, Palette::accentMint, 26, waiting);
    row->addWidget(m_placeholderSymbol, 0, Qt::AlignVCenter);
    m_placeholderText = wrapped({}, Fonts::ui(13), Palette::textSecondary, waiting);
    row->addWidget(m_placeholderText, 1, Qt::AlignVCenter);
    waiting->column()->addLayout(row);
    m_placeholderBox = waiting;
    column->addWidget(m_placeholderBox);
    return section;
}

QWidget* WelcomeView::buildLinks() {
    auto* section = new QWidget(m_content);
    QVBoxLayout* column = bareColumn(section, 12);
    column->addWidget(new WelcomeLabel(QStringLiteral("Find everything else"), section));
    auto* cards = new QWidget(section);
    QHBoxLayout* row = bareRow(cards, 12);
    m_links.push_back(new LinkCard(
        QStringLiteral("questionmark.circle.fill"), Palette::accentBlue, QStringLiteral("Help"), QStringLiteral("F1"),
        QStringLiteral("Every screen explained in plain words, a Glossary, and why chats get expensive. The small "
                       "**?** on any panel opens its page."),
        QStringLiteral("Open Help"), [this] { openHelp(); }, cards));
    m_links.push_back(new LinkCard(
        QStringLiteral("gearshape.fill"), Palette::textSecondary, QStringLiteral("Settings"), QStringLiteral("Ctrl+,"),
        QStringLiteral("Every feature in one list: what it does, what it writes and where, and what it costs in "
                       "tokens. Switch any of it off."),
        QStringLiteral("Open Settings"), [this] { openSettings(); }, cards));
    for (LinkCard* card : m_links) row->addWidget(card, 1);
    column->addWidget(cards);
    return section;
}

QWidget* WelcomeView::buildBottomBar() {
    auto* bar = new QWidget(this);
    // The object name lets paintEvent find the bar and paint its band and top edge.
    bar->setObjectName(QStringLiteral("bottomBar"));
    QHBoxLayout* row = bareRow(bar, 14);
    row->setContentsMargins(kSideInset, 14, kSideInset, 14);
    m_showAtLaunch = new QCheckBox(QStringLiteral("Show at launch"), bar);
    FocusRing::followStandard(*m_showAtLaunch, kCheckRingRadius);
    TextLabels::setTextColour(*m_showAtLaunch, Palette::textSecondary);
    TextLabels::setToolTip(*m_showAtLaunch, QStringLiteral("Open this screen each time Plovik starts. It's always in "
                                                           "the Plovik menu › Welcome to Plovik."));
    // Each toggle by the user stores the preference; refresh sets the box with signals blocked, so
    // it never writes back what it just read.
    connect(m_showAtLaunch, &QCheckBox::toggled, this, [this](bool on) {
        m_context.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(on));
    });
    row->addWidget(m_showAtLaunch, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_close = new GlassPillButton(QStringLiteral("Close"), GlassPillButton::Kind::secondary, bar);
    connect(m_close, &QAbstractButton::clicked, this, &WelcomeView::close);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Its title comes from Welcome::mainButtonTitle in refresh; Return and Enter also click it.
    m_main = new GlassPillButton({}, GlassPillButton::Kind::primary, bar);
    m_main->setSymbol(QStringLiteral("arrow.right"));
    connect(m_main, &QAbstractButton::clicked, this, &WelcomeView::goToDashboard);
    row->addWidget(m_main, 0, Qt::AlignVCenter);
    return bar;
}

// m_state is computed before anything else because refreshFolder, refreshFirstLook and every
// button below read it.
void WelcomeView::refresh() {
    const Preferences& preferences = m_context.preferences();
    const std::optional<LibraryModel::SourceRow> main = m_library.mainRow();
    const std::optional<PreferenceValue> storedPlan = preferences.value(Preferences::name(PreferenceKeys::moneyPlan));
    // The stored plan's text, or an empty string when the preference is missing or holds no text.
    const QString planText = storedPlan ? storedPlan->asText().value_or(QString()) : QString();
    const std::optional<Plan> told = Welcome::toldPlan(planText);
    const bool planStored = told.has_value();
    m_state = Welcome::state({main.has_value(), main && main->reachable, m_insights.analysis() != nullptr,
                              !m_insights.chats()->empty(), m_insights.nudgesInstalled().has_value(), planStored,
                              preferences.boolean(PreferenceKeys::welcomeSawAdvice)});

    // The pill counts the steps done out of Welcome::kSteps.
    m_progress->setProgress(m_state.stepsDone, Welcome::kSteps);
    // The indices follow the order the steps were added in buildQuickStart.
    m_steps[0]->setDone(m_state.logsConnected);
    m_steps[1]->setDone(m_state.planTold);
    m_steps[2]->setDone(m_state.sawAdvice);
    m_steps[3]->setDone(m_state.nudgesSetUp);
    refreshFolder();

    // Until the plan is told the control shows the model's; after that the plan told, which the model follows.
    m_plans->setSelection(rawText(told.value_or(m_insights.plan())));
    m_compare->setEnabled(Welcome::comparePlansEnabled(m_state));

    // One ButtonLook decides the advice button's kind and enabled state and the hint beside it;
    // the hint hides when empty.
    const Welcome::ButtonLook advice = Welcome::adviceButton(m_state);
    m_advice->setKind(advice.kind);
    m_advice->setEnabled(advice.enabled);
    m_adviceHint->setText(advice.hint);
    m_adviceHint->setVisible(!advice.hint.isEmpty());

    // The install date goes to Welcome::nudgesButton only when the nudges are installed, an empty
    // string otherwise.
    const QString installedOn =
        m_insights.nudgesInstalled() ? Welcome::installedDate(*m_insights.nudgesInstalled()) : QString();
    const Welcome::ButtonLook nudges = Welcome::nudgesButton(m_state, installedOn);
    m_nudges->setText(nudges.title);
    m_nudges->setKind(nudges.kind);
    m_nudgesHint->setText(nudges.hint);
    m_nudgesHint->setVisible(!nudges.hint.isEmpty());

    refreshFirstLook();

    // Blocking stops the toggled handler from saving the value this line just read.
    const QSignalBlocker quiet(m_showAtLaunch);
    m_showAtLaunch->setChecked(preferences.boolean(PreferenceKeys::welcomeAtLaunch));
    m_main->setText(Welcome::mainButtonTitle(m_state));
    // Runs last, after refreshFolder may have shown or hidden the spinner.
    followSpinners();
}

void WelcomeView::refreshFolder() {
    const std::optional<LibraryModel::SourceRow> main = m_library.mainRow();
    int64_t mainChats = 0;
    // Counts only chats that are not helpers; 5 chats with 2 helpers give 3.
    for (const ChatSummary& chat : *m_insights.chats()) mainChats += chat.isHelper ? 0 : 1;
    const Welcome::FolderRow row = Welcome::folderRow({main.has_value(), main && main->reachable, m_library.scanning(),
                                                       m_insights.building(), m_state.numbersReady, mainChats});
    const bool unreachable = row.kind == Welcome::FolderCase::unreachable;
    const bool connected = row.kind == Welcome::FolderCase::connected;
    m_warningIcon->setVisible(unreachable);
    m_checkIcon->setVisible(connected);
    m_warning->setVisible(unreachable);
    // The hint shows beside the warning icon when the folder is unreachable, and in m_folderHint
    // in any other case that has one, never in both.
    m_warning->setText(unreachable ? row.hint : QString());
    // The choose button shows in every case but connected, where the path takes its place.
    m_chooseFolder->setVisible(!connected);
    m_chooseFolder->setText(row.buttonTitle);
    m_path->setVisible(connected);
    m_path->setText(connected
                        ? Welcome::abbreviatedHome(QString::fromStdString(main->source.path), m_context.folders().home)
                        : QString());
    // The spinner's visibility here is what followSpinners reads to start or stop m_spin.
    m_folderSpinner->setVisible(row.reading);
    const bool hinted = !unreachable && !row.hint.isEmpty();
    m_folderHint->setVisible(hinted);
    m_folderHint->setText(hinted ? row.hint : QString());
    // The library's error shows under the row in any case, whenever it is not empty.
    const QString error = m_library.errorText();
    m_error->setVisible(!error.isEmpty());
    m_error->setText(error);
}

void WelcomeView::refreshFirstLook() {
    const Welcome::FirstLook before = m_firstLook;
    // The models announce a rebuild in several signals in one go, and the first look's case may follow the numbers
    // only at a later one: what changes in the same turn of the event loop as the numbers comes in animated.
    if (std::exchange(m_lookNumbersReady, m_state.numbersReady) != m_state.numbersReady && !m_lookChangeOpen) {
        m_lookChangeOpen = true;
        QMetaObject::invokeMethod(
            this, [this] { m_lookChangeOpen = false; }, Qt::QueuedConnection);
    }
    const std::shared_ptr<const PeriodView> view = m_insights.periodView(Period::month);
    // Without a month view the total is 0.
    const double total = view ? view->comparison.current.usd.total() : 0;
    m_firstLook = Welcome::firstLook({view != nullptr, m_state.numbersReady, total, m_state.logsConnected,
                                      m_library.scanning(), m_insights.building()});
    // Only a real change of case, inside the window and while visible, animates; anything else
    // just swaps the boxes.
    const bool changes = m_lookChangeOpen && m_firstLook != before && isVisible();
    if (changes) {
        // Settling first ends a change still running and deletes its old pictures before new ones
        // are taken.
        settleFirstLook();
        // Only the figures case has tiles to picture, and they must be grabbed here, before
        // placeTiles removes them.
        if (before == Welcome::FirstLook::figures) keepLeavingTiles();
    }
    m_figuresBox->setVisible(m_firstLook == Welcome::FirstLook::figures);
    m_readingBox->setVisible(m_firstLook == Welcome::FirstLook::reading);
    m_placeholderBox->setVisible(m_firstLook == Welcome::FirstLook::placeholder);
    m_readingPanel->setState(m_library.scanning(), m_library.progress());
    const Welcome::Placeholder placeholder = Welcome::placeholder(m_state.logsConnected);
    m_placeholderSymbol->setSymbol(placeholder.symbol);
    m_placeholderText->setText(placeholder.text);

    // Specs stay empty in every case but figures, so placeTiles clears the tiles when they are not
    // shown.
    std::vector<Welcome::TileSpec> specs;
    if (m_firstLook == Welcome::FirstLook::figures) {
        const Money money = m_insights.moneyForPeriod(Period::month);
        const FindingsSnapshot& findings = m_insights.findings();
        const auto found = findings ? findings->find(Period::month) : FindingsByPeriod::const_iterator{};
        const std::vector<Finding> none;
        // With no findings, or none for the month, an empty list stands in, so buildAdvice still
        // gets a vector.
        const std::vector<Finding>& monthFindings = findings && found != findings->end() ? found->second : none;
        const Advice advice = buildAdvice(monthFindings, Welcome::kAdviceItems, findingStyle(money));
        const PeriodSummary& current = view->comparison.current;
        specs = {Welcome::costTile(money, total, current.mainChats), Welcome::reReadingTile(current.usd.reRead, total),
                 Welcome::biggestWinTile(advice)};
    }
    // Runs in every case; placeTiles itself returns early when the specs are the same as last
    // time.
    placeTiles(specs);
    // Starts the move only after the new tiles exist, so bringInFirstLook can collect them.
    if (changes) bringInFirstLook();
}

// Each tile is pictured as drawn now and put at the same place in the section, raised over the new
// content, to fade out there.
void WelcomeView::keepLeavingTiles() {
    QWidget* section = m_figuresBox->parentWidget();
    for (LookTile* tile : m_tiles) {
        auto* leaving = new LeavingTile(tile->grab(), section);
        // The tile's origin is mapped into the section, the common parent of the figures box and
        // the pictures.
        leaving->setGeometry(QRect(tile->mapTo(section, QPoint(0, 0)), tile->size()));
        leaving->show();
        leaving->raise();
        m_leavingTiles.emplace_back(leaving);
    }
}

// Jumps straight to the end: entering widgets at full size and opacity, leaving pictures deleted
// and both entering lists emptied.
void WelcomeView::settleFirstLook() {
    m_lookChange.stop();
    showFirstLookAt(1);
    // The QPointer is null if a picture is already gone, and deleting null does nothing.
    for (const QPointer<QWidget>& leaving : m_leavingTiles) delete leaving.data();
    m_leavingTiles.clear();
    m_enteringTiles.clear();
    m_enteringFades.clear();
}

void WelcomeView::placeTiles(const std::vector<Welcome::TileSpec>& specs) {
    // Equal specs keep the tiles as they are, so refreshes that change nothing don't rebuild them.
    if (specs == m_tileSpecs) return;
    m_tileSpecs = specs;
    // The tiles sit in an inner row layout, so its items are taken out and their widgets removed
    // too; deleteLater defers each deletion until control returns to the event loop.
    while (QLayoutItem* item = m_figures->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                if (inner->widget()) inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    // Entering lists hold QPointers, so the deleted tiles simply become null there.
    m_tiles.clear();
    m_indicative = nullptr;
    // With no specs the figures box is left empty.
    if (specs.empty()) return;
    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(12);
    for (const Welcome::TileSpec& spec : specs) {
        auto* tile = new LookTile(spec.label, spec.colour, spec.value, spec.note, m_figuresBox);
        m_tiles.push_back(tile);
        tiles->addWidget(tile, 1);
    }
    // The last tile is the one built from Welcome::biggestWinTile.
    m_tiles.back()->setMinimumWidth(kLeastWinWidth);
    m_figures->addLayout(tiles);
    // The disclaimer is recreated with each set of tiles, under their row.
    m_indicative = TextLabels::plainLabel(
        QStringLiteral("Indicative only: a nudge towards better habits, not a bill or a promise."), Fonts::ui(12),
        Palette::textTertiary, m_figuresBox);
    m_figures->addWidget(m_indicative);
}

void WelcomeView::bringInFirstLook() {
    // Figure tiles come in through their own appear; the indicative line and the other boxes only
    // fade, at scale 1.
    switch (m_firstLook) {
        case Welcome::FirstLook::figures:
            for (LookTile* tile : m_tiles) m_enteringTiles.emplace_back(tile);
            m_enteringFades.emplace_back(m_indicative);
            break;
        case Welcome::FirstLook::reading:
            m_enteringFades.emplace_back(m_readingBox);
            break;
        case Welcome::FirstLook::placeholder:
            m_enteringFades.emplace_back(m_placeholderBox);
            break;
    }
    // Everything entering is set to its starting look before the animation's first frame, so
    // nothing flashes in at full opacity.
    showFirstLookAt(0);
    m_lookChange.start();
}

// Both entering lists and the leaving pictures move on the same progress, so old goes out as new
// comes in.
void WelcomeView::showFirstLookAt(qreal progress) {
    for (const QPointer<LookTile>& tile : m_enteringTiles)
        if (tile) tile->appear(progress);
    for (const QPointer<QWidget>& widget : m_enteringFades)
        if (widget) setScaleFade(*widget, appearing(progress, 1));
    // Going out is coming in backwards.
    for (const QPointer<QWidget>& leaving : m_leavingTiles)
        if (leaving) setScaleFade(*leaving, appearing(1 - progress, LookTile::kFromScale));
}

// The model is set first, then the preference is stored; that stored key triggers a refresh
// through the preferences connection.
void WelcomeView::choosePlan(Plan plan) {
    m_insights.setPlanWithoutRecording(plan);
    m_context.preferences().set(PreferenceKeys::moneyPlan, PreferenceValue::text(rawText(plan)));
}

void WelcomeView::comparePlans() {
    // A second check on the button's rule, so a call while it is disabled does nothing.
    if (!Welcome::comparePlansEnabled(m_state)) return;
    // Stores the model's current plan as the told plan before leaving.
    m_context.preferences().set(PreferenceKeys::moneyPlan, PreferenceValue::text(rawText(m_insights.plan())));
    dismiss();
    // Tied to the navigator: the sheet is gone by then.
    Navigator& navigator = m_navigator;
    m_context.clock().singleShot(std::chrono::milliseconds(kHandOverMs), &navigator,
                                 [&navigator] { navigator.setShowPlans(true); });
}

void WelcomeView::showAdvice() {
    // Does nothing until the numbers are ready; otherwise it goes to the findings screen and marks
    // Advice as seen.
    if (m_state.numbersReady) goTo(Screen::findings, true);
}

void WelcomeView::openNudges() {
    goTo(Screen::nudges, false);
}

void WelcomeView::openHelp() {
    // Opens the help page without closing the sheet.
    m_context.commands().openHelp(QStringLiteral("start"));
}

void WelcomeView::openSettings() {
    // Closes the sheet now and opens Settings after kHandOverMs, the same hand-over used for
    // Compare plans.
    dismiss();
    Navigator& navigator = m_navigator;
    m_context.clock().singleShot(std::chrono::milliseconds(kHandOverMs), &navigator,
                                 [&navigator] { navigator.setShowSettings(true); });
}

void WelcomeView::goToDashboard() {
    goTo(Screen::dashboard, false);
}

void WelcomeView::close() {
    dismiss();
}

void WelcomeView::goTo(Screen screen, bool markAdviceSeen) {
    // The preference is written before navigating, so the stored value is in place before the
    // screen changes.
    if (markAdviceSeen) m_context.preferences().set(PreferenceKeys::welcomeSawAdvice, PreferenceValue::boolean(true));
    m_navigator.setScreen(screen);
    dismiss();
}

void WelcomeView::dismiss() {
    m_navigator.setShowWelcome(false);
}

void WelcomeView::followSpinners() {
    // isVisibleTo(this) asks whether the spinner is shown within the view, and isVisible whether
    // the view itself is on screen; both must hold.
    const bool spinning = isVisible() && m_folderSpinner->isVisibleTo(this);
    // A running animation is left alone, since starting it again would jump the spinner back to 0
    // degrees.
    if (spinning && m_spin.state() != QAbstractAnimation::Running)
        m_spin.start();
    else if (!spinning)
        m_spin.stop();
}

void WelcomeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // Backdrop first, then the mint glow from the top-right corner fading to transparent at
    // kGlowRadius.
    Backdrop::paint(painter, area);
    QRadialGradient glow(area.topRight(), kGlowRadius);
    glow.setColorAt(0, Palette::faded(Palette::accentMint, 0.14));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(area, glow);
    // The bottom bar's material and its top edge.
    if (const QWidget* bar = findChild<QWidget*>(QStringLiteral("bottomBar"))) {
        // The bar paints nothing itself; its band is drawn here, with a 1-pixel lighter line along
        // its top.
        const QRect band = bar->geometry();
        painter.fillRect(band, Palette::white(0.04));
        painter.fillRect(QRect(band.left(), band.top(), band.width(), 1), Palette::white(0.06));
    }
}

void WelcomeView::keyPressEvent(QKeyEvent* event) {
    // Return or Enter with no modifier clicks the main button; with any modifier the key goes on
    // to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        m_main->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool WelcomeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll && event->type() == QEvent::Resize) {
        // The scroll area's width is what placeBenefits passes to Welcome::benefitsInOneRow.
        m_width = m_scroll->width();
        placeBenefits();
    }
    // The event is never consumed here, so the scroll area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts the spinner if the folder row is showing it.
    followSpinners();
}

void WelcomeView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followSpinners();
    // A change still moving when the sheet hides is finished at once, so it reopens in its final
    // state with no leftover pictures.
    if (m_lookChange.state() != QAbstractAnimation::Stopped) settleFirstLook();
}

}  // namespace plovik
