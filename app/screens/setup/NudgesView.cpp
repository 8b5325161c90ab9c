/*
 * Builds the Nudges screen: a page with a title hero, an error banner and three cards (the Claude
 * Code folder and install state, the thresholds editor, and project overrides), set in one or two
 * columns by page width. A NudgesModel owned by the view holds all state. Its state signals redraw
 * everything through showState, and its configChanged keeps amber below red, saves, refreshes the
 * insights' nudge state and repaints the controls through showConfig. Install, update and
 * uninstall ask the model to prepare a pending change, which pendingChanged turns into a PlanSheet
 * that lives until that change is confirmed, cancelled or replaced. Three small painted widgets
 * serve the cards: a toggle switch, a status-line preview box and a list of overrides with Remove
 * buttons.
 */
#include "app/screens/setup/NudgesView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/LocalPath.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/Nudges.h"
#include "app/screens/setup/PlanSheet.h"
#include "app/widgets/Badge.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/FlowLayout.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassChip.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/KCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/PathPill.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace plovik {

namespace {

constexpr int kPanelSpacing = 16;
constexpr int kRowSpacing = 12;
// Opacity of the thresholds block while the nudges are not installed; showState sets it back to 1
// once they are.
constexpr qreal kDisabledOpacity = 0.4;
// Fixed so that the segmented control starts at the same x whichever guard description, of
// whatever length, is shown beside it.
constexpr int kGuardBlockWidth = 230;

const QString kSubtitle = QStringLiteral(
    "A status line that flags big chats, a guard that stops a costly comeback once, and the /plovik command for "
    "Claude's comments. Installed once, they work in every project.");

// Creating the layout with owner as parent installs it as owner's layout, so each call gives that
// widget its single margin-free column.
QVBoxLayout* stack(QWidget* owner, int spacing = kPanelSpacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Made without a parent: the caller must hand it to a layout through addLayout, which then owns
// it.
QHBoxLayout* row(int spacing = kRowSpacing) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

// Default size 12; word wrap lets a long note grow in height instead of widening its card.
PlainLabel* note(const QString& text, const QColor& colour, QWidget* parent, int size = 12) {
    PlainLabel* label = TextLabels::plainLabel(text, Fonts::ui(size), colour, parent);
    label->setWordWrap(true);
    return label;
}

// A symbol before a wrapped text, both in one colour.
QWidget* symbolNote(const QString& symbol, const QString& text, const QColor& colour, const QFont& font,
                    PlainLabel** label, QWidget* parent) {
    // The created label is returned through label, which must not be null, so the caller can
    // change its text later, as with the other-status-line note. The icon is top-aligned so it
    // stays on the first line when the text wraps.
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new SymbolIcon(symbol, 15, colour, 18, holder), 0, Qt::AlignTop);
    *label = TextLabels::plainLabel(text, font, colour, holder);
    (*label)->setWordWrap(true);
    line->addWidget(*label, 1);
    return holder;
}

}  // namespace

// ---- NudgeSwitch -----------------------------------------------------------------------------------------------

namespace {
// Track of 30 by 18; the knob drawn inside it is 18 - 4 = 14 across.
constexpr QSizeF kTrack{30, 18};
constexpr int kSwitchGap = 8;
}  // namespace

// Checkable, so a click flips the state and emits toggled. The focus ring follows only the rounded
// track, and its rectangle is worked out exactly as in paintEvent, so the two must change
// together.
NudgeSwitch::NudgeSwitch(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setFont(Fonts::ui(13));
    setCursor(Qt::PointingHandCursor);
    FocusRing::follow(*this, [this] {
        const QRectF track(0, (height() - kTrack.height()) / 2, kTrack.width(), kTrack.height());
        return FocusRing::Shape{track, track.height() / 2};
    });
}

// Width is track, gap, text and 2 spare pixels: a label 100 wide gives 30 + 8 + 100 + 2 = 140.
// Height is the larger of the track's 18 and the font's line height.
QSize NudgeSwitch::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSizeF(kTrack.width() + kSwitchGap + metrics.horizontalAdvance(text()) + 2,
                  std::max(kTrack.height(), metrics.height()))
        .toSize();
}

// Knob inset by 2 at either end: off, it sits at x = 2; on, at track.right() - 2 - 14 = 14, so
// with right() at 30 it spans 14 to 28. The label starts at 30 + 8 = 38, and the green fill marks
// the on state.
void NudgeSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - kTrack.height()) / 2, kTrack.width(), kTrack.height());
    const qreal radius = track.height() / 2;
    painter.setPen(QPen(Palette::white(0.12), 1));
    painter.setBrush(isChecked() ? QColor(Palette::accentGreen) : Palette::white(0.12));
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    painter.setPen(Palette::textPrimary);
    painter.setFont(font());
    painter.drawText(QRectF(track.right() + kSwitchGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

// ---- StatusLineBox ---------------------------------------------------------------------------------------------

namespace {
constexpr int kBoxPadding = 16;
constexpr qreal kBoxRadius = 14;
}  // namespace

StatusLineBox::StatusLineBox(QWidget* parent) : QWidget(parent) {
    // Fixed vertical policy: the box is as tall as its header plus the preview lines in it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding);
    m_column->setSpacing(8);
    auto* header = row(6);
    // Three window-style dots in red, amber and green head the box; the preview lines are appended
    // below this header by setSamples.
    for (const QColor& colour : {Palette::accentRed, Palette::accentAmber, Palette::accentGreen}) {
        auto* dot = new QWidget(this);
        dot->setFixedSize(9, 9);
        // A plain QWidget paints its style-sheet background only with this attribute; a 4px radius
        // on a 9px square makes each dot round.
        dot->setAttribute(Qt::WA_StyledBackground);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(QColor(colour).name()));
        header->addWidget(dot, 0, Qt::AlignVCenter);
    }
    header->addSpacing(4);
    header->addWidget(TextLabels::plainLabel(QStringLiteral("Status line preview"),
                                             Fonts::ui(11, Fonts::Weight::semibold), Palette::textTertiary, this));
    header->addStretch(1);
    m_column->addLayout(header);
}

// Reuses the preview widgets already shown: surplus ones are deleted from the end, existing ones
// take the new sample in place, and missing ones are appended after them. Going from 3 lines to 2
// deletes the third and updates the first two. Afterwards m_lines matches samples in count and
// order, and the header stays first in the column.
void StatusLineBox::setSamples(const std::vector<StatusLineSample>& samples) {
    while (m_lines.size() > samples.size()) {
        delete m_lines.back();
        m_lines.pop_back();
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i < m_lines.size()) {
            m_lines[i]->setSample(samples[i]);
            continue;
        }
        m_lines.push_back(new StatusLinePreview(samples[i], this));
        m_column->addWidget(m_lines.back());
    }
}

// Dark backdrop at alpha qRound(255 * 0.45) = 115. The half-pixel inset puts the 1px border on
// whole pixels.
void StatusLineBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::white(0.06), 1));
    painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.45)));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius, kBoxRadius);
}

// ---- OverrideList ----------------------------------------------------------------------------------------------

namespace {
constexpr int kRowPadding = 14;
constexpr qreal kRowRadius = 12;
constexpr int kRemoveHeight = 28;
const QString kRemove = QStringLiteral("Remove");

// Used both to measure the Remove button in removeRect and to draw its text, so the hit area
// matches what is painted.
QFont removeFont() {
    return Fonts::ui(13, Fonts::Weight::bold);
}
}  // namespace

OverrideList::OverrideList(QWidget* parent) : QWidget(parent) {
    // Fixed vertical policy: the height comes only from sizeHint, that is from how many rows there
    // are.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The pressed index is dropped because it could now point at a different entry. updateGeometry is
// needed since the height depends on the row count.
void OverrideList::setOverrides(std::vector<ProjectOverride> overrides) {
    m_overrides = std::move(overrides);
    m_pressed = -1;
    updateGeometry();
    update();
}

// Rows plus the 12px gaps between them: 3 rows take 3 × kRowHeight + 24. An empty list is 0 high
// and takes no room.
QSize OverrideList::sizeHint() const {
    const int rows = static_cast<int>(m_overrides.size());
    return {360, rows == 0 ? 0 : rows * kRowHeight + (rows - 1) * kRowSpacing};
}

QSize OverrideList::minimumSizeHint() const {
    return {240, sizeHint().height()};
}

// Rows are stacked at a pitch of kRowHeight + kRowSpacing and each spans the full width.
QRect OverrideList::rowRect(int row) const {
    return {0, row * (kRowHeight + kRowSpacing), width(), kRowHeight};
}

// The button is as wide as the text rounded up plus 28 and as tall as kRemoveHeight, centred
// vertically; its right edge sits kRowPadding inside the row. With a width of 400 and text 50
// wide: 78 wide, x = 399 - 14 + 1 - 78 = 308, ending 14px before the edge.
QRect OverrideList::removeRect(int row) const {
    const QRect line = rowRect(row);
    const int width = qCeil(QFontMetricsF(removeFont()).horizontalAdvance(kRemove)) + 28;
    return {line.right() - kRowPadding + 1 - width, line.top() + (kRowHeight - kRemoveHeight) / 2, width,
            kRemoveHeight};
}

// Gives a row index only for a point on that row's Remove button, and -1 elsewhere, including the
// gaps. The y < 0 test is needed because integer division truncates toward zero: y = -5 would
// otherwise yield row 0.
int OverrideList::rowAt(QPoint point) const {
    const int row = point.y() / (kRowHeight + kRowSpacing);
    if (point.y() < 0 || row >= static_cast<int>(m_overrides.size())) return -1;
    return removeRect(row).contains(point) ? row : -1;
}

void OverrideList::mousePressEvent(QMouseEvent* event) {
    // Only the left button arms a Remove. The repaint shows the pressed look on that row's button.
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    update();
}

void OverrideList::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed row is cleared before emitting, so the repaint shows the button released.
    // removeClicked fires only when the release lands on the same button, so dragging off cancels
    // the removal.
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (pressed >= 0 && pressed == rowAt(event->position().toPoint())) emit removeClicked(pressed);
}

void OverrideList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont projectFont = Fonts::ui(13, Fonts::Weight::bold);
    const QFont fileFont = Fonts::ui(12);
    const QFont commandFont = Fonts::mono(12);
    // Only rows that meet the dirty rectangle are painted: the first comes from its top divided by
    // the pitch, and the loop stops at the first row starting below its bottom.
    const int first = std::max(0, event->rect().top() / (kRowHeight + kRowSpacing));
    for (int row = first; row < static_cast<int>(m_overrides.size()); ++row) {
        const QRect line = rowRect(row);
        if (line.top() > event->rect().bottom()) break;
        const ProjectOverride& entry = m_overrides[static_cast<size_t>(row)];
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::white(0.04));
        painter.drawRoundedRect(line, kRowRadius, kRowRadius);

        const QRect remove = removeRect(row);
        qreal x = line.left() + kRowPadding;
        // Text stops 12px before the Remove button.
        const qreal textRight = remove.left() - 12;
        // Project, settings file name and command are laid left to right. Each is elided to the
        // room left, which is kept at zero or more, and x then moves past it by its drawn width
        // plus 10, so a long project name squeezes the later parts.
        const auto drawPart = [&](const QString& text, const QFont& font, const QColor& colour) {
            const QFontMetricsF metrics(font);
            const qreal room = std::max<qreal>(0, textRight - x);
            const QString shown = metrics.elidedText(TextLabels::shown(text), Qt::ElideRight, room);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QRectF(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += metrics.horizontalAdvance(shown) + 10;
        };
        drawPart(QFile::decodeName(entry.project.c_str()), projectFont, Palette::textPrimary);
        drawPart(QFile::decodeName(entry.settingsFile.filename().string().c_str()), fileFont, Palette::textTertiary);
        // Line breaks in the command become spaces so it fits on the single line of the row.
        drawPart(QString::fromStdString(entry.command).replace(u'\n', u' '), commandFont, Palette::textSecondary);

        const GlassPillButton::Look look =
            GlassPillButton::look(GlassPillButton::Kind::danger, true, m_pressed == row ? 1 : 0);
        const qreal radius = remove.height() / 2.0;
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(look.fill);
        painter.drawRoundedRect(QRectF(remove).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.setPen(look.text);
        painter.setFont(removeFont());
        painter.drawText(remove, Qt::AlignCenter, kRemove);
    }
}

// ---- NudgesView ------------------------------------------------------------------------------------------------

NudgesView::NudgesView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_environment(environment),
      m_model(new NudgesModel(environment.context, this)),
      m_shownConfig(m_model->config()) {
    // m_shownConfig starts as the model's configuration: it is the "before" that keepAmberBelowRed
    // compares each change against.
    AppContext& context = environment.context;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new ScreenPage(this);
    outer->addWidget(m_page);

    // "Not set up" is only the starting badge; showState replaces it at the end of construction.
    m_hero = new ScreenHero(QStringLiteral("Nudges"), kSubtitle,
                            ScreenHero::BadgeText{QStringLiteral("Not set up"), Palette::textSecondary}, m_page);
    auto* again = new GlassIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Check again"), m_hero);
    m_hero->addTrailing(again);
    m_page->addWidget(m_hero);
    m_banner = new ErrorBanner(QString(), m_page);
    m_page->addWidget(m_banner);

    m_panels = new QWidget(m_page);
    auto* columns = new QHBoxLayout(m_panels);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(ScreenPage::kSpacing);
    auto* leftColumn = new QWidget(m_panels);
    m_left = stack(leftColumn, ScreenPage::kSpacing);
    m_rightColumn = new QWidget(m_panels);
    m_right = stack(m_rightColumn, ScreenPage::kSpacing);
    columns->addWidget(leftColumn, 1, Qt::AlignTop);
    columns->addWidget(m_rightColumn, 1, Qt::AlignTop);
    // The three cards are parented to m_panels but put in no column yet; layOut places them.
    m_claudeCard = new GlassCard(makeClaudePanel(context), std::nullopt, 22, m_panels);
    m_thresholdsCard = new GlassCard(makeThresholdsPanel(context), std::nullopt, 22, m_panels);
    m_overridesCard = new GlassCard(makeOverridesPanel(context), std::nullopt, 22, m_panels);
    m_page->addWidget(m_panels);
    m_page->column()->addStretch(1);
    // Before the page reports a width it is laid out as a narrow one.
    m_twoColumns = true;
    // m_twoColumns was set to true just before, so this call, with 1000 below kTwoColumnWidth,
    // differs from it and does not return early: all three cards go into the left column and the
    // right one is hidden.
    layOut(1000);

    connect(again, &QAbstractButton::clicked, m_model, &NudgesModel::refresh);
    // Fires on each width change, but layOut only acts when the width crosses kTwoColumnWidth.
    connect(m_page, &ScreenPage::widthChanged, this, &NudgesView::layOut);
    // Each of these state signals leads to a full redraw of the shown state rather than of the
    // part that changed.
    for (const auto signal : {&NudgesModel::claudeDirChanged, &NudgesModel::projectsRootChanged,
                              &NudgesModel::statusChanged, &NudgesModel::overridesChanged, &NudgesModel::errorChanged})
        connect(m_model, signal, this, &NudgesView::showState);
    // Configuration changes take their own path because they also have to be checked, saved and
    // passed on to the insights.
    connect(m_model, &NudgesModel::configChanged, this, &NudgesView::configChanged);
    // The chosen .claude folder is where the summary file goes: it is written there at once, with that folder's
    // readings and thresholds, instead of at the next rebuild. The window's insights outlive every screen.
    connect(m_model, &NudgesModel::claudeDirChanged, this, [insights = &environment.insights] {
        insights->reloadNudgeState([insights] { insights->writeSummary(); });
    });
    connect(m_model, &NudgesModel::pendingChanged, this, &NudgesView::pendingChanged);
    // The settings sheet has a model of its own and writes the whole configuration: once it closes, this screen
    // reads what it left, so that the next change here does not put older values back.
    connect(&environment.navigator, &Navigator::showSettingsChanged, m_model, [this](bool shown) {
        if (!shown) m_model->refresh();
    });
    // Fill every control from the model once, since no signal has fired yet.
    showState();
    showConfig();
}

NudgesView::~NudgesView() {
    // A plan sheet still on screen when the view goes is dismissed through the environment, when
    // it offers a way to do so.
    if (m_sheet && !m_sheet->isHidden() && m_environment.dismissSheet) m_environment.dismissSheet();
}

QWidget* NudgesView::makeClaudePanel(AppContext& context) {
    auto* panel = new QWidget;
    QVBoxLayout* column = stack(panel);
    column->addWidget(new PanelHeader(QStringLiteral("Claude Code"), QStringLiteral("terminal.fill"),
                                      QStringLiteral("thresholds"), context, panel));
    auto* folderRow = row();
    m_claudePath = new PathPill(std::nullopt, QStringLiteral("No folder chosen yet"), panel);
    m_claudeButton = new GlassPillButton(QString(), GlassPillButton::Kind::primary, panel);
    folderRow->addWidget(m_claudePath, 1);
    folderRow->addWidget(m_claudeButton);
    column->addLayout(folderRow);

    m_claudeDetails = new QWidget(panel);
    QVBoxLayout* details = stack(m_claudeDetails);
    // The chips wrap onto a second row in a narrow column rather than widen it.
    auto* chipRow = new FlowLayout(8);
    // showState later updates these chips by index, so it relies on Nudges::chips always returning
    // as many entries as are made here.
    for (const Nudges::Chip& chip : Nudges::chips(m_model->status())) {
        m_chips.push_back(new GlassChip(chip.text, chip.on, m_claudeDetails));
        chipRow->addWidget(m_chips.back());
    }
    details->addLayout(chipRow);
    // m_otherNote is filled in through the out parameter; its text stays empty until showState
    // sets it.
    m_otherNoteRow = symbolNote(QStringLiteral("info.circle"), QString(), Palette::accentAmber, Fonts::ui(13),
                                &m_otherNote, m_claudeDetails);
    details->addWidget(m_otherNoteRow);
    auto* actions = row();
    // All three action buttons are built; showState shows only those that Nudges::actions allows.
    m_update = new GlassPillButton(QStringLiteral("Update…"), GlassPillButton::Kind::primary, m_claudeDetails);
    m_uninstall = new GlassPillButton(QStringLiteral("Uninstall…"), GlassPillButton::Kind::secondary, m_claudeDetails);
    m_install = new GlassPillButton(QStringLiteral("Install…"), GlassPillButton::Kind::primary, m_claudeDetails);
    actions->addWidget(m_update);
    actions->addWidget(m_uninstall);
    actions->addWidget(m_install);
    actions->addWidget(note(QStringLiteral("You see every change first. Restart Claude Code chats afterwards."),
                            Palette::textTertiary, m_claudeDetails),
                       1);
    details->addLayout(actions);
    column->addWidget(m_claudeDetails);

    connect(m_claudeButton, &QAbstractButton::clicked, m_model, &NudgesModel::chooseClaudeFolder);
    const auto prepare = [this](NudgesModel::Pending::Action action) { m_model->prepare(action); };
    // Install and Update both prepare the install action. The model then holds it as pending, and
    // pendingChanged presents it as a sheet.
    connect(m_install, &QAbstractButton::clicked, this, [prepare] { prepare(NudgesModel::Pending::Action::install); });
    connect(m_update, &QAbstractButton::clicked, this, [prepare] { prepare(NudgesModel::Pending::Action::install); });
    connect(m_uninstall, &QAbstractButton::clicked, this,
            [prepare] { prepare(NudgesModel::Pending::Action::uninstall); });
    return panel;
}

QWidget* NudgesView::makeThresholdsPanel(AppContext& context) {
    auto* panel = new QWidget;
    QVBoxLayout* column = stack(panel);
    column->addWidget(new PanelHeader(QStringLiteral("Thresholds"), QStringLiteral("slider.horizontal.3"),
                                      QStringLiteral("thresholds"), context, panel));
    m_installFirst = note(QStringLiteral("Install the nudges to set thresholds. Changes apply on your next message, "
                                         "no restart needed."),
                          Palette::textTertiary, panel, 13);
    // Shown in place of the editors' meaning while the nudges are not installed; showState toggles
    // it.
    column->addWidget(m_installFirst);

    m_blocks = new QWidget(panel);
    QVBoxLayout* blocks = stack(m_blocks);
    const NudgeConfig& initial = m_model->config();
    const QString unit = QStringLiteral("K");
    m_amber = new KCard(QStringLiteral("Amber"), QStringLiteral("Finish this task, then hand off"), initial.amberK,
                        {50, 300}, Palette::accentAmber, unit, 10, m_blocks);
    m_red = new KCard(QStringLiteral("Red line"), QStringLiteral("Write a hand-off, then /clear"), initial.redK,
                      {60, 400}, Palette::accentRed, unit, 10, m_blocks);
    m_comeback = new KCard(QStringLiteral("Comeback"), QStringLiteral("Guard and warn above this size"),
                           initial.comebackK, {20, 400}, Palette::accentMint, unit, 10, m_blocks);
    auto* cards = row();
    for (KCard* card : {m_amber, m_red, m_comeback}) cards->addWidget(card, 1);
    blocks->addLayout(cards);

    auto* guardRow = row(14);
    auto* guardBlock = new QWidget(m_blocks);
    guardBlock->setFixedWidth(kGuardBlockWidth);
    QVBoxLayout* guardText = stack(guardBlock, 2);
    guardText->addWidget(TextLabels::plainLabel(
        QStringLiteral("Comeback guard"), Fonts::ui(13, Fonts::Weight::semibold), Palette::textPrimary, guardBlock));
    m_guardDescription = note(QString(), Palette::textTertiary, guardBlock);
    guardText->addWidget(m_guardDescription);
    guardRow->addWidget(guardBlock, 0, Qt::AlignVCenter);
    m_guard = new GlassSegmented(m_blocks);
    std::vector<GlassSegmented::Option> modes;
    // Each segment's value is the raw string of its mode, which the activated handler maps back
    // with guardModeFromRaw.
    for (const NudgeConfig::GuardMode mode : kGuardModeAllCases)
        modes.push_back({QString::fromUtf8(toRaw(mode)), Nudges::guardLabel(mode), QString()});
    m_guard->setOptions(std::move(modes));
    m_guard->setTextSize(13);
    guardRow->addWidget(m_guard, 0, Qt::AlignVCenter);
    guardRow->addWidget(
        new HelpButton(QStringLiteral("comebackGuard"), false, context.preferences(), context.commands(), m_blocks), 0,
        Qt::AlignVCenter);
    guardRow->addStretch(1);
    blocks->addLayout(guardRow);

    auto* switches = row(24);
    m_idle = new NudgeSwitch(QStringLiteral("Expired-chat warning"), m_blocks);
    m_colours = new NudgeSwitch(QStringLiteral("Colours"), m_blocks);
    switches->addWidget(m_idle);
    switches->addWidget(m_colours);
    switches->addStretch(1);
    blocks->addLayout(switches);

    m_preview = new StatusLineBox(m_blocks);
    blocks->addWidget(m_preview);
    column->addWidget(m_blocks);
    // showState casts this effect back to set the dimmed opacity, so m_blocks must keep an opacity
    // effect.
    m_blocks->setGraphicsEffect(new QGraphicsOpacityEffect(m_blocks));

    // Each control changes one field of a copy of the current configuration and hands the copy to
    // the model; configChanged then applies the amber and red rule and saves.
    connect(m_amber, &KCard::valueEdited, this,
            [this](int64_t value) { editConfig([value](NudgeConfig& config) { config.amberK = value; }); });
    connect(m_red, &KCard::valueEdited, this,
            [this](int64_t value) { editConfig([value](NudgeConfig& config) { config.redK = value; }); });
    connect(m_comeback, &KCard::valueEdited, this,
            [this](int64_t value) { editConfig([value](NudgeConfig& config) { config.comebackK = value; }); });
    connect(m_guard, &GlassSegmented::activated, this, [this](const QVariant& value) {
        const std::optional<NudgeConfig::GuardMode> mode = guardModeFromRaw(value.toString().toStdString());
        // A value that maps to no mode changes nothing.
        if (mode) editConfig([mode](NudgeConfig& config) { config.guardMode = *mode; });
    });
    // toggled also fires when the state is set in code, which is why showConfig blocks these
    // switches' signals.
    connect(m_idle, &QAbstractButton::toggled, this,
            [this](bool on) { editConfig([on](NudgeConfig& config) { config.idleWarn = on; }); });
    connect(m_colours, &QAbstractButton::toggled, this,
            [this](bool on) { editConfig([on](NudgeConfig& config) { config.colors = on; }); });
    return panel;
}

QWidget* NudgesView::makeOverridesPanel(AppContext& context) {
    auto* panel = new QWidget;
    QVBoxLayout* column = stack(panel);
    column->addWidget(new PanelHeader(QStringLiteral("Project overrides"),
                                      QStringLiteral("square.stack.3d.up.slash.fill"), QStringLiteral("overrides"),
                                      context, panel));
    column->addWidget(note(QStringLiteral("A status line set inside a project wins over Plovik's. Remove them so the "
                                          "nudges show everywhere."),
                           Palette::textSecondary, panel, 13));
    auto* folderRow = row();
    m_projectsPath = new PathPill(std::nullopt, QStringLiteral("No projects folder chosen"), panel);
    m_projectsButton = new GlassPillButton(QString(), GlassPillButton::Kind::secondary, panel);
    folderRow->addWidget(m_projectsPath, 1);
    folderRow->addWidget(m_projectsButton);
    column->addLayout(folderRow);

    PlainLabel* noneLabel = nullptr;
    m_noOverrides = symbolNote(QStringLiteral("checkmark.seal.fill"),
                               QStringLiteral("No overrides found: the nudges show in every project."),
                               Palette::accentGreen, Fonts::ui(13, Fonts::Weight::semibold), &noneLabel, panel);
    column->addWidget(m_noOverrides);
    m_overrideList = new OverrideList(panel);
    column->addWidget(m_overrideList);
    m_backupNote =
        note(QStringLiteral("A backup (…json.bak-plovik) is kept next to each file."), Palette::textTertiary, panel);
    column->addWidget(m_backupNote);

    connect(m_projectsButton, &QAbstractButton::clicked, m_model, &NudgesModel::chooseProjectsFolder);
    // The index is the row in the list shown; removeOverride checks it against the model's current
    // overrides before use.
    connect(m_overrideList, &OverrideList::removeClicked, this, &NudgesView::removeOverride);
    return panel;
}

void NudgesView::layOut(int pageWidth) {
    const bool two = Nudges::twoColumns(pageWidth);
    // Repeated width signals on the same side of the threshold leave the cards where they are.
    if (two == m_twoColumns) return;
    m_twoColumns = two;
    // Every card is taken out of both columns before being placed again; removing a widget a
    // layout does not hold does nothing.
    for (QWidget* card : {static_cast<QWidget*>(m_claudeCard), static_cast<QWidget*>(m_thresholdsCard),
                          static_cast<QWidget*>(m_overridesCard)}) {
        m_left->removeWidget(card);
        m_right->removeWidget(card);
    }
    // At 1300 or more: Claude and overrides on the left, thresholds on the right. Below it, all
    // three stacked in that order: Claude, thresholds, overrides.
    if (two) {
        m_left->addWidget(m_claudeCard);
        m_left->addWidget(m_overridesCard);
        m_right->addWidget(m_thresholdsCard);
    } else {
        m_left->addWidget(m_claudeCard);
        m_left->addWidget(m_thresholdsCard);
        m_left->addWidget(m_overridesCard);
    }
    m_rightColumn->setVisible(two);
}

void NudgesView::showState() {
    const NudgesModel& model = *m_model;
    const NudgeInstaller::Status& status = model.status();
    const bool hasFolder = model.claudeDir().has_value();
    const bool installed = status.installed();

    const Nudges::BadgeLook badge = Nudges::badge(hasFolder, status);
    m_hero->badge()->setText(badge.text);
    m_hero->badge()->setTint(badge.tint);
    m_banner->setText(model.errorText());
    // The banner shows only while the model reports an error.
    m_banner->setVisible(model.error().has_value());

    m_claudeCard->setTint(installed ? std::optional<QColor>(Palette::accentGreen) : std::nullopt);
    m_claudePath->setPath(model.claudeDir());
    m_claudeButton->setText(hasFolder ? QStringLiteral("Change…") : QStringLiteral("Choose .claude folder…"));
    m_claudeButton->setKind(hasFolder ? GlassPillButton::Kind::secondary : GlassPillButton::Kind::primary);
    // Chips, notes and actions stay hidden until a .claude folder is chosen.
    m_claudeDetails->setVisible(hasFolder);
    const std::vector<Nudges::Chip> chips = Nudges::chips(status);
    for (size_t i = 0; i < chips.size(); ++i) {
        m_chips[i]->setText(chips[i].text);
        m_chips[i]->setOn(chips[i].on);
    }
    const std::optional<QString> other = Nudges::otherStatusLineNote(status);
    m_otherNote->setText(other.value_or(QString()));
    m_otherNoteRow->setVisible(other.has_value());
    const Nudges::Actions actions = Nudges::actions(status);
    m_install->setVisible(actions.install);
    m_update->setVisible(actions.update);
    m_uninstall->setVisible(actions.uninstall);

    // Until the nudges are installed, the editors are disabled and dimmed to 0.4 behind the
    // install-first note.
    m_installFirst->setVisible(!installed);
    m_blocks->setEnabled(installed);
    static_cast<QGraphicsOpacityEffect*>(m_blocks->graphicsEffect())->setOpacity(installed ? 1 : kDisabledOpacity);

    const bool hasProjects = model.projectsRoot().has_value();
    m_projectsPath->setPath(model.projectsRoot());
    m_projectsButton->setText(hasProjects ? QStringLiteral("Change…") : QStringLiteral("Choose projects folder…"));
    // With no projects folder, the list is emptied and the list, the all-clear note and the backup
    // note are all hidden. With one, the list and backup note show when there are overrides, and
    // the all-clear note shows when there are none.
    m_noOverrides->setVisible(hasProjects && model.overrides().empty());
    m_overrideList->setOverrides(hasProjects ? model.overrides() : std::vector<ProjectOverride>{});
    m_overrideList->setVisible(hasProjects && !model.overrides().empty());
    m_backupNote->setVisible(hasProjects && !model.overrides().empty());
}

void NudgesView::showConfig() {
    const NudgeConfig& config = m_model->config();
    m_amber->setValue(config.amberK);
    m_red->setValue(config.redK);
    m_comeback->setValue(config.comebackK);
    m_guard->setSelection(QString::fromUtf8(toRaw(config.guardMode)));
    m_guardDescription->setText(Nudges::guardDescription(config.guardMode));
    {
        const QSignalBlocker quiet(m_idle);
        m_idle->setChecked(config.idleWarn);
    }
    {
        const QSignalBlocker quiet(m_colours);
        m_colours->setChecked(config.colors);
    }
    // The preview is rebuilt from the same configuration, so it always shows the values just set.
    m_preview->setSamples(statusLineSamples(config));
}

void NudgesView::editConfig(const std::function<void(NudgeConfig&)>& edit) {
    // Read, change, write: the edit applies to the model's current configuration, not to the
    // values the controls last showed.
    NudgeConfig config = m_model->config();
    edit(config);
    m_model->setConfig(config);
}

void NudgesView::configChanged() {
    // The flag makes the nested configChanged that setConfig(kept) may raise below return at once,
    // so the rule and the save run once per change.
    if (m_keeping) return;
    // The baseline moves to the result before it is stored. For example, amber 150 and red 200
    // shown, amber set to 200: red becomes 210, the model takes that, and the cards show 200 and
    // 210.
    const NudgeConfig kept = Nudges::keepAmberBelowRed(m_shownConfig, m_model->config());
    m_shownConfig = kept;
    if (kept != m_model->config()) {
        m_keeping = true;
        m_model->setConfig(kept);
        m_keeping = false;
    }
    // Every configChanged that gets this far ends in a save, whatever its source.
    m_model->saveConfig();
    // The dashboard's and trend's nudge state (thresholds, "Nudges installed") follows at once.
    m_environment.insights.reloadNudgeState();
    showConfig();
}

void NudgesView::pendingChanged() {
    const std::optional<NudgesModel::Pending>& pending = m_model->pending();
    // A tracked sheet whose change is gone or replaced by another id is forgotten, and dismissed
    // if still visible.
    if (m_sheet && (!pending || pending->id != m_sheetId)) {
        const bool up = !m_sheet->isHidden();
        m_sheet = nullptr;
        if (up && m_environment.dismissSheet) m_environment.dismissSheet();
    }
    // A new sheet is made only for a pending change that has no sheet yet, and only when the
    // environment can present one.
    if (!pending || m_sheet || !m_environment.presentSheet) return;
    const QPointer<NudgesModel> model = m_model;
    InsightsModel* insights = &m_environment.insights;  // the window's, which outlives every screen and sheet
    const QUuid id = pending->id;
    // The callbacks hold the model through a QPointer and check it, so they do nothing once the
    // model is gone.
    const auto cancel = [model] {
        if (model) model->setPending(std::nullopt);
    };
    // Confirms only if the pending change still has this sheet's id, so a sheet left over from an
    // earlier change cannot confirm a newer one.
    const auto confirm = [model, insights, id] {
        if (!model || !model->pending() || model->pending()->id != id) return;
        model->confirm(*model->pending());
        // The welcome sheet's step and the trend's "Nudges installed" follow at once, not at the next rebuild.
        insights->reloadNudgeState();
    };
    auto sheet = std::make_unique<PlanSheet>(*pending, cancel, confirm);
    m_sheet = sheet.get();
    m_sheetId = id;
    // However the sheet goes, its change is no longer waiting.
    connect(sheet.get(), &QObject::destroyed, this, [this, id] {
        if (m_sheetId == id) m_sheet = nullptr;
        if (m_model->pending() && m_model->pending()->id == id) m_model->setPending(std::nullopt);
    });
    // If the environment refuses the sheet, the change is dropped rather than left waiting with
    // nothing to show it.
    if (!m_environment.presentSheet(std::move(sheet), cancel)) {
        m_sheet = nullptr;
        m_model->setPending(std::nullopt);
    }
}

void NudgesView::removeOverride(int index) {
    const std::vector<ProjectOverride>& overrides = m_model->overrides();
    // An index outside the model's current list, for example from a list that changed since it was
    // painted, is ignored.
    if (index < 0 || index >= static_cast<int>(overrides.size())) return;
    const ProjectOverride entry = overrides[static_cast<size_t>(index)];
    std::optional<QString> failure;
    // Any std::exception from removing the status line becomes error text; the refresh below runs
    // either way, so the list shows what is left on disk.
    try {
        entry.removeStatusLine();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    m_model->refresh();
    // Set after the refresh, which clears older errors: the reason stays on screen and the row with it.
    if (failure) m_model->setError(std::move(failure));
}

}  // namespace plovik
