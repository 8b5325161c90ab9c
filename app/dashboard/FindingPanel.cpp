/*
 * Builds the detail panel for one finding inside a tinted GlassCard: a header of icon, title, kind
 * code and optional saving, the detail text, a suggestion box, and optionally a rule box, a
 * command list and a list of evidence rows. The rule box copies its text through the app's
 * clipboard and, through the app's clock, swaps its button label back after a delay, cross-fading
 * the label when the button is visible. Command rows paint three columns on one shared baseline,
 * the third a rich-text document. Evidence rows beyond kFirstRows stay hidden until the show
 * button flips m_showAll, and relist() applies that state to the rows and the button title.
 */
#include "app/dashboard/FindingPanel.h"

#include "app/dashboard/FindingLook.h"
#include "app/models/Dialogs.h"
#include "app/shell/AppContext.h"
#include "app/shell/Clock.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/Formatters.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/Palette.h"
#include "app/widgets/Shapes.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "core/analysis/ChatSummary.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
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

// Labels draw their text in the WindowText role, so this recolours only the text.
void setColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Without a colour the label keeps the palette it inherits.
PlainLabel* wrapped(const QString& text, const QFont& font, std::optional<QColor> colour, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    if (colour) setColour(label, *colour);
    return label;
}

ElidedLabel* oneLine(const QString& text, const QFont& font, std::optional<QColor> colour, QWidget* parent) {
    auto* label = new ElidedLabel(text, Qt::ElideRight, parent);
    label->setFont(font);
    if (colour) setColour(label, *colour);
    return label;
}

// Opens a QPainter on the widget, so it may only be called from that widget's paintEvent.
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
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Two pixels beyond the title's advance, one line tall.
        return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Palette::accentBlue);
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
    // Passes presses through to the real button fading in beneath it.
    Ghost(const QPixmap& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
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
        // Drawn at the widget's origin; the caller sets its geometry to where the pictured widget
        // stood.
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

// Turns each of the four kinds of line break into a space, so a command name can be drawn as a
// single elided line.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    return text;
}

QFont commandNameFont() {
    return Fonts::mono(12, Fonts::Weight::semibold);
}

QFont commandTextFont() {
    return Fonts::ui(12);
}

// The widest minimum a finding's title asks for; wider titles wrap.
constexpr int kTitleLine = 420;
// What an evidence row's detail keeps before the name gives up its width; beyond it the detail is cut too.
constexpr int kDetailRoom = 360;
constexpr int kChevronSide = 12;
// The narrowest a command's fix column gets before the row stops shrinking.
constexpr int kFixMinimum = 60;

}  // namespace

// The bulb sits in a column with a stretch under it, so it stays at the top when the text runs to
// several lines. With a line count the text is clamped to that many lines, otherwise it wraps
// freely.
SuggestionBox::SuggestionBox(const QString& text, const QColor& tint, std::optional<int> lines, QWidget* parent)
    : QWidget(parent), m_tint(tint) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    auto* bulbColumn = new QVBoxLayout;
    bulbColumn->setContentsMargins(0, 2, 0, 0);
    bulbColumn->addWidget(new SymbolIcon(QStringLiteral("lightbulb.fill"), 12, tint, 14, this));
    bulbColumn->addStretch(1);
    row->addLayout(bulbColumn);
    QWidget* shown = nullptr;
    if (lines) {
        shown = new ClampedLabel(text, *lines, this);
        shown->setFont(Fonts::ui(13, Fonts::Weight::medium));
    } else {
        shown = wrapped(text, Fonts::ui(13, Fonts::Weight::medium), std::nullopt, this);
    }
    row->addWidget(shown, 1, Qt::AlignTop);
}

void SuggestionBox::paintEvent(QPaintEvent*) {
    // The tint at 10% opacity behind the whole box.
    fillRounded(this, Palette::faded(m_tint, 0.1), 10);
}

// A header with the title and copy button over the rule in selectable monospace text inside a dark
// rounded box. The button is made without text; showLabel() at the end gives it its first label
// and symbol.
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
    m_copy = new GlassPillButton(QString(), GlassPillButton::Kind::secondary, this);
    TextLabels::setToolTip(*m_copy, QStringLiteral("Copies the rule. Paste it into the project's CLAUDE.md, or "
                                                   "~/.claude/CLAUDE.md for every project. Plovik never edits "
                                                   "CLAUDE.md itself."));
    connect(m_copy, &QAbstractButton::clicked, this, &RuleBox::copy);
    header->addWidget(m_copy, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    m_rule = new PlainLabel(rule, this);
    m_rule->setFont(Fonts::mono(12));
    setColour(m_rule, Palette::textPrimary);
    m_rule->setWordWrap(true);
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
    // Copies the rule with a trailing newline, shows "Copied", and asks the clock to switch back
    // after kCopiedMs.
    m_clipboard.putText(m_text + u'\n');
    setCopied(true);
    m_clock.singleShot(std::chrono::milliseconds(kCopiedMs), this, [this] { setCopied(false); });
}

void RuleBox::setCopied(bool copied) {
    // A press while "Copied" shows leaves the label, and any fade into it, as they are.
    if (copied == m_copied) return;
    // The label changes at once, so what it says never waits on the fade. Only a change seen on screen fades.
    const bool fade = m_copy->isVisible();
    // Ending any running fade first removes its ghost and effect, so the grab below pictures the
    // button as it now stands.
    endFade();
    const QPixmap before = fade ? m_copy->grab() : QPixmap();
    // Taken before the label changes, so the ghost covers the old button exactly.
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

// The old picture, raised over the button, fades from 1 to 0 while an opacity effect brings the
// relabelled button from 0 to 1; one animation with an ease in and out drives both.
void RuleBox::crossFade(const QPixmap& before, const QRect& where) {
    auto* ghost = new Ghost(before, this);
    ghost->setGeometry(where);
    ghost->raise();
    ghost->show();
    m_ghost = ghost;
    // setGraphicsEffect gives the button the effect, so removing it there also deletes it.
    auto* effect = new QGraphicsOpacityEffect(m_copy);
    effect->setOpacity(0);
    m_copy->setGraphicsEffect(effect);

    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(kLabelFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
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
        // Disconnecting before stopping keeps the stopped animation from calling endFade again
        // through finished.
        m_fade->disconnect(this);
        m_fade->stop();
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    // Called both when a fade ends and before a new one starts; with no fade running it only
    // clears whatever ghost or effect is left. Removing the effect brings the button back to full
    // opacity.
    delete m_ghost.data();
    if (m_copy->graphicsEffect()) m_copy->setGraphicsEffect(nullptr);
}

CommandRow::CommandRow(const CommandUse& command, QWidget* parent)
    : QWidget(parent), m_name(oneLine(QString::fromStdString(command.name))), m_figures(CommandList::figures(command)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_fix.setDocumentMargin(0);
    m_fix.setDefaultFont(commandTextFont());
    // The fix is rich text in a document, with no margin, so its text starts exactly at its
    // column's left edge.
    m_fix.setHtml(CommandList::fixText(command.fix));
    // Drawn rather than held in labels: screen readers get the three columns from here.
    setAccessibleName(m_name + QStringLiteral(", ") + m_figures + QStringLiteral(", ") + m_fix.toPlainText());
}

// Left edges of the name, figures and fix columns: with a 100-pixel name column, 80-pixel figures
// column and 10-pixel spacing they are 0, 110 and 200.
std::array<int, 3> CommandRow::columnLefts() {
    return {0, kNameColumn + kSpacing, kNameColumn + kFiguresColumn + 2 * kSpacing};
}

CommandRow::Lines CommandRow::linesAt(int width) const {
    // The fix wraps in whatever room remains right of its column, but never narrower than
    // kFixMinimum.
    m_fix.setTextWidth(std::max(kFixMinimum, width - columnLefts()[2]));
    const qreal fixHeight = m_fix.size().height();
    // The fix's first line: as tall as the tallest text on it, a code span's included.
    qreal fixAscent = QFontMetricsF(commandTextFont()).ascent();
    const QTextLayout* layout = m_fix.firstBlock().layout();
    if (layout && layout->lineCount() > 0)
        fixAscent = layout->position().y() + layout->lineAt(0).y() + layout->lineAt(0).ascent();
    const QFontMetricsF name(commandNameFont());
    const QFontMetricsF text(commandTextFont());
    // All columns share the tallest ascent as their baseline, and the fix is moved down so its
    // first line lands on it: ascents of 12 for the name, 11 for the text and 11 for the fix give
    // baseline 12 and fixTop 1.
    const qreal baseline = std::max({name.ascent(), text.ascent(), fixAscent});
    // The row ends at the lowest of the two fonts' descents and the bottom of the whole fix,
    // rounded up to whole pixels.
    const qreal bottom =
        std::max({baseline + name.descent(), baseline + text.descent(), baseline - fixAscent + fixHeight});
    return {baseline, baseline - fixAscent, static_cast<int>(std::ceil(bottom))};
}

int CommandRow::heightForWidth(int width) const {
    return linesAt(width).height;
}

QSize CommandRow::sizeHint() const {
    // A width of -1 lays the fix out unwrapped, so idealWidth is its longest line; linesAt sets
    // the real width again before any painting.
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
    // One baseline for all three columns.
    return {lines.baseline, lines.baseline, lines.baseline};
}

void CommandRow::paintEvent(QPaintEvent*) {
    const Lines lines = linesAt(width());
    const std::array<int, 3> left = columnLefts();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QFont nameFont = commandNameFont();
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // Name and figures are cut with an ellipsis at their fixed column widths.
    painter.drawText(QPointF(left[0], lines.baseline),
                     QFontMetricsF(nameFont).elidedText(m_name, Qt::ElideRight, kNameColumn));

    const QFont textFont = commandTextFont();
    painter.setFont(textFont);
    painter.setPen(Palette::textTertiary);
    painter.drawText(QPointF(left[1], lines.baseline),
                     QFontMetricsF(textFont).elidedText(m_figures, Qt::ElideRight, kFiguresColumn));

    // The fix document draws from its column's left edge and fixTop; its Text role is set to the
    // secondary colour.
    painter.translate(left[2], lines.fixTop);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, Palette::textSecondary);
    m_fix.documentLayout()->draw(&painter, context);
}

// A bold title followed by one drawn row per command, in the given order.
CommandList::CommandList(const std::vector<CommandUse>& commands, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);
    stack->addWidget(
        wrapped(QStringLiteral("Noisiest commands"), Fonts::ui(12, Fonts::Weight::bold), Palette::textSecondary, this));
    for (const CommandUse& command : commands) {
        auto* row = new CommandRow(command, this);
        stack->addWidget(row);
        m_rows.push_back(row);
    }
}

QString CommandList::figures(const CommandUse& command) {
    // Output tokens are estimated as chars / 4 and marked approximate: 8,000 characters show as
    // about 2,000 tokens. The trimmed count appears only when at least one run was trimmed.
    QString text = QStringLiteral("\u2248 ") + formatTokens(command.chars / 4) + QStringLiteral(" out \u00b7 ") +
                   QString::number(command.runs) + QStringLiteral(" runs");
    if (command.trimmed >= 1)
        text += QStringLiteral(" \u00b7 ") + QString::number(command.trimmed) + QStringLiteral(" already trimmed");
    return text;
}

QString CommandList::fixText(const std::string& fix) {
    QString text = fromStd(fix);
    // An empty fix stays empty; otherwise only its first letter is upper-cased before the inline
    // markdown becomes rich text.
    if (!text.isEmpty()) {
        // A letter outside the basic plane is two code units; upper-case it whole.
        const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
        text = text.left(first).toUpper() + text.mid(first);
    }
    return InlineMarkdown::toRichText(text);
}

void CommandList::paintEvent(QPaintEvent*) {
    fillRounded(this, Palette::white(0.03), 12);
}

EvidenceRow::EvidenceRow(const Evidence& evidence, std::function<void(const QString&)> open, QWidget* parent)
    : HoverButton(parent) {
    // Only rows that name a chat are enabled, show a hand cursor and open that chat on a click,
    // through the callback when one was given.
    const bool hasChat = evidence.chat.has_value();
    setEnabled(hasChat);
    // A button would keep the width of all its texts; the row's columns narrow instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (hasChat) {
        setCursor(Qt::PointingHandCursor);
        const QString chat = fromStd(*evidence.chat);
        connect(this, &QAbstractButton::clicked, this, [open = std::move(open), chat] {
            if (open) open(chat);
        });
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(12);
    ElidedLabel* name = oneLine(fromStd(evidence.name), Fonts::ui(12, Fonts::Weight::semibold), std::nullopt, this);
    // The name column takes what the row offers, up to 360, whatever its own text's width: rows of one list then
    // keep their columns in line.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    name->setMinimumWidth(120);
    name->setMaximumWidth(360);
    row->addWidget(name, 1);
    ElidedLabel* project =
        oneLine(fromStd(ProjectName::displayName(evidence.project)), Fonts::ui(12), Palette::textTertiary, this);
    project->setFixedWidth(kProjectColumn);
    row->addWidget(project);
    ElidedLabel* time = oneLine(evidence.t ? formatDateTime(evidence.t->micros) : QString(), Fonts::ui(12),
                                Palette::textTertiary, this);
    time->setFixedWidth(kTimeColumn);
    row->addWidget(time);
    // The detail takes its room before the name gives up any of its own.
    m_detail = oneLine(fromStd(evidence.detail), Fonts::ui(12), Palette::textSecondary, this);
    // The detail first asks for its own width up to kDetailRoom; the panel later raises all rows
    // to the widest of these.
    m_detail->setMinimumWidth(detailRoom());
    row->addWidget(m_detail);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // A row without a chat keeps the chevron's place empty, so its columns stay in line with the others.
    if (hasChat) {
        row->addWidget(new SymbolIcon(QStringLiteral("chevron.right"), 10, Palette::textTertiary, kChevronSide, this));
    } else {
        auto* blank = new QWidget(this);  // a widget, not spacing: the row's gaps then fall as in the other rows
        blank->setFixedSize(kChevronSide, kChevronSide);
        row->addWidget(blank);
    }
    // Children ignore the mouse, so hover and clicks anywhere on the row reach the row's button.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

int EvidenceRow::detailRoom() const {
    // The detail's natural width, capped at kDetailRoom: a 500-pixel detail asks for 360.
    return std::min(m_detail->sizeHint().width(), kDetailRoom);
}

void EvidenceRow::setDetailRoom(int width) {
    m_detail->setMinimumWidth(width);
}

void EvidenceRow::paintEvent(QPaintEvent*) {
    // Only an enabled row under the pointer gets the faint square highlight.
    if (hovered() && isEnabled()) fillRounded(this, Palette::white(0.05), 0);
}

FindingPanel::FindingPanel(AppContext& context, const Finding& finding, const Money& money,
                           std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent) {
    const QColor tint = FindingLook::tint(finding);
    auto* inner = new QWidget;
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new SymbolIcon(FindingLook::symbolName(finding), 14, tint, 18, inner), 0, Qt::AlignVCenter);
    PlainLabel* title = wrapped(fromStd(finding.title), Fonts::ui(18, Fonts::Weight::bold), std::nullopt, inner);
    // A wrapping label guesses a narrow width; a usual title keeps its one line, a long one wraps.
    title->setMinimumWidth(std::min(QFontMetrics(title->font()).horizontalAdvance(title->text()) + 1, kTitleLine));
    header->addWidget(title, 0, Qt::AlignVCenter);
    auto* code = new PlainLabel(FindingLook::code(finding.kind), inner);
    code->setFont(Fonts::mono(11, Fonts::Weight::bold));
    setColour(code, Palette::textTertiary);
    header->addWidget(code, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (const std::optional<QString> saving = FindingLook::savingText(finding, money)) {
        m_saving = new PlainLabel(*saving, inner);
        m_saving->setFont(Fonts::ui(15, Fonts::Weight::heavy));
        setColour(m_saving, FindingLook::savingColour(finding));
        header->addWidget(m_saving, 0, Qt::AlignVCenter);
    }
    stack->addLayout(header);

    stack->addWidget(wrapped(fromStd(finding.detail), Fonts::ui(13), Palette::textSecondary, inner));
    // Good findings get a green suggestion box, all others mint.
    const QColor boxTint = finding.tone == Finding::Tone::good ? Palette::accentGreen : Palette::accentMint;
    stack->addWidget(new SuggestionBox(fromStd(finding.suggestion), boxTint, std::nullopt, inner));
    if (finding.rule) {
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
        rowLayout->setSpacing(0);
        for (const Evidence& evidence : finding.evidence) {
            auto* row = new EvidenceRow(evidence, open, rows);
            rowLayout->addWidget(row);
            m_rows.push_back(row);
        }
        // Every row gets the widest detail room, so detail columns line up: rooms of 200 and 360
        // both become 360.
        int detailRoom = 0;
        for (const EvidenceRow* row : m_rows) detailRoom = std::max(detailRoom, row->detailRoom());
        for (EvidenceRow* row : m_rows) row->setDetailRoom(detailRoom);
        stack->addWidget(rows);
        // The button exists only when there are more rows than kFirstRows; its title is set in
        // relist.
        if (showButtonTitle(static_cast<int>(m_rows.size()), false)) {
            m_showButton = new TextButton(inner);
            connect(m_showButton, &QAbstractButton::clicked, this, [this] { setShowAll(!m_showAll); });
            stack->addWidget(m_showButton, 0, Qt::AlignLeft);
        }
    }
    stack->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card draws around the whole stack with the finding's tint at 60% opacity.
    m_card = new GlassCard(inner, Palette::faded(tint, 0.6), 22, this);
    outer->addWidget(m_card);
    // Applies the starting state: only the first rows show.
    relist();
}

void FindingPanel::setShowAll(bool showAll) {
    m_showAll = showAll;
    relist();
}

int FindingPanel::listedRows() const {
    return listed(static_cast<int>(m_rows.size()), m_showAll);
}

int FindingPanel::listed(int count, bool showAll) {
    // With 12 rows and a kFirstRows of 5, 5 are listed until showAll; with 3 rows all 3 are.
    return showAll ? count : std::min(count, kFirstRows);
}

std::optional<QString> FindingPanel::showButtonTitle(int count, bool showAll) {
    // No title when every row already fits, so no button is made.
    if (count <= kFirstRows) return std::nullopt;
    return showAll ? QStringLiteral("Show fewer") : QStringLiteral("Show all ") + QString::number(count);
}

void FindingPanel::relist() {
    const int shown = listedRows();
    // Rows past the listed count are hidden rather than removed, so toggling back shows them
    // again.
    for (size_t i = 0; i < m_rows.size(); ++i) m_rows[i]->setVisible(static_cast<int>(i) < shown);
    if (m_showButton) {
        // The title is always there because the button exists only when the constructor got one,
        // and the row count is fixed after construction.
        m_showButton->setText(*showButtonTitle(static_cast<int>(m_rows.size()), m_showAll));
        m_showButton->updateGeometry();
    }
}

}  // namespace plovik
