/*
 * Builds the three cards of the plan comparison sheet from one PlanComparison, plus the small
 * label and cell helpers they share. BulletRow pairs a painted dot with wrapped text and serves
 * both the verdict's reasons and the assumptions list. PlanComparisonTable puts column headers in
 * grid row 0, measure names in grid column 0, and each value at (row + 1, column + 1). It paints
 * its highlight and row lines from the live geometry of those value cells, so the rectangles it
 * reports mean something only after the grid has been laid out. The verdict card is tinted by the
 * verdict's colour, and the other two are drawn as plain panels.
 */
#include "app/screens/plans/ComparePlansCards.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/screens/plans/ComparePlans.h"
#include "app/widgets/Badge.h"
#include "app/widgets/PanelStyle.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/UnknownText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {
namespace {

constexpr int kPadding = 18;
// Each value row's top and bottom padding; highlightRect takes it back off, so the highlight stops
// kCellPadY short of the text rather than filling the whole row band.
constexpr int kRowPad = 9;
constexpr int kCellPadX = 6;
constexpr int kCellPadY = 2;
constexpr int kHeaderGap = 8;
constexpr qreal kHighlightRadius = 6;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

PlainLabel* wrapped(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    PlainLabel* label = TextLabels::plainLabel(text, font, colour, parent);
    label->setWordWrap(true);
    return label;
}

// The bullet, moved down to the first line of its text.
class BulletDot : public QWidget {
public:
    // The widget is kSide wide and inset + kSide tall, with the dot drawn at y = inset; for
    // example, inset 7 gives a 4 by 11 widget with the dot spanning y 7 to 11, which, top-aligned
    // beside the text, lands it on the first line.
    BulletDot(int inset, QWidget* parent) : QWidget(parent), m_inset(inset) { setFixedSize(kSide, inset + kSide); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::textTertiary);
        painter.drawEllipse(QRectF(0, m_inset, kSide, kSide));
    }

private:
    static constexpr int kSide = 4;
    int m_inset;
};

// Installs the layout on `owner` with kPadding on every side, so each card's content sits 18 px in
// from its painted edge.
QVBoxLayout* paddedColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(spacing);
    return column;
}

// The cell is clamped between kLabelMinWidth and kLabelMaxWidth (110 to 220 px), and the sub-label
// is added only when rowLabel supplies one.
QWidget* labelCell(ComparePlans::Row row, QWidget* parent) {
    const ComparePlans::RowLabel text = ComparePlans::rowLabel(row);
    auto* cell = new QWidget(parent);
    cell->setMinimumWidth(PlanComparisonTable::kLabelMinWidth);
    cell->setMaximumWidth(PlanComparisonTable::kLabelMaxWidth);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, kRowPad, 0, kRowPad);
    column->setSpacing(2);
    PlainLabel* name = TextLabels::plainLabel(text.label, Fonts::ui(13, Fonts::Weight::semibold), std::nullopt, cell);
    // The measure's name wraps too, so that the value columns keep the room their texts need in a narrow sheet.
    name->setWordWrap(true);
    column->addWidget(name);
    if (text.subLabel) column->addWidget(wrapped(*text.subLabel, Fonts::ui(11), Palette::textTertiary, cell));
    return cell;
}

// A cell with no text becomes an UnknownText carrying kUnknownReason instead of a plain label; the
// font is set after either is made, so both kinds render at the same size and weight.
QWidget* valueWidget(const ComparePlans::Cell& value, QWidget* parent) {
    PlainLabel* label = value.text ? TextLabels::plainLabel(*value.text, {}, value.colour, parent)
                                   : new UnknownText(ComparePlans::kUnknownReason, parent);
    // Inter's digits are of equal width already, so the columns' figures line up.
    label->setFont(Fonts::ui(15, Fonts::Weight::bold));
    // Each value's vertical margin is kRowPad + kCellPadY (11 px), which is the room highlightRect
    // and rowLines measure from.
    label->setContentsMargins(kCellPadX, kRowPad + kCellPadY, kCellPadX, kRowPad + kCellPadY);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* headerCell(const PlanComparison::Column& column, Plan current, QWidget* parent) {
    const ComparePlans::Caption caption = ComparePlans::caption(column.plan, current);
    auto* cell = new QWidget(parent);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(kCellPadX, 0, kCellPadX, kHeaderGap);
    stack->setSpacing(3);
    stack->addWidget(TextLabels::plainLabel(ComparePlans::planTitle(column.plan), Fonts::ui(15, Fonts::Weight::bold),
                                            std::nullopt, cell));
    PlainLabel* under =
        TextLabels::plainLabel(caption.text, Fonts::ui(11, Fonts::Weight::semibold), caption.colour, cell);
    // captionCell finds the caption by this object name, so renaming it makes captionCell return
    // null.
    under->setObjectName(QStringLiteral("caption"));
    stack->addWidget(under);
    return cell;
}

}  // namespace

BulletRow::BulletRow(const QString& text, int textSize, int inset, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The dot stretches 0 and the text 1, both top-aligned, so the dot stays beside the first line
    // however many lines the text wraps onto.
    row->addWidget(new BulletDot(inset, this), 0, Qt::AlignTop);
    row->addWidget(wrapped(text, Fonts::ui(textSize), Palette::textSecondary, this), 1, Qt::AlignTop);
}

PlanVerdictCard::PlanVerdictCard(const PlanComparison& comparison, QWidget* parent)
    : QWidget(parent), m_tint(ComparePlans::verdictColour(comparison.verdict.kind)) {
    QVBoxLayout* column = paddedColumn(this, 10);

    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(new SymbolIcon(QStringLiteral("checkmark.seal.fill"), 18, m_tint, 22, this), 0, Qt::AlignVCenter);
    top->addWidget(
        wrapped(fromStd(comparison.headline), Fonts::ui(20, Fonts::Weight::bold), Palette::textPrimary, this), 1,
        Qt::AlignVCenter);
    top->addSpacing(8);
    top->addWidget(new Badge(ComparePlans::confidenceText(comparison.confidence),
                             ComparePlans::confidenceTint(comparison.confidence), this),
                   0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* reasons = new QVBoxLayout();
    reasons->setSpacing(5);
    for (const std::string& reason : comparison.reasons)
        reasons->addWidget(new BulletRow(fromStd(reason), 13, 7, this));
    column->addLayout(reasons);
    column->addWidget(wrapped(fromStd(comparison.basisNote), Fonts::ui(12), Palette::textTertiary, this));
}

void PlanVerdictCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    // A faint fill and a stronger inner stroke are both derived from the same tint, with the
    // stroke drawn inside the rectangle so it is not clipped at the widget's edge.
    painter.fillPath(Shapes::roundedRect(area, kRadius), Palette::faded(m_tint, 0.08));
    Shapes::strokeInside(painter, area, kRadius, Palette::faded(m_tint, 0.35), 1);
}

PlanComparisonTable::PlanComparisonTable(const PlanComparison& comparison, QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_columns(static_cast<int>(comparison.columns.size())) {
    m_grid->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(0);
    m_grid->addWidget(new QWidget(this), 0, 0);
    for (int c = 0; c < m_columns; ++c) {
        const PlanComparison::Column& column = comparison.columns[static_cast<size_t>(c)];
        // If no column's plan is the current one, m_highlighted stays -1 and nothing is
        // highlighted; if several match, the last one wins.
        if (column.plan == comparison.current) m_highlighted = c;
        // Headers are bottom-aligned, so titles of different heights still end at the same line
        // just above the first value row.
        m_grid->addWidget(headerCell(column, comparison.current, this), 0, c + 1, Qt::AlignLeft | Qt::AlignBottom);
        m_grid->setColumnStretch(c + 1, 1);
        // At least this wide, and never narrower than a value's text (a label's own least width): no value is cut.
        m_grid->setColumnMinimumWidth(c + 1, kCellMinWidth);
    }
    for (size_t r = 0; r < ComparePlans::kRows.size(); ++r) {
        const ComparePlans::Row row = ComparePlans::kRows[r];
        // Grid row 0 holds the headers, so measure r goes in grid row r + 1; valueCell undoes this
        // offset.
        const int gridRow = static_cast<int>(r) + 1;
        m_grid->addWidget(labelCell(row, this), gridRow, 0, Qt::AlignTop);
        for (int c = 0; c < m_columns; ++c)
            m_grid->addWidget(valueWidget(ComparePlans::cell(row, comparison.columns[static_cast<size_t>(c)]), this),
                              gridRow, c + 1);
    }
}

QWidget* PlanComparisonTable::valueCell(int row, int column) const {
    // Row and column are counted over values only; a position outside the grid gives no item, and
    // the method then returns null.
    QLayoutItem* item = m_grid->itemAtPosition(row + 1, column + 1);
    return item ? item->widget() : nullptr;
}

QWidget* PlanComparisonTable::captionCell(int column) const {
    QLayoutItem* item = m_grid->itemAtPosition(0, column + 1);
    return item && item->widget() ? item->widget()->findChild<QWidget*>(QStringLiteral("caption")) : nullptr;
}

// A row's band, from the value cells, which fill their grid cells (the label cells sit at the top of theirs).
QRect PlanComparisonTable::rowRect(int row) const {
    // Needs at least one column; rowLines checks that before calling. The band runs from the
    // grid's content left edge, under the label too, to the last value cell's right edge, with the
    // height of the first value cell.
    const QRect first = valueCell(row, 0)->geometry();
    const QRect last = valueCell(row, m_columns - 1)->geometry();
    return QRect(QPoint(m_grid->contentsRect().left(), first.top()), QPoint(last.right(), first.bottom()));
}

QRect PlanComparisonTable::highlightRect() const {
    // An empty QRect is invalid, and paintEvent draws no highlight in that case.
    if (m_highlighted < 0) return {};
    const QRect first = valueCell(0, m_highlighted)->geometry();
    const QRect last = valueCell(static_cast<int>(ComparePlans::kRows.size()) - 1, m_highlighted)->geometry();
    // The highlight spans from the first to the last value of the column, pulled in by kRowPad at
    // both ends; for example, a first cell top of 40 and a last cell bottom of 300 give y 49 to
    // 291.
    return QRect(QPoint(first.left(), first.top() + kRowPad), QPoint(first.right(), last.bottom() - kRowPad));
}

std::vector<QRect> PlanComparisonTable::rowLines() const {
    std::vector<QRect> lines;
    if (m_columns == 0) return lines;
    // The loop stops one row short, so N rows give N − 1 one-pixel lines, each on the bottom edge
    // of its row's band.
    for (int row = 0; row + 1 < static_cast<int>(ComparePlans::kRows.size()); ++row) {
        const QRect band = rowRect(row);
        lines.emplace_back(band.left(), band.bottom(), band.width(), 1);
    }
    return lines;
}

void PlanComparisonTable::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The panel is drawn first, then the highlight, then the row lines, so the lines stay visible
    // across the highlighted column.
    PanelStyle::paint(painter, QRectF(rect()), Palette::surfaceLine, 1);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const QRect highlight = highlightRect(); highlight.isValid())
        painter.fillPath(Shapes::roundedRect(QRectF(highlight), kHighlightRadius),
                         Palette::faded(Palette::accentMint, 0.08));
    for (const QRect& line : rowLines()) painter.fillRect(line, Palette::surfaceLine);
}

PlanAssumptionsCard::PlanAssumptionsCard(const PlanComparison& comparison, QWidget* parent) : QWidget(parent) {
    QVBoxLayout* column = paddedColumn(this, 8);
    column->addWidget(new SectionLabel(QStringLiteral("Assumptions"), Palette::textSecondary, this));
    for (const std::string& assumption : comparison.assumptions)
        column->addWidget(new BulletRow(fromStd(assumption), 12, 6, this));
    // Adds 4 px on top of the column's 8 px spacing, setting the disclaimer a little apart from
    // the last assumption.
    column->addSpacing(4);
    auto* disclaimer = new QHBoxLayout();
    disclaimer->setSpacing(6);
    // The icon is top-aligned, so it stays beside the first line when the disclaimer wraps.
    disclaimer->addWidget(new SymbolIcon(QStringLiteral("info.circle"), 11, Palette::textTertiary, 14, this), 0,
                          Qt::AlignTop);
    disclaimer->addWidget(wrapped(fromStd(PlanComparison::disclaimer()), Fonts::ui(12), Palette::textTertiary, this), 1,
                          Qt::AlignTop);
    column->addLayout(disclaimer);
}

void PlanAssumptionsCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PanelStyle::paint(painter, QRectF(rect()), Palette::surfaceLine, 1);
}

}  // namespace plovik
