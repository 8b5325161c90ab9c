/*
 * Builds the detail panel for one finding inside a glass card: a header with icon, title, code and
 * saving, the detail text, a money note, a suggestion box, and, when the finding has them, a
 * copyable rule, the noisiest commands and a list of evidence rows. Command rows and the evidence
 * list paint their own text instead of holding labels. They size their columns from font metrics
 * and cache what they measure. Evidence rows that carry a chat open it through the callback given
 * to the panel. The show button toggles between the first kFirstRows rows and all of them, and
 * relist pushes that count into the list and the button's title.
 */
#include "app/screens/findings/FindingPanel.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/Dialogs.h"
#include "app/screens/findings/FindingLook.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "core/analysis/ChatSummary.h"

#include <QAbstractTextDocumentLayout>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace plovik {

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

PlainLabel* wrapped(const QString& text, const QFont& font, std::optional<QColor> colour, QWidget* parent) {
    PlainLabel* label = TextLabels::plainLabel(text, font, colour, parent);
    // Word wrap lets the label's height follow its width in a layout.
    label->setWordWrap(true);
    return label;
}

// Used by the suggestion box, the rounded backs and the command list: an antialiased fill of the
// widget's whole rect at the given corner radius.
void fillRounded(QWidget* widget, const QColor& fill, qreal radius) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(QRectF(widget->rect()), radius), fill);
}

// The show button: its title alone, no chrome.
class TextButton : public QAbstractButton {
public:
    explicit TextButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(Fonts::ui(12, Fonts::Weight::semibold));
        setCursor(Qt::PointingHandCursor);
        // The button is fixed in both directions, so the layout gives it exactly its sizeHint; the
        // focus ring traces its rect with a 4-pixel radius.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), 4}; });
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Two pixels of slack beyond the text's advance, and one font line tall.
        return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::accentBlue);
        // There is no background or pressed look: only the blue title, left-aligned and vertically
        // centred.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// A container on a filled rounded rectangle: the rule's dark box, the evidence rows' faint one.
class RoundedBack : public QWidget {
public:
    RoundedBack(const QColor& fill, qreal radius, QWidget* parent) : QWidget(parent), m_fill(fill), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override { fillRounded(this, m_fill, m_radius); }

private:
    QColor m_fill;
    qreal m_radius;
};

// A picture of a widget as it looked, drawn at a fading opacity over where it stood.
class Ghost : public QWidget {
public:
    Ghost(const QPixmap& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
        // Transparent to the mouse, so presses during the fade reach the real button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        // Drawn at the ghost's own origin; the ghost takes the old button's geometry, so the
        // picture lands where the button stood.
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

QFont commandNameFont() {
    return Fonts::mono(12, Fonts::Weight::semibold);
}

QFont commandTextFont() {
    return Fonts::ui(12);
}

QFont evidenceNameFont() {
    return Fonts::ui(12, Fonts::Weight::semibold);
}

QFont evidenceTextFont() {
    return Fonts::ui(12);
}

// The widest minimum width a finding's title claims before it has to wrap.
constexpr int kTitleLine = 420;
constexpr int kChevronSide = 12;
// The least space between an evidence row's detail and its chevron.
constexpr int kChevronGap = 8;
// What of an evidence row's detail stays at the list's least width.
constexpr int kDetailLeast = 60;
// The narrowest a command's fix column gets before the row stops shrinking.
constexpr int kFixMinimum = 60;

// `item` centred in a box one line of the given height tall (or its own height, when taller).
QWidget* onLine(QWidget* item, int lineHeight, QWidget* parent) {
    // The box is fixed to the taller of the title's line height and the item, with the item
    // centred inside. Placed with AlignTop in the header, a 14-pixel code label in a 24-pixel line
    // gets 5 pixels above it.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(item, 0, Qt::AlignVCenter);
    box->setFixedHeight(std::max(lineHeight, item->sizeHint().height()));
    return box;
}

}  // namespace

SuggestionBox::SuggestionBox(const QString& text, const QColor& tint, std::optional<int> lines, QWidget* parent)
    : QWidget(parent), m_tint(tint) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    auto* bulbColumn = new QVBoxLayout;
    // The bulb sits 2 pixels down, and the stretch under it keeps it at the top beside a text of
    // several lines.
    bulbColumn->setContentsMargins(0, 2, 0, 0);
    bulbColumn->addWidget(new SymbolIcon(QStringLiteral("lightbulb.fill"), 12, tint, 14, this));
    bulbColumn->addStretch(1);
    row->addLayout(bulbColumn);
    QWidget* shown = nullptr;
    // Given a line count, the text is clamped to that many lines; without one it wraps in full.
    if (lines) {
        shown = new ClampedLabel(text, *lines, this);
        shown->setFont(Fonts::ui(13, Fonts::Weight::medium));
    } else {
        shown = wrapped(text, Fonts::ui(13, Fonts::Weight::medium), std::nullopt, this);
    }
    row->addWidget(shown, 1, Qt::AlignTop);
}

void SuggestionBox::paintEvent(QPaintEvent*) {
    // The tint, faded, fills the rounded back with a radius of 10.
    fillRounded(this, Palette::faded(m_tint, 0.1), 10);
}

RuleBox::RuleBox(const QString& rule, Clock& clock, Clipboard& clipboard, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_clipboard(clipboard), m_text(rule) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->addWidget(
        wrapped(QStringLiteral("Rule for CLAUDE.md"), Fonts::ui(12, Fonts::Weight::bold), Palette::textSecondary, this),
        0, Qt::AlignVCenter);
    header->addStretch(1);
    // The pill starts blank; showLabel at the end of the constructor gives it its first title and
    // symbol.
    m_copy = new GlassPillButton(QString(), GlassPillButton::Kind::secondary, this);
    TextLabels::setToolTip(*m_copy, QStringLiteral("Copies the rule. Paste it into the project's CLAUDE.md, or "
                                                   "~/.claude/CLAUDE.md for every project. Plovik never edits "
                                                   "CLAUDE.md itself."));
    connect(m_copy, &QAbstractButton::clicked, this, &RuleBox::copy);
    header->addWidget(m_copy, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    m_rule = new PlainLabel(rule, this);
    m_rule->setFont(Fonts::mono(12));
    TextLabels::setTextColour(*m_rule, Palette::textPrimary);
    m_rule->setWordWrap(true);
    // The rule can be selected by mouse or keyboard, to copy only part of it.
    m_rule->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_rule->setContentsMargins(10, 10, 10, 10);
    auto* ruleBack = new RoundedBack(Palette::faded(QColor(Qt::black), 0.18), 8, this);
    auto* ruleLayout = new QVBoxLayout(ruleBack);
    ruleLayout->setContentsMargins(0, 0, 0, 0);
    ruleLayout->addWidget(m_rule);
    stack->addWidget(ruleBack);
    showLabel();
}

void RuleBox::copy() {
    // The copied rule ends in a newline. Each press schedules its own revert, and the first of
    // those timers to fire turns the label back.
    m_clipboard.putText(m_text + u'\n');
    setCopied(true);
    m_clock.singleShot(std::chrono::milliseconds(kCopiedMs), this, [this] { setCopied(false); });
}

void RuleBox::setCopied(bool copied) {
    // A press while "Copied" shows leaves the label, and any fade into it, as they are.
    if (copied == m_copied) return;
    // The label changes at once, so what it says never waits on the fade. Only a change seen on screen fades.
    const bool fade = m_copy->isVisible();
    // Ending a running fade first removes the old ghost and opacity effect, so the grab below
    // pictures the button at full opacity.
    endFade();
    const QPixmap before = fade ? m_copy->grab() : QPixmap();
    // The geometry is taken before showLabel, whose updateGeometry may later resize the button for
    // its new text.
    const QRect where = m_copy->geometry();
    m_copied = copied;
    showLabel();
    if (fade) crossFade(before, where);
}

void RuleBox::showLabel() {
    m_copy->setText(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy rule"));
    m_copy->setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.clipboard"));
    m_copy->updateGeometry();
}

void RuleBox::crossFade(const QPixmap& before, const QRect& where) {
    // The ghost holds the old label's picture at the old geometry, raised above the button it
    // covers.
    auto* ghost = new Ghost(before, this);
    ghost->setGeometry(where);
    ghost->raise();
    ghost->show();
    m_ghost = ghost;
    // The effect starts at zero, so the new label appears only as the fade runs; once installed,
    // the button owns it.
    auto* effect = new QGraphicsOpacityEffect(m_copy);
    effect->setOpacity(0);
    m_copy->setGraphicsEffect(effect);

    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(kLabelFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    // t runs from 0 to 1 over kLabelFadeMs, eased in and out. The new label's opacity is t and the
    // ghost's is 1 − t, so at t = 0.5 both are half drawn.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [ghost, effect](const QVariant& value) {
        const qreal t = value.toReal();
        effect->setOpacity(t);
        ghost->setOpacity(1 - t);
    });
    connect(m_fade, &QVariantAnimation::finished, this, &RuleBox::endFade);
    m_fade->start();
}

void RuleBox::endFade() {
    if (m_fade) {
        // The animation is disconnected first, so no further value change reaches the ghost and
        // effect that are about to go. deleteLater is used because endFade can run from this
        // animation's own finished signal.
        m_fade->disconnect(this);
        m_fade->stop();
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    // m_ghost is read through data(), so a ghost already gone deletes nothing.
    delete m_ghost.data();
    // Setting no effect makes Qt delete the installed one, and the button draws at full opacity
    // again.
    if (m_copy->graphicsEffect()) m_copy->setGraphicsEffect(nullptr);
}

CommandRow::CommandRow(const CommandUse& command, QWidget* parent)
    : QWidget(parent), m_name(LogText::line(command.name)), m_figures(CommandList::figures(command)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The fix is a rich-text document with no margin, so its first line starts exactly at fixTop.
    m_fix.setDocumentMargin(0);
    m_fix.setDefaultFont(commandTextFont());
    m_fix.setHtml(CommandList::fixText(command.fix));
    // Drawn rather than held in labels: screen readers get the three columns from here.
    setAccessibleName(m_name + QStringLiteral(", ") + m_figures + QStringLiteral(", ") + m_fix.toPlainText());
}

std::array<int, 3> CommandRow::columnLefts() {
    // The name starts at 0, the figures after the name column and one gap, and the fix after both
    // columns and two gaps.
    return {0, kNameColumn + kSpacing, kNameColumn + kFiguresColumn + 2 * kSpacing};
}

CommandRow::Lines CommandRow::linesAt(int width) const {
    // m_fix is shared by every measure, so its width is set again on each call. The fix never gets
    // narrower than kFixMinimum, even when that runs past the row.
    m_fix.setTextWidth(std::max(kFixMinimum, width - columnLefts()[2]));
    const qreal fixHeight = m_fix.size().height();
    // The fix's first line: as tall as the tallest text on it, a code span's included.
    qreal fixAscent = QFontMetricsF(commandTextFont()).ascent();
    const QTextLayout* layout = m_fix.firstBlock().layout();
    if (layout && layout->lineCount() > 0)
        fixAscent = layout->position().y() + layout->lineAt(0).y() + layout->lineAt(0).ascent();
    const QFontMetricsF name(commandNameFont());
    const QFontMetricsF text(commandTextFont());
    // One baseline is shared by the tallest ascent among the name, the figures and the fix's first
    // line. With ascents of 13, 12 and 12, the baseline is 13 and the fix's top is 1, so its first
    // line sits on the same baseline.
    const qreal baseline = std::max({name.ascent(), text.ascent(), fixAscent});
    // The bottom is whichever runs lowest: a descent under the shared baseline, or the fix's whole
    // height from fixTop. It is rounded up to whole pixels.
    const qreal bottom =
        std::max({baseline + name.descent(), baseline + text.descent(), baseline - fixAscent + fixHeight});
    return {baseline, baseline - fixAscent, static_cast<int>(std::ceil(bottom))};
}

int CommandRow::heightForWidth(int width) const {
    return linesAt(width).height;
}

QSize CommandRow::sizeHint() const {
    // A text width of -1 lays the document out unwrapped, so idealWidth gives the fix's width on
    // one line.
    m_fix.setTextWidth(-1);
    const int width = columnLefts()[2] + std::max(kFixMinimum, static_cast<int>(std::ceil(m_fix.idealWidth())));
    return {width, heightForWidth(width)};
}

QSize CommandRow::minimumSizeHint() const {
    // The height follows the width through heightForWidth; the smallest is the one at the widest.
    return {columnLefts()[2] + kFixMinimum, sizeHint().height()};
}

std::array<qreal, 3> CommandRow::baselines() const {
    const Lines lines = linesAt(width());
    // All three columns share one baseline.
    return {lines.baseline, lines.baseline, lines.baseline};
}

void CommandRow::paintEvent(QPaintEvent*) {
    // linesAt sets the document back to the current width, since a size query may have left it at
    // another.
    const Lines lines = linesAt(width());
    const std::array<int, 3> left = columnLefts();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QFont nameFont = commandNameFont();
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // The name and the figures are cut at their fixed column widths with an ellipsis; only the fix
    // wraps.
    painter.drawText(QPointF(left[0], lines.baseline),
                     QFontMetricsF(nameFont).elidedText(m_name, Qt::ElideRight, kNameColumn));

    const QFont textFont = commandTextFont();
    painter.setFont(textFont);
    painter.setPen(Palette::textTertiary);
    painter.drawText(QPointF(left[1], lines.baseline),
                     QFontMetricsF(textFont).elidedText(m_figures, Qt::ElideRight, kFiguresColumn));

    // The painter moves to the fix's top-left so the document draws in its own coordinates, with
    // the secondary colour as its text colour.
    painter.translate(left[2], lines.fixTop);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, Palette::textSecondary);
    m_fix.documentLayout()->draw(&painter, context);
}

CommandList::CommandList(const std::vector<CommandUse>& commands, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);
    stack->addWidget(
        wrapped(QStringLiteral("Noisiest commands"), Fonts::ui(12, Fonts::Weight::bold), Palette::textSecondary, this));
    // One CommandRow per command, in the given order, under the section title.
    for (const CommandUse& command : commands) {
        auto* row = new CommandRow(command, this);
        stack->addWidget(row);
        m_rows.push_back(row);
    }
}

QString CommandList::figures(const CommandUse& command) {
    // Characters over four give the rough token count: 10,000 characters over 3 runs read as the
    // approximation sign, formatTokens(2500), "out", and "3 runs".
    QString text = QStringLiteral("\u2248 ") + formatTokens(command.chars / 4) + QStringLiteral(" out \u00b7 ") +
                   QString::number(command.runs) + u' ' + countNoun(command.runs, u"run", u"runs");
    // The trimmed count is added only when at least one run was trimmed.
    if (command.trimmed >= 1)
        text += QStringLiteral(" \u00b7 ") + QString::number(command.trimmed) + QStringLiteral(" already trimmed");
    return text;
}

QString CommandList::fixText(const std::string& fix) {
    QString text = fromStd(fix);
    if (!text.isEmpty()) {
        // A letter outside the basic plane is two code units; upper-case it whole.
        const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        // For example, "run it" becomes "Run it"; the rest stays as written before the inline
        // markdown is turned into rich text.
        text = text.left(first).toUpper() + text.mid(first);
    }
    return InlineMarkdown::toRichText(text);
}

void CommandList::paintEvent(QPaintEvent*) {
    fillRounded(this, Palette::white(0.03), 12);
}

EvidenceList::EvidenceList(std::vector<Evidence> evidence, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent), m_rows(std::move(evidence)), m_open(std::move(open)), m_texts(m_rows.size()) {
    setFont(evidenceTextFont());
    // Mouse tracking brings move events without a pressed button, so the hover follows the
    // pointer.
    setMouseTracking(true);
    // As wide as the panel makes it; as tall as its listed rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void EvidenceList::setListed(int rows) {
    // Counts outside 0 to count() are clamped. The first call always measures, even for an
    // unchanged count, because m_rooms is still empty then.
    rows = std::clamp(rows, 0, count());
    if (rows == m_listed && !m_rooms.empty()) return;
    m_listed = rows;
    measureDetailRoom();
    // A hovered or pressed row that is no longer listed is let go, so no hidden row stays lit or
    // opens on release.
    if (m_hovered >= m_listed) hover(-1);
    if (m_pressed >= m_listed) m_pressed = -1;
    updateGeometry();
    update();
}

void EvidenceList::measureDetailRoom() {
    // Each listed count is measured once and remembered, so toggling between two counts measures
    // each only the first time.
    for (const auto& [rows, room] : m_rooms) {
        if (rows == m_listed) {
            m_detailRoom = room;
            return;
        }
    }
    // Only the listed rows count, so five rows cost five measures; the widest can stop early at the cap.
    const QFontMetricsF metrics(evidenceTextFont());
    qreal widest = 0;
    for (int row = 0; row < m_listed && widest < kDetailRoomCap; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(LogText::line(m_rows[size_t(row)].detail)));
    // The detail's room is its widest listed text, rounded up and capped at kDetailRoomCap.
    m_detailRoom = std::min(kDetailRoomCap, static_cast<int>(std::ceil(widest)));
    m_rooms.emplace_back(m_listed, m_detailRoom);
}

std::optional<QString> EvidenceList::chat(int row) const {
    // Rows out of range, and rows without a chat, open nothing.
    if (row < 0 || row >= count() || !m_rows[size_t(row)].chat) return std::nullopt;
    return fromStd(*m_rows[size_t(row)].chat);
}

void EvidenceList::activate(int row) {
    // Runs only for a row with a chat, and only when an open callback was given.
    if (const std::optional<QString> opened = chat(row); opened && m_open) m_open(*opened);
}

int EvidenceList::rowHeight() const {
    const QFontMetrics name(evidenceNameFont());
    const QFontMetrics text(evidenceTextFont());
    // Every row has the same height: padding above and below the tallest of the two fonts' lines
    // and the chevron.
    return 2 * kPaddingY + std::max({name.height(), text.height(), kChevronSide});
}

int EvidenceList::rowAt(QPoint point) const {
    // Points left of, right of or above the list fall outside any row, as do points below the
    // listed rows.
    if (point.x() < 0 || point.x() >= width() || point.y() < 0) return -1;
    const int row = point.y() / rowHeight();
    return row < m_listed ? row : -1;
}

QRect EvidenceList::rowRect(int row) const {
    const int height = rowHeight();
    return {0, row * height, width(), height};
}

EvidenceList::Columns EvidenceList::columnsAt(int width) const {
    // Project, time, the gaps, the least space before the chevron, and the chevron: what the texts can't have.
    const int fixed = kProjectColumn + kTimeColumn + 5 * kSpacing + kChevronGap + kChevronSide;
    // flexible is the width left for the name and the detail once the padding and the fixed
    // columns are taken, never below zero.
    const int flexible = std::max(0, width - 2 * kPaddingX - fixed);
    // The detail keeps its room before the name gives up any of its own; below the name's least width both narrow.
    const int detail = std::clamp(flexible - kNameMinimum, std::min(flexible / 4, m_detailRoom), m_detailRoom);
    // The name takes what remains, up to kNameMaximum.
    const int name = std::clamp(flexible - detail, 0, kNameMaximum);
    return {name, detail};
}

QRect EvidenceList::columnRect(int row, Column column) const {
    const QRect line = rowRect(row).adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const Columns columns = columnsAt(width());
    // Columns run name, project, time and detail from the left, each followed by kSpacing. The
    // chevron is pinned to the line's right end and centred vertically.
    const int project = line.left() + columns.name + kSpacing;
    const int time = project + kProjectColumn + kSpacing;
    const int detail = time + kTimeColumn + kSpacing;
    switch (column) {
        case Column::name:
            return {line.left(), line.top(), columns.name, line.height()};
        case Column::project:
            return {project, line.top(), kProjectColumn, line.height()};
        case Column::time:
            return {time, line.top(), kTimeColumn, line.height()};
        case Column::detail:
            return {detail, line.top(), columns.detail, line.height()};
        case Column::chevron:
            return {line.right() + 1 - kChevronSide, line.center().y() - kChevronSide / 2, kChevronSide, kChevronSide};
    }
    return {};
}

const EvidenceList::Texts& EvidenceList::texts(int row) const {
    // The cache is mutable through a const call; a row's four texts are made together on the first
    // call and reused after.
    std::optional<Texts>& made = m_texts[size_t(row)];
    if (!made) {
        const Evidence& evidence = m_rows[size_t(row)];
        made = Texts{LogText::line(evidence.name), LogText::line(ProjectName::displayName(evidence.project)),
                     evidence.t ? formatDateTime(evidence.t->micros) : QString(), LogText::line(evidence.detail)};
    }
    return *made;
}

int EvidenceList::formattedRows() const {
    // Counts the rows whose texts have been made, which shows how many rows have been formatted so
    // far.
    return static_cast<int>(std::count_if(m_texts.begin(), m_texts.end(), [](const auto& made) { return made; }));
}

QString EvidenceList::text(int row, Column column) const {
    // Rows out of range give empty text, which shownText then passes on unchanged.
    if (row < 0 || row >= count()) return {};
    const Texts& text = texts(row);
    switch (column) {
        case Column::name:
            return text.name;
        case Column::project:
            return text.project;
        case Column::time:
            return text.time;
        case Column::detail:
            return text.detail;
        case Column::chevron:
            return {};
    }
    return {};
}

QString EvidenceList::shownText(int row, Column column) const {
    const QString whole = text(row, column);
    if (whole.isEmpty()) return {};
    const QFont font = column == Column::name ? evidenceNameFont() : evidenceTextFont();
    const int room = columnRect(row, column).width();
    // A detail's amount of money is what the row is about: the words around it give way, never the amount.
    if (column == Column::detail) return TextLabels::elidedKeepingAmount(whole, QFontMetricsF(font), room);
    // Every other column is cut at its right end to fit its room.
    return QFontMetricsF(font).elidedText(whole, Qt::ElideRight, room);
}

QSize EvidenceList::sizeHint() const {
    const int fixed = kProjectColumn + kTimeColumn + 5 * kSpacing + kChevronGap + kChevronSide;
    // The preferred width fits the name at its least and the detail at its full room. The height
    // is just the listed rows, so the list grows when expanded and shrinks when collapsed.
    return {2 * kPaddingX + fixed + kNameMinimum + m_detailRoom, m_listed * rowHeight()};
}

QSize EvidenceList::minimumSizeHint() const {
    // The name at its least and a little of the detail; narrower, both are cut further and nothing overlaps.
    const int fixed = kProjectColumn + kTimeColumn + 5 * kSpacing + kChevronGap + kChevronSide;
    return {2 * kPaddingX + fixed + kNameMinimum + std::min(m_detailRoom, kDetailLeast), m_listed * rowHeight()};
}

void EvidenceList::paintEvent(QPaintEvent* event) {
    // With no rows listed there is nothing to paint, and m_listed - 1 below would be negative.
    if (m_listed == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int height = rowHeight();
    // Only rows crossing the dirty rectangle are drawn, clamped to the listed rows. With 30-pixel
    // rows, a rectangle from y 40 to 95 paints rows 1 to 3.
    const int first = std::clamp(event->rect().top() / height, 0, m_listed - 1);
    const int last = std::clamp(event->rect().bottom() / height, 0, m_listed - 1);
    const QFont nameFont = evidenceNameFont();
    const QFont textFont = evidenceTextFont();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    for (int row = first; row <= last; ++row) {
        const bool opens = m_rows[size_t(row)].chat.has_value();
        // The hover highlight is drawn only for a row that opens, matching the pointer's hand.
        if (opens && row == m_hovered) painter.fillRect(rowRect(row), Palette::white(0.05));
        painter.setFont(nameFont);
        // A row that opens nothing has its name dimmed, as a disabled button's.
        painter.setPen(opens ? palette().color(QPalette::WindowText) : Palette::textTertiary);
        painter.drawText(columnRect(row, Column::name), flags, shownText(row, Column::name));
        painter.setFont(textFont);
        painter.setPen(Palette::textTertiary);
        painter.drawText(columnRect(row, Column::project), flags, shownText(row, Column::project));
        painter.drawText(columnRect(row, Column::time), flags, shownText(row, Column::time));
        painter.setPen(Palette::textSecondary);
        painter.drawText(columnRect(row, Column::detail), flags, shownText(row, Column::detail));
        // The chevron appears only on rows with a chat.
        if (opens)
            Symbols::draw(painter, QRectF(columnRect(row, Column::chevron)), QStringLiteral("chevron.right"), 10,
                          Palette::textTertiary);
    }
}

void EvidenceList::hover(int row) {
    if (row == m_hovered) return;
    // Both the old and the new row are repainted, since one loses the highlight and the other
    // gains it.
    if (m_hovered >= 0) update(rowRect(m_hovered));
    m_hovered = row;
    if (m_hovered >= 0) update(rowRect(m_hovered));
    // The pointing hand shows only over a row that opens a chat; hover(-1) always clears it.
    if (chat(row))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void EvidenceList::enterEvent(QEnterEvent* event) {
    // Hover is set on entry too, since the pointer can enter straight onto a row.
    hover(rowAt(event->position().toPoint()));
    QWidget::enterEvent(event);
}

void EvidenceList::leaveEvent(QEvent* event) {
    hover(-1);
    QWidget::leaveEvent(event);
}

void EvidenceList::mouseMoveEvent(QMouseEvent* event) {
    hover(rowAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void EvidenceList::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // Only a left press on a row that opens is taken; anything else goes to QWidget.
    if (event->button() != Qt::LeftButton || !chat(row)) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = row;
    // Accepting the press makes the matching release come back to this list.
    event->accept();
}

void EvidenceList::mouseReleaseEvent(QMouseEvent* event) {
    // The press is cleared whatever the release turns out to be.
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A press opens the row it started on, when it also ends there, as a button's click does.
    if (rowAt(event->position().toPoint()) == pressed) activate(pressed);
}

FindingPanel::FindingPanel(AppContext& context, const Finding& finding, const Money& money,
                           std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent) {
    // The tint colours the symbol and, faded, the card's edge colour.
    const QColor tint = FindingLook::tint(finding);
    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The title's minimum width is its one-line width plus a pixel, capped at kTitleLine: a
    // 300-pixel title claims 301, while a 600-pixel one claims 420 and wraps.
    PlainLabel* title = wrapped(fromStd(finding.title), Fonts::ui(18, Fonts::Weight::bold), std::nullopt, inner);
    // A wrapping label guesses a narrow width; a usual title keeps its one line, a long one wraps.
    title->setMinimumWidth(std::min(QFontMetrics(title->font()).horizontalAdvance(title->text()) + 1, kTitleLine));
    // Icon, code and saving sit on the title's first line, however many lines it wraps to.
    const int firstLine = QFontMetrics(title->font()).height();
    header->addWidget(onLine(new SymbolIcon(FindingLook::symbolName(finding), 14, tint, 18, inner), firstLine, inner),
                      0, Qt::AlignTop);
    header->addWidget(title, 0, Qt::AlignTop);
    auto* code = new PlainLabel(FindingLook::code(finding.kind), inner);
    code->setFont(Fonts::mono(11, Fonts::Weight::bold));
    TextLabels::setTextColour(*code, Palette::textTertiary);
    header->addWidget(onLine(code, firstLine, inner), 0, Qt::AlignTop);
    header->addStretch(1);
    // The saving appears only when savingText gives one; for good news and trends m_saving stays
    // null.
    if (const std::optional<QString> saving = FindingLook::savingText(finding, money)) {
        m_saving = new PlainLabel(*saving, inner);
        m_saving->setFont(Fonts::ui(15, Fonts::Weight::heavy));
        TextLabels::setTextColour(*m_saving, FindingLook::savingColour(finding));
        header->addWidget(onLine(m_saving, firstLine, inner), 0, Qt::AlignTop);
    }
    stack->addLayout(header);

    stack->addWidget(wrapped(fromStd(finding.detail), Fonts::ui(13), Palette::textSecondary, inner));
    // Every finding writes dollars into its texts; when none can be shown, the panel says why once.
    if (const std::optional<QString> why = money.noRateText()) {
        // m_moneyNote is made only when Money gives a reason; otherwise it stays null.
        m_moneyNote = wrapped(*why, Fonts::ui(12), Palette::textTertiary, inner);
        stack->addWidget(m_moneyNote);
    }
    // A good finding's suggestion box is green; a problem's is mint.
    const QColor boxTint = finding.tone == Finding::Tone::good ? Palette::accentGreen : Palette::accentMint;
    // Without a line cap, the panel shows the whole suggestion.
    stack->addWidget(new SuggestionBox(fromStd(finding.suggestion), boxTint, std::nullopt, inner));
    if (finding.rule) {
        // The rule box is made only for a finding that has a rule, using the app's clock and
        // clipboard.
        m_ruleBox = new RuleBox(fromStd(*finding.rule), context.clock(), context.clipboard(), inner);
        stack->addWidget(m_ruleBox);
    }
    if (!finding.commands.empty()) {
        m_commands = new CommandList(finding.commands, inner);
        stack->addWidget(m_commands);
    }
    if (!finding.evidence.empty()) {
        auto* rows = new RoundedBack(Palette::white(0.03), 12, inner);
        auto* rowLayout = new QVBoxLayout(rows);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        // The evidence list takes the panel's open callback; the rounded back behind it takes the
        // list's fixed height.
        m_evidence = new EvidenceList(finding.evidence, std::move(open), rows);
        rowLayout->addWidget(m_evidence);
        stack->addWidget(rows);
        // The show button exists only when there are more rows than kFirstRows; relist sets its
        // title.
        if (showButtonTitle(m_evidence->count(), false)) {
            m_showButton = new TextButton(inner);
            // Each click flips between the first rows and all rows.
            connect(m_showButton, &QAbstractButton::clicked, this, [this] { setShowAll(!m_showAll); });
            stack->addWidget(m_showButton, 0, Qt::AlignLeft);
        }
    }
    stack->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new GlassCard(inner, Palette::faded(tint, 0.6), 22, this);
    outer->addWidget(m_card);
    // relist runs once every widget exists, setting the list's first row count and the button's
    // first title.
    relist();
}

void FindingPanel::setShowAll(bool showAll) {
    m_showAll = showAll;
    relist();
}

int FindingPanel::listedRows() const {
    // A finding without evidence lists no rows.
    return m_evidence ? listed(m_evidence->count(), m_showAll) : 0;
}

int FindingPanel::listed(int count, bool showAll) {
    // With kFirstRows 5, say, 12 rows list 5 collapsed and 12 expanded, and 3 rows list 3 either
    // way.
    return showAll ? count : std::min(count, kFirstRows);
}

std::optional<QString> FindingPanel::showButtonTitle(int count, bool showAll) {
    if (count <= kFirstRows) return std::nullopt;
    // No title for lists that fit; otherwise "Show all 12" while collapsed and "Show fewer" while
    // expanded.
    return showAll ? QStringLiteral("Show fewer") : QStringLiteral("Show all ") + QString::number(count);
}

void FindingPanel::relist() {
    if (m_evidence) m_evidence->setListed(listedRows());
    if (m_showButton) {
        // The title is always present here, because the button is made only when the count exceeds
        // kFirstRows, the same test showButtonTitle uses.
        m_showButton->setText(*showButtonTitle(m_evidence->count(), m_showAll));
        m_showButton->updateGeometry();
    }
}

}  // namespace plovik
