#include "app/screens/start/StartingWeightView.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/start/StartingWeightTableModel.h"
#include "app/screens/start/WhatsInsidePanel.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik {

namespace {

using namespace StartingWeightScreen;

constexpr int kRowSpacing = 14;
constexpr int kColumnGap = 16;
constexpr int kLineHeight = 22;  // a 12-pixel line and the 7 pixels between lines
const QString kHelpTopic = QStringLiteral("startingWeight");

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A panel's content in the glass card, the card filling the panel.
QWidget* carded(QWidget* content, QWidget* parent) {
    auto* panel = new QWidget(parent);
    column(panel, 0)->addWidget(new GlassCard(content, std::nullopt, 22, panel));
    return panel;
}

// The panel's height for its content now: the layouts between the content and the panel keep the hints they worked
// out until their next turn, which has not come when the content has only just changed.
int freshHeight(QWidget* panel, QWidget* content) {
    for (QWidget* widget = content; widget; widget = widget->parentWidget()) {
        if (widget->layout()) widget->layout()->invalidate();
        if (widget == panel) break;
    }
    return panel->sizeHint().height();
}

// The by-project table, which can measure a column on one line rather than on all of them.
class ProjectTable final : public QTableView {
public:
    using QTableView::QTableView;

    // What the column needs to show its title and `row`'s text (no line when -1), as resizing it to its contents
    // would give were `row` its only line.
    int contentWidth(int column, int row) const {
        int width = horizontalHeader()->sectionSizeHint(column);
        if (row < 0) return width;
        const QModelIndex index = model()->index(row, column);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int cell = itemDelegateForIndex(index)->sizeHint(option, index).width() + (showGrid() ? 1 : 0);
        return std::max(width, cell);
    }
};

QDate localDate(Instant now) {
    return QDateTime::fromMSecsSinceEpoch(now.micros / 1000).date();
}

}  // namespace

StartingWeightView::StartingWeightView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_context(environment.context), m_insights(environment.insights) {
    m_page = new ScreenPage(this);
    column(this, 0)->addWidget(m_page);
    m_page->addWidget(new ScreenHero(
        QStringLiteral("Starting weight"),
        QStringLiteral("How much every chat carries before your first message: instructions, tools, CLAUDE.md and "
                       "memory."),
        std::nullopt, m_page));

    m_reading = new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                               QStringLiteral("Starting weight appears once Plovik has read your logs."));
    m_page->addWidget(m_reading);

    m_body = new QWidget(m_page);
    QVBoxLayout* body = column(m_body, ScreenPage::kSpacing);
    auto* panels = new QWidget(m_body);
    m_panels = new QGridLayout(panels);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setHorizontalSpacing(kRowSpacing);
    m_panels->setVerticalSpacing(ScreenPage::kSpacing);
    body->addWidget(panels);

    // The month panel.
    auto* month = new QWidget;
    QVBoxLayout* monthColumn = column(month, 12);
    monthColumn->addWidget(new PanelHeader(QStringLiteral("Median starting weight by month"),
                                           QStringLiteral("scalemass.fill"), kHelpTopic, m_context, month));
    auto* headline = new QWidget(month);
    auto* headlineRow = new QGridLayout(headline);
    headlineRow->setContentsMargins(0, 0, 0, 0);
    headlineRow->setHorizontalSpacing(10);
    m_number = TextLabels::plainLabel(QString(), Fonts::ui(34, Fonts::Weight::heavy), std::nullopt, headline);
    m_caption = TextLabels::plainLabel(QString(), Fonts::ui(13), Palette::textSecondary, headline);
    m_change = TextLabels::plainLabel(QString(), Fonts::ui(12, Fonts::Weight::semibold), std::nullopt, headline);
    headlineRow->addWidget(m_number, 0, 0, Qt::AlignBaseline);
    headlineRow->addWidget(m_caption, 0, 1, Qt::AlignBaseline);
    headlineRow->addWidget(m_change, 0, 2, Qt::AlignBaseline);
    headlineRow->setColumnStretch(3, 1);
    monthColumn->addWidget(headline);
    m_chart = new charts::ChartWidget(month);
    m_chart->setFixedHeight(kStackedChartHeight);
    monthColumn->addWidget(m_chart);
    m_monthPanel = carded(month, panels);

    // The by-project panel: a table of every project and month, as tall as its lines; the page scrolls.
    auto* byProject = new QWidget;
    QVBoxLayout* projectColumn = column(byProject, 10);
    projectColumn->addWidget(new PanelHeader(QStringLiteral("By project (main chats)"), QStringLiteral("folder.fill"),
                                             kHelpTopic, m_context, byProject));
    m_model = new StartingWeightTableModel(this);
    m_table = new ProjectTable(byProject);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->viewport()->setAutoFillBackground(false);
    m_table->setAutoFillBackground(false);
    m_table->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"
                                          "QHeaderView::section { background: transparent; border: none; "
                                          "padding: 0px 4px 4px 4px; }"));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kLineHeight);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    projectColumn->addWidget(m_table);
    m_projectPanel = carded(byProject, panels);

    m_inside = new WhatsInsidePanel(m_context, m_body);
    body->addWidget(m_inside);
    m_page->addWidget(m_body);
    m_body->hide();

    connect(m_page, &ScreenPage::widthChanged, this, &StartingWeightView::arrange);
    connect(&m_insights, &InsightsModel::analysisChanged, this, &StartingWeightView::request);
    arrange(m_page->pageWidth());
    request();
}

StartingWeightView::~StartingWeightView() = default;

void StartingWeightView::request() {
    std::shared_ptr<const Analysis> analysis = m_insights.analysis();
    // The reading card until there is an analysis; its first numbers follow in a moment, and later ones replace
    // what the screen shows only once they are there.
    m_reading->setVisible(!m_numbers && !analysis);
    if (!analysis || analysis == m_requested) return;
    // The numbers hold their analysis: whatever of an older one this screen lets go may be its last reference, a
    // million replies that the GUI thread must not spend a good part of a second freeing. They go on the pool.
    releaseInPool(std::exchange(m_requested, analysis));
    const uint64_t generation = ++m_generation;
    const QDate today = localDate(m_context.clock().now());
    runInPool(
        this,
        [analysis, today] {
            Numbers computed = StartingWeightScreen::numbers(analysis, today);
            const StartingWeightTableModel::Widest widest = StartingWeightTableModel::widestRows(computed.table);
            return std::make_pair(std::move(computed), widest);
        },
        [this, generation](std::pair<Numbers, StartingWeightTableModel::Widest> computed) {
            if (generation == m_generation)
                present(std::move(computed.first), computed.second);
            else
                releaseInPool(std::move(computed.first));
        });
}

void StartingWeightView::present(Numbers computed, const StartingWeightTableModel::Widest& widest) {
    auto numbers = std::make_shared<const Numbers>(std::move(computed));
    fill(numbers, widest);
    if (!m_body->isHidden()) {
        fitTable();
        m_inside->setNumbers(numbers);
        reveal(std::move(numbers));
        return;
    }
    // The first numbers. The first measuring of each text and font (shaping it, loading the font's size) and the
    // first layout and paint of the body are each a few milliseconds of the GUI thread: all at once, more than a
    // frame. Each part takes a turn of its own, the body staying hidden until the last.
    releaseInPool(std::exchange(m_pending, std::move(numbers)));
    inTurns({[this] { fitTable(); }, [this] { m_inside->setNumbers(m_pending); },
             [this] {
                 for (QWidget* widget : m_body->findChildren<QWidget*>()) widget->sizeHint();
             },
             [this] { reveal(std::exchange(m_pending, nullptr)); }});
}

void StartingWeightView::inTurns(std::vector<std::function<void()>> steps) {
    if (steps.empty()) return;
    // A timer rather than a queued call: queued calls run in the same turn as the layouts and paints posted before
    // them, timers only once those are done.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this,
            [this, timer, generation = m_generation, steps = std::move(steps)]() mutable {
                timer->deleteLater();
                if (generation != m_generation) return;  // newer numbers have taken over
                steps.front()();
                steps.erase(steps.begin());
                inTurns(std::move(steps));
            });
    timer->start(0);
}

void StartingWeightView::fill(const std::shared_ptr<const Numbers>& numbers,
                              const StartingWeightTableModel::Widest& widest) {
    const Headline& headline = numbers->headline;
    m_number->setText(headline.number);
    m_caption->setText(headline.caption);
    m_change->setVisible(headline.change.has_value());
    m_change->setText(headline.change.value_or(QString()));
    TextLabels::setTextColour(*m_change, headline.changeColour);
    m_chart->setSpec(numbers->chart);
    m_model->setRows({numbers, &numbers->table}, widest);
}

void StartingWeightView::reveal(std::shared_ptr<const Numbers> numbers) {
    std::shared_ptr<const Numbers> old = std::exchange(m_numbers, std::move(numbers));
    m_reading->hide();
    m_body->show();
    fitChart();
    releaseInPool(std::move(old));
    // Once the page has laid the table out at its width, its panel's height is final.
    QMetaObject::invokeMethod(this, &StartingWeightView::fitChart, Qt::QueuedConnection);
}

void StartingWeightView::arrange(int width) {
    const bool side = width >= kSideBySideWidth;
    if (side == m_sideBySide && m_panels->count() > 0) return;
    m_sideBySide = side;
    m_panels->removeWidget(m_monthPanel);
    m_panels->removeWidget(m_projectPanel);
    for (int i = 0; i < 2; ++i) {
        m_panels->setColumnStretch(i, 0);
        m_panels->setRowStretch(i, 0);
    }
    if (side) {
        m_panels->addWidget(m_monthPanel, 0, 0, Qt::AlignTop);
        m_panels->addWidget(m_projectPanel, 0, 1, Qt::AlignTop);
        m_panels->setColumnStretch(0, 1);
        m_projectPanel->setFixedWidth(kByProjectWidth);
    } else {
        m_panels->addWidget(m_monthPanel, 0, 0);
        m_panels->addWidget(m_projectPanel, 1, 0);
        m_panels->setColumnStretch(0, 1);
        m_projectPanel->setMinimumWidth(0);
        m_projectPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    fitChart();
    QMetaObject::invokeMethod(this, &StartingWeightView::fitChart, Qt::QueuedConnection);
}

void StartingWeightView::fitTable() {
    // Each column is measured on its widest line alone, found with the numbers: measuring all of them through the
    // style, as resizing to contents does, takes seconds for a table of a few thousand lines.
    QHeaderView* header = m_table->horizontalHeader();
    const auto* table = static_cast<const ProjectTable*>(m_table);
    for (int column = StartingWeightTableModel::month; column < StartingWeightTableModel::columnCount_; ++column)
        header->resizeSection(column, table->contentWidth(column, m_model->widestRow(column)) + kColumnGap);
    header->setSectionResizeMode(StartingWeightTableModel::project, QHeaderView::Stretch);
    m_table->setFixedHeight(header->sizeHint().height() + m_model->rowCount() * kLineHeight);
}

void StartingWeightView::fitChart() {
    int height = kStackedChartHeight;
    if (m_sideBySide) {
        // The month panel takes the by-project panel's height, its chart taking what the rest leaves, within bounds.
        const int rest = freshHeight(m_monthPanel, m_chart) - m_chart->maximumHeight();
        height = std::clamp(freshHeight(m_projectPanel, m_table) - rest, kMinChartHeight, kMaxChartHeight);
    }
    m_chart->setFixedHeight(height);
}

}  // namespace plovik
