/*
 * Builds the What's-inside card and keeps it in step with the screen's numbers. setNumbers swaps
 * in new numbers, rebuilds the project picker only when its kind or project list changed, then
 * calls refresh; pickProject records the chosen key and calls refresh too. refresh picks the start
 * to show through WhatsInside::shownEntry and toggles between the breakdown and the empty message,
 * rebuilding the SliceBar, the two-column legend and the chart only when their values differ from
 * those kept in m_slices and m_points. SliceBar paints the slices as a capsule of pieces and shows
 * a piece's text as the pointer moves over it.
 */
#include "app/screens/start/WhatsInsidePanel.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/platform/PoolWork.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/UnknownText.h"
#include "core/analysis/ChatSummary.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace plovik {

namespace {

constexpr int kSpacing = 14;
constexpr int kBreakdownSpacing = 10;
constexpr int kSwatch = 9;
constexpr int kShareWidth = 36;
constexpr int kLegendColumnGap = 24;
constexpr int kLegendRowGap = 6;
constexpr int kDropDownLetters = 24;  // the drop-down's width in letters; longer names are cut, the list shows them

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A square of kSwatch pixels in one slice's colour, with 2-pixel rounded corners and no outline.
class Swatch final : public QWidget {
public:
    Swatch(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) { setFixedSize(kSwatch, kSwatch); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor m_colour;
};

// A legend line: swatch, label cut in the middle, tokens, share.
QWidget* legendRow(const WhatsInside::Slice& slice, int64_t total, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new Swatch(slice.colour, row), 0, Qt::AlignVCenter);
    auto* label = new ElidedLabel(slice.label, Qt::ElideMiddle, row);
    label->setFont(Fonts::ui(12));
    TextLabels::setTextColour(*label, Palette::textSecondary);
    // The Ignored width lets the layout give the label less than its text needs, so long labels
    // are cut in the middle instead of widening the legend column.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(label, 1);  // the line's spacing keeps at least 8 pixels before the tokens
    line->addWidget(TextLabels::plainLabel(formatTokens(slice.tokens), Fonts::mono(12, Fonts::Weight::semibold),
                                           std::nullopt, row));
    auto* share = TextLabels::plainLabel(WhatsInside::shareText(slice.tokens, total), Fonts::mono(11),
                                         Palette::textTertiary, row);
    // A fixed width with right alignment lines the shares up in one column down the legend.
    share->setFixedWidth(kShareWidth);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(share);
    return row;
}

// The drop-down's projects: display names, each with its key as the item's data. Filled in one go, since inserting
// hundreds of items one by one costs the GUI thread milliseconds.
class ProjectList final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // One reset for the whole list; m_names and m_keys are filled side by side, so row r's display
    // name and key belong to the same project.
    void setProjects(const std::vector<std::string>& projects) {
        beginResetModel();
        m_names.clear();
        m_keys.clear();
        for (const std::string& project : projects) {
            m_names << LogText::line(ProjectName::displayName(project));
            m_keys << QString::fromStdString(project);
        }
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(m_names.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_names.size()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return m_names[index.row()];
        // UserRole carries the project key; QComboBox::itemData reads this role by default, which
        // the activated handler relies on.
        if (role == Qt::UserRole) return m_keys[index.row()];
        return {};
    }

private:
    QStringList m_names;
    QStringList m_keys;
};

}  // namespace

SliceBar::SliceBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(WhatsInside::kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse tracking delivers moves without a button held, so hover texts follow the pointer.
    setMouseTracking(true);
}

void SliceBar::setSlices(std::vector<WhatsInside::Slice> slices) {
    m_slices = std::move(slices);
    // Forgetting the hovered piece makes the next move show the tip again, even over the same
    // index.
    m_hovered = -1;
    update();
}

// Recomputed from the current width on each call, so painting and hit-testing agree after a
// resize; each piece starts kPieceGap after the end of the one before.
std::vector<QRectF> SliceBar::pieces() const {
    std::vector<QRectF> out;
    qreal x = 0;
    for (const double piece : WhatsInside::pieceWidths(m_slices, width())) {
        out.emplace_back(x, 0, piece, height());
        x += piece + WhatsInside::kPieceGap;
    }
    return out;
}

void SliceBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Clipping to a capsule with a radius of half the height rounds both ends of the bar, and
    // nothing past its right end is drawn.
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setClipPath(capsule);
    painter.setPen(Qt::NoPen);
    const std::vector<QRectF> rects = pieces();
    // rects has one entry per slice, as pieceWidths returns one width per slice.
    for (size_t i = 0; i < rects.size(); ++i) painter.fillRect(rects[i], m_slices[i].colour);
}

void SliceBar::mouseMoveEvent(QMouseEvent* event) {
    const std::vector<QRectF> rects = pieces();
    int hovered = -1;
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(event->position())) hovered = static_cast<int>(i);
    // The tip changes only when the pointer crosses into another piece or off all pieces, gaps
    // included; an empty text hides it.
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    if (hovered < 0) {
        TextLabels::showToolTip(event->globalPosition().toPoint(), QString(), this, {});
        return;
    }
    TextLabels::showToolTip(event->globalPosition().toPoint(),
                            WhatsInside::pieceText(m_slices[static_cast<size_t>(hovered)]), this,
                            rects[static_cast<size_t>(hovered)].toAlignedRect());
}

void SliceBar::leaveEvent(QEvent* event) {
    // Resets the hover so re-entering the same piece shows its tip again.
    m_hovered = -1;
    QWidget::leaveEvent(event);
}

// Lays out the header with both pickers hidden, the breakdown, the chart column and the empty
// message inside one card; the final refresh, with no numbers yet, shows the empty message and
// hides the breakdown and chart.
WhatsInsidePanel::WhatsInsidePanel(AppContext& context, QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    QVBoxLayout* stack = column(inner, kSpacing);

    auto* header = new QWidget(inner);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new PanelHeader(QStringLiteral("What's inside"), QStringLiteral("list.bullet.rectangle.fill"),
                                         QStringLiteral("startingWeight"), context, header),
                         1);
    m_picker = new GlassSegmented(header);
    m_picker->setTextSize(12);
    m_picker->setShowLabels(true);
    m_picker->hide();
    // The segment's value is read as the project key, the string setNumbers puts first in each
    // option.
    connect(m_picker, &GlassSegmented::activated, this,
            [this](const QVariant& value) { pickProject(value.toString().toStdString()); });
    headerRow->addWidget(m_picker, 0, Qt::AlignVCenter);
    m_dropDown = new QComboBox(header);
    FocusRing::followStandard(*m_dropDown);
    // The drop-down keeps a width of kDropDownLetters letters whatever the names' lengths.
    m_dropDown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_dropDown->setMinimumContentsLength(kDropDownLetters);
    // The list model is parented to the drop-down; setNumbers reaches it again through model().
    m_dropDown->setModel(new ProjectList(m_dropDown));
    m_dropDown->hide();
    connect(m_dropDown, &QComboBox::activated, this,
            [this](int index) { pickProject(m_dropDown->itemData(index).toString().toStdString()); });
    headerRow->addWidget(m_dropDown, 0, Qt::AlignVCenter);
    stack->addWidget(header);

    m_breakdown = new QWidget(inner);
    QVBoxLayout* breakdown = column(m_breakdown, kBreakdownSpacing);
    auto* headline = new QWidget(m_breakdown);
    auto* headlineRow = new QGridLayout(headline);
    headlineRow->setContentsMargins(0, 0, 0, 0);
    headlineRow->setHorizontalSpacing(10);
    m_number = TextLabels::plainLabel(QString(), Fonts::ui(28, Fonts::Weight::heavy), std::nullopt, headline);
    m_caption = TextLabels::plainLabel(QString(), Fonts::ui(13), Palette::textSecondary, headline);
    // Number and caption share a baseline, and the caption's column takes the spare width.
    headlineRow->addWidget(m_number, 0, 0, Qt::AlignBaseline);
    headlineRow->addWidget(m_caption, 0, 1, Qt::AlignBaseline);
    headlineRow->setColumnStretch(1, 1);
    breakdown->addWidget(headline);
    m_bar = new SliceBar(m_breakdown);
    breakdown->addWidget(m_bar);
    m_legend = new QWidget(m_breakdown);
    m_legendGrid = new QGridLayout(m_legend);
    m_legendGrid->setContentsMargins(0, 0, 0, 0);
    m_legendGrid->setHorizontalSpacing(kLegendColumnGap);
    m_legendGrid->setVerticalSpacing(kLegendRowGap);
    // Two legend columns of equal stretch, filled two to a row by fillLegend.
    m_legendGrid->setColumnStretch(0, 1);
    m_legendGrid->setColumnStretch(1, 1);
    breakdown->addWidget(m_legend);
    stack->addWidget(m_breakdown);

    m_chartColumn = new QWidget(inner);
    QVBoxLayout* chartColumn = column(m_chartColumn, 8);
    chartColumn->addWidget(TextLabels::plainLabel(QStringLiteral("CLAUDE.md and memory over time"),
                                                  Fonts::ui(12, Fonts::Weight::bold), Palette::textSecondary,
                                                  m_chartColumn));
    m_chart = new charts::ChartWidget(m_chartColumn);
    m_chart->setFixedHeight(WhatsInside::kChartHeight);
    chartColumn->addWidget(m_chart);
    stack->addWidget(m_chartColumn);

    m_empty = new QWidget(inner);
    auto* emptyRow = new QHBoxLayout(m_empty);
    emptyRow->setContentsMargins(0, 0, 0, 0);
    emptyRow->setSpacing(8);
    auto* unknown = new UnknownText(
        QStringLiteral("None of your chats has Claude Code's record of what it sent at the start."), m_empty);
    unknown->setFont(Fonts::ui(14, Fonts::Weight::bold, true));
    emptyRow->addWidget(unknown, 0, Qt::AlignVCenter);
    auto* why = TextLabels::plainLabel(
        QStringLiteral("Your logs don't show what's inside the start. Newer versions of Claude Code write it down; it "
                       "appears here after your next chat."),
        Fonts::ui(13), Palette::textTertiary, m_empty);
    why->setWordWrap(true);
    emptyRow->addWidget(why, 1, Qt::AlignVCenter);
    stack->addWidget(m_empty);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, std::nullopt, 22, this));
    refresh();
}

void WhatsInsidePanel::setNumbers(std::shared_ptr<const StartingWeightScreen::Numbers> numbers) {
    // The numbers replaced may hold the last reference to an older analysis: it is freed on the pool.
    releaseInPool(std::exchange(m_numbers, std::move(numbers)));
    // With no numbers the starts are empty, which gives Picker::none.
    const std::vector<Analysis::StartPair> none;
    const std::vector<Analysis::StartPair>& starts = m_numbers ? m_numbers->starts : none;
    const WhatsInside::Picker kind = WhatsInside::pickerFor(starts.size());
    std::vector<std::string> listed;
    // Projects are listed only when there is something to choose, so with none the list stays
    // empty and compares equal to an earlier empty one.
    if (kind != WhatsInside::Picker::none) {
        listed.reserve(starts.size());
        for (const Analysis::StartPair& start : starts) listed.push_back(start.chat->project);
    }
    // A rebuild seldom changes the projects: the picker keeps its items then.
    if (kind != m_listedKind || listed != m_listed) {
        m_listedKind = kind;
        m_listed = std::move(listed);
        // Only the picker shown holds the projects.
        std::vector<GlassSegmented::Option> options;
        if (kind == WhatsInside::Picker::segments)
            for (const std::string& project : m_listed)
                options.push_back(
                    {QString::fromStdString(project), LogText::line(ProjectName::displayName(project)), QString()});
        m_picker->setOptions(std::move(options));
        // The drop-down's model is the ProjectList made in the constructor; it holds the projects
        // only in drop-down mode.
        static_cast<ProjectList*>(m_dropDown->model())
            ->setProjects(kind == WhatsInside::Picker::dropDown ? m_listed : std::vector<std::string>());
    }
    m_picker->setVisible(kind == WhatsInside::Picker::segments);
    m_dropDown->setVisible(kind == WhatsInside::Picker::dropDown);
    refresh();
}

void WhatsInsidePanel::pickProject(const std::string& project) {
    // The key is kept even when the current starts lack it: refresh then shows the first start,
    // and the choice takes effect again once later numbers bring that project back.
    m_project = project;
    refresh();
}

void WhatsInsidePanel::refresh() {
    static const std::vector<Analysis::StartPair> kNone;
    const std::vector<Analysis::StartPair>& starts = m_numbers ? m_numbers->starts : kNone;
    m_shown = WhatsInside::shownEntry(starts, m_project);
    m_breakdown->setVisible(m_shown.has_value());
    m_empty->setVisible(!m_shown);
    if (!m_shown) {
        // Bar and legend are cleared only if they held slices, so repeated empty refreshes rebuild
        // nothing; m_points is cleared so the next points shown are set as a new spec.
        if (!m_slices.empty()) {
            m_slices.clear();
            m_bar->setSlices({});
            fillLegend();
        }
        m_points.clear();
        m_chartColumn->hide();
        m_picker->setSelection(QString());
        m_dropDown->setCurrentIndex(-1);
        return;
    }
    const Analysis::StartPair& start = starts[*m_shown];
    m_picker->setSelection(QString::fromStdString(start.chat->project));
    // Drop-down rows follow the starts' order, as m_listed was built from them, so the row equals
    // the shown entry; count is nonzero only in drop-down mode.
    if (m_dropDown->count() > 0) m_dropDown->setCurrentIndex(static_cast<int>(*m_shown));

    const WhatsInside::Headline headline = WhatsInside::headline(start);
    m_number->setText(headline.number);
    m_caption->setText(headline.caption);
    // The bar, its legend and the chart are made again only when what they show changed.
    std::vector<WhatsInside::Slice> slices = WhatsInside::slices(*start.startup, start.chat->replies.front().context);
    if (slices != m_slices) {
        m_slices = std::move(slices);
        m_bar->setSlices(m_slices);
        fillLegend();
    }

    std::vector<WhatsInside::Point> points;
    // Histories are keyed by project, and a project without one hides the chart.
    if (const auto found = m_numbers->histories.find(start.chat->project); found != m_numbers->histories.end())
        points = WhatsInside::points(found->second);
    m_chartColumn->setVisible(!points.empty());
    // The spec is set only for new, nonempty points; m_points is updated afterwards so the next
    // refresh compares against what is drawn.
    if (!points.empty() && points != m_points) m_chart->setSpec(WhatsInside::chart(points));
    m_points = std::move(points);
}

void WhatsInsidePanel::fillLegend() {
    // Takes items from the front until the grid is empty, deleting each row widget and its layout
    // item.
    while (QLayoutItem* item = m_legendGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int64_t total = WhatsInside::total(m_slices);
    // Two to a line, in slice order.
    for (size_t i = 0; i < m_slices.size(); ++i)
        m_legendGrid->addWidget(legendRow(m_slices[i], total, m_legend), static_cast<int>(i / 2),
                                static_cast<int>(i % 2));
}

}  // namespace plovik
