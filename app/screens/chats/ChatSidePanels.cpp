/*
 * Builds the four side panels of a chat page as fixed widgets from the rows ChatSideRows prepares.
 * Each panel constructor calls framedColumn to get a column that sits inside a glass card under
 * its header. It then adds one line widget per row, followed by a closing stretch. Numbers go in
 * right-aligned columns of fixed width so they line up down a panel. ShareBar works out its filled
 * width at paint time from ChatSideRows::barWidth, so the capsule follows the bar as its layout
 * resizes it.
 */
#include "app/screens/chats/ChatSidePanels.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/UnknownText.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

constexpr int kPanelSpacing = 10;
constexpr int kCornerRadius = 22;
const QString kHelpTopic = QStringLiteral("chatDetail");

constexpr int kDot = 8;
constexpr int kHelperDot = 7;
// Widths of the right-aligned number columns. A fixed width makes the same column start and end at
// the same x on every line of a panel, whatever the length of each text.
constexpr int kTokensColumn = 56;
constexpr int kDollarsColumn = 64;
constexpr int kPeakColumn = 80;
constexpr int kShareLabelColumn = 140;
constexpr int kShareTextColumn = 46;
constexpr int kShareRowSpacing = 8;
constexpr int kBarHeight = 7;
constexpr int kHelperRowSpacing = 10;
constexpr int kImageColumnSpacing = 18;
constexpr int kImageRowSpacing = 6;
constexpr int kSectionTopPadding = 4;
constexpr int kDefaultSpacing = 8;

// The panel's column inside its glass card, opened by its header.
QVBoxLayout* framedColumn(QWidget* panel, AppContext& context, const QString& title, const QString& symbol) {
    // The header and every later row live in `inner`, which the GlassCard wraps. The panel itself
    // holds only the card, in a layout without margins. The returned column is the one callers add
    // rows to, below the header.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kPanelSpacing);
    column->addWidget(new PanelHeader(title, symbol, kHelpTopic, context, inner));
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card is parented to the panel, so it goes when the panel goes.
    outer->addWidget(new GlassCard(inner, std::nullopt, kCornerRadius, panel));
    return column;
}

// A filled circle.
class Dot final : public QWidget {
public:
    // The fixed size stops the row's layout from stretching the dot into an oval. The colour is
    // kept for paintEvent.
    Dot(int side, const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // There is no pen, so the fill alone takes up the whole widget rectangle. Antialiasing
        // keeps the small circle's edge smooth.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

// Fixes the width and right-aligns the text, so numbers in successive rows line up at their right
// edge. The label is returned so the call can nest inside addWidget.
QLabel* fixedColumn(QLabel* label, int width) {
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// One re-save line: dot, cause label, a stretch, then the count, tokens and dollars. The stretch
// pushes the three numbers against the right edge, and the last two sit in fixed columns.
QWidget* resaveRow(const ChatSideRows::ResaveRow& row, QWidget* parent) {
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = bareRow(line, kDefaultSpacing);
    layout->addWidget(new Dot(kDot, row.colour, line), 0, Qt::AlignVCenter);
    layout->addWidget(TextLabels::plainLabel(row.label, Fonts::ui(13), std::nullopt, line), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(TextLabels::plainLabel(row.count, Fonts::mono(12), Palette::textSecondary, line), 0,
                      Qt::AlignVCenter);
    layout->addWidget(
        fixedColumn(TextLabels::plainLabel(row.tokens, Fonts::mono(12), Palette::textSecondary, line), kTokensColumn),
        0, Qt::AlignVCenter);
    layout->addWidget(
        fixedColumn(TextLabels::plainLabel(row.dollars, Fonts::mono(12, Fonts::Weight::bold), std::nullopt, line),
                    kDollarsColumn),
        0, Qt::AlignVCenter);
    // Only a dimmed row gets an opacity effect over the whole line, for example a cause with 0
    // re-saves at 0.45. Rows at full opacity get none.
    if (row.opacity < 1) {
        auto* dim = new QGraphicsOpacityEffect(line);
        dim->setOpacity(row.opacity);
        line->setGraphicsEffect(dim);
    }
    return line;
}

// The label is elided to a fixed 140, so every bar in a panel starts at the same x. The bar takes
// stretch 1 and gets whatever width the label and the 46-wide share text leave.
QWidget* shareRow(const ChatSideRows::ShareRow& row, QWidget* parent) {
    auto* line = new QWidget(parent);
    QHBoxLayout* layout = bareRow(line, kShareRowSpacing);
    auto* label = new ElidedLabel(row.label, Qt::ElideRight, line);
    label->setFont(Fonts::ui(12));
    label->setFixedWidth(kShareLabelColumn);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addWidget(new ShareBar(row.share, row.colour, line), 1, Qt::AlignVCenter);
    layout->addWidget(fixedColumn(TextLabels::plainLabel(row.shareText, Fonts::mono(11), Palette::textSecondary, line),
                                  kShareTextColumn),
                      0, Qt::AlignVCenter);
    return line;
}

}  // namespace

// Rows come from resaveRows, which gives one per cause in kAllResaveCauses, so the panel lists
// causes without re-saves too. The final stretch keeps the rows at the top when the card is taller
// than its content.
ResavesPanel::ResavesPanel(AppContext& context, const std::map<ResaveCause, PeriodSummary::Amount>& resaves,
                           const Money& money, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column =
        framedColumn(this, context, QStringLiteral("Re-saves by cause"), QStringLiteral("arrow.triangle.2.circlepath"));
    QLabel* intro = TextLabels::plainLabel(QStringLiteral("Times the whole chat was saved again, and what that cost."),
                                           Fonts::ui(12), Palette::textTertiary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    for (const ChatSideRows::ResaveRow& row : ChatSideRows::resaveRows(resaves, money))
        column->addWidget(resaveRow(row, this));
    column->addStretch(1);
}

CompositionPanel::CompositionPanel(AppContext& context, const ChatDetail& detail, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = framedColumn(this, context, QStringLiteral("What the chat is made of"),
                                       QStringLiteral("square.stack.3d.up.fill"));
    // With no composition entries, compositionRows gives nothing and this note stands in for the
    // shares. The tool section below can still appear on its own.
    if (detail.composition.empty()) {
        auto* unknown = new UnknownText(QStringLiteral("This chat has no composition counts."), this);
        unknown->setFont(Fonts::ui(14, Fonts::Weight::bold));
        column->addWidget(unknown, 0, Qt::AlignLeft);
    }
    for (const ChatSideRows::ShareRow& row : ChatSideRows::compositionRows(detail))
        column->addWidget(shareRow(row, this));
    // The section label is added only when there is at least one tool row, so a chat without tool
    // output shows no empty heading.
    const std::vector<ChatSideRows::ShareRow> tools = ChatSideRows::toolRows(detail);
    if (!tools.empty()) {
        auto* section = new SectionLabel(QStringLiteral("Tool output by tool"), Palette::textTertiary, this);
        // The extra top margin sets the heading apart from the last composition row, beyond the
        // column's usual spacing.
        section->setContentsMargins(0, kSectionTopPadding, 0, 0);
        column->addWidget(section);
        for (const ChatSideRows::ShareRow& row : tools) column->addWidget(shareRow(row, this));
    }
    column->addStretch(1);
}

// Height is fixed at 7 while width expands, so the row's layout decides the bar's length.
ShareBar::ShareBar(double share, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_share(share), m_colour(colour) {
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Worked out from the current width at each call. For example, share 0.25 in a 200-wide bar fills
// 50.
double ShareBar::filledWidth() const {
    return ChatSideRows::barWidth(m_share, width());
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height rounds both ends into a capsule starting at x 0. The unfilled
    // rest of the bar is not painted.
    const QRectF bar(0, 0, filledWidth(), height());
    painter.fillPath(Shapes::roundedRect(bar, bar.height() / 2), m_colour);
}

// A grid with headings in row 0 and one row per image group from row 1.
ImagesPanel::ImagesPanel(AppContext& context, const std::vector<ChatDetail::ImageGroup>& images, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column =
        framedColumn(this, context, QStringLiteral("Images"), QStringLiteral("photo.on.rectangle.angled"));
    QLabel* intro = TextLabels::plainLabel(
        QStringLiteral("Each image is read again on every later reply until the chat is compacted (\"carried\")."),
        Fonts::ui(12), Palette::textTertiary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* table = new QWidget(this);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kImageColumnSpacing);
    grid->setVerticalSpacing(kImageRowSpacing);
    const QStringList titles = {QStringLiteral("From"), QStringLiteral("Images"), QStringLiteral("Tokens (est.)"),
                                QStringLiteral("Carried re-reads")};
    // The first column ("From") is left-aligned and the number columns right-aligned, matching the
    // data rows below.
    for (int i = 0; i < titles.size(); ++i)
        grid->addWidget(
            TextLabels::plainLabel(titles[i], Fonts::ui(11, Fonts::Weight::bold), Palette::textTertiary, table), 0, i,
            i == 0 ? Qt::AlignLeft : Qt::AlignRight);
    int line = 1;
    for (const ChatSideRows::ImageRow& row : ChatSideRows::imageRows(images)) {
        grid->addWidget(TextLabels::plainLabel(row.from, Fonts::ui(12, Fonts::Weight::semibold), std::nullopt, table),
                        line, 0, Qt::AlignLeft);
        grid->addWidget(TextLabels::plainLabel(row.images, Fonts::mono(12), std::nullopt, table), line, 1,
                        Qt::AlignRight);
        // The token count and its optional note share one grid cell inside a small row, so the
        // note stays beside the count.
        auto* tokens = new QWidget(table);
        QHBoxLayout* tokensRow = bareRow(tokens, 4);
        tokensRow->addWidget(TextLabels::plainLabel(row.tokens, Fonts::mono(12), std::nullopt, tokens), 0,
                             Qt::AlignVCenter);
        if (row.unknownReason) {
            auto* unknown = new UnknownText(*row.unknownReason, tokens);
            unknown->setFont(Fonts::ui(10));
            tokensRow->addWidget(unknown, 0, Qt::AlignVCenter);
        }
        grid->addWidget(tokens, line, 2, Qt::AlignRight);
        grid->addWidget(TextLabels::plainLabel(row.carried, Fonts::mono(12), std::nullopt, table), line, 3,
                        Qt::AlignRight);
        ++line;
    }
    // Only the source column stretches, so spare width goes there and the number columns keep to
    // the right.
    grid->setColumnStretch(0, 1);
    column->addWidget(table);
    column->addStretch(1);
}

HelpersPanel::HelpersPanel(AppContext& context, const std::vector<ChatSummary>& helpers, const Money& money,
                           QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = framedColumn(this, context, QStringLiteral("Helper agents"), QStringLiteral("person.2.fill"));
    // A line has exactly one stretch. When there is a title, it is the elided title, with the full
    // title in its tooltip. Without a title, a stretch after the first date pushes the numbers
    // right.
    for (const ChatSideRows::HelperRow& row : ChatSideRows::helperRows(helpers, money)) {
        auto* line = new QWidget(this);
        QHBoxLayout* layout = bareRow(line, kHelperRowSpacing);
        layout->addWidget(new Dot(kHelperDot, Palette::accentPurple, line), 0, Qt::AlignVCenter);
        layout->addWidget(
            TextLabels::plainLabel(row.chatID, Fonts::mono(12, Fonts::Weight::semibold), std::nullopt, line), 0,
            Qt::AlignVCenter);
        if (row.title) {
            auto* title = new ElidedLabel(*row.title, Qt::ElideRight, line);
            title->setFont(Fonts::ui(12));
            TextLabels::setTextColour(*title, Palette::textSecondary);
            TextLabels::setToolTip(*title, *row.title);
            layout->addWidget(title, 1, Qt::AlignVCenter);
        }
        layout->addWidget(TextLabels::plainLabel(row.first, Fonts::ui(11), Palette::textTertiary, line), 0,
                          Qt::AlignVCenter);
        // Stands in for the title's stretch, so that lines with and without a title end in the
        // same right-aligned columns.
        if (!row.title) layout->addStretch(1);
        layout->addWidget(TextLabels::plainLabel(row.replies, Fonts::mono(12), Palette::textSecondary, line), 0,
                          Qt::AlignVCenter);
        layout->addWidget(
            fixedColumn(TextLabels::plainLabel(row.peak, Fonts::mono(12), Palette::textSecondary, line), kPeakColumn),
            0, Qt::AlignVCenter);
        layout->addWidget(
            fixedColumn(TextLabels::plainLabel(row.dollars, Fonts::mono(12, Fonts::Weight::bold), std::nullopt, line),
                        kDollarsColumn),
            0, Qt::AlignVCenter);
        column->addWidget(line);
    }
    column->addStretch(1);
}

}  // namespace plovik
