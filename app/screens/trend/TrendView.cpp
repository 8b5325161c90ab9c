/*
 * Builds the Trend screen: a hero with the grouping control, a "reading" panel shown until an
 * analysis exists, an over-time card with the measure control, chart and marker chips, and a lower
 * section holding the period table and the breaks panel. Most InsightsModel signals funnel through
 * scheduleRefresh into a single queued refresh. refresh takes weekly buckets from insights, or
 * reads other groupings from m_held, a per-snapshot cache filled by request on the pool.
 * showBuckets keeps the result and redraws the chart and table from it. Marker changes rebuild
 * only the chips and the chart. On resize, a Trend::Layout is picked, and arrangeLower lays the
 * lower cards side by side or stacked.
 */
#include "app/screens/trend/TrendView.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/trend/AddMarkerSheet.h"
#include "app/screens/trend/BreaksPanel.h"
#include "app/screens/trend/TrendTableModel.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HoverButton.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace plovik {

namespace {

constexpr int kCardSpacing = 12;
constexpr int kTableSpacing = 10;
constexpr int kLowerSpacing = 14;
constexpr int kChipSpacing = 8;
constexpr int kNothingHeight = 200;
constexpr int kRowHeight = 26;
constexpr int kHeaderHeight = 28;
constexpr int kCellPadding = 6;
// The same help key serves both panel headers on this screen.
const QString kHelp = QStringLiteral("trend");

GlassSegmented* segmented(const std::vector<GlassSegmented::Option>& options, int textSize, QWidget* parent) {
    auto* control = new GlassSegmented(parent);
    control->setOptions(options);
    control->setTextSize(textSize);
    control->setShowLabels(true);
    return control;
}

// The chip's remove button: a small cross that brightens under the pointer. Tab reaches it, and there Space, Return
// and Delete remove the marker.
class RemoveButton final : public HoverButton {
public:
    explicit RemoveButton(QWidget* parent) : HoverButton(parent) {
        setFixedSize(14, 14);
        setCursor(Qt::PointingHandCursor);
        // Focus comes only by Tab, so clicking a cross leaves keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setFocusRadius(7);
        TextLabels::setToolTip(*this, QStringLiteral("Remove this marker"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Only a bare Delete clicks the button; Delete with a modifier and every other key go to
        // HoverButton's own handling.
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        HoverButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The cross brightens from tertiary to primary text colour while hovered.
        Symbols::draw(painter, rect(), u"xmark", 9, hovered() ? Palette::textPrimary : Palette::textTertiary);
    }
};

// A user marker: its flag, label and day on a faint capsule, and a cross that removes it.
class MarkerChip final : public QWidget {
public:
    MarkerChip(const Marker& marker, InsightsModel& insights, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(6);
        // The flag is drawn in accent yellow, the same symbol as the "Add marker" button.
        row->addWidget(new SymbolIcon(QStringLiteral("flag.fill"), 10, Palette::accentYellow, 12, this));
        PlainLabel* text =
            TextLabels::plainLabel(Trend::chipText(marker), Fonts::ui(12, Fonts::Weight::semibold), {}, this);
        text->setObjectName(QStringLiteral("chipText"));
        row->addWidget(text);
        m_remove = new RemoveButton(this);
        m_remove->setObjectName(QStringLiteral("removeMarker"));
        row->addWidget(m_remove);
        // The removal rebuilds the chips, this one among them: it runs once the click has returned.
        connect(m_remove, &QAbstractButton::clicked, this,
                [model = QPointer<InsightsModel>(&insights), id = marker.id] {
                    // The model is held through a QPointer and the marker by its copied id, so the
                    // queued call refers to neither the chip nor the marker reference.
                    QMetaObject::invokeMethod(
                        model, [model, id] { model->removeMarker(id); }, Qt::QueuedConnection);
                });
        // A fixed policy keeps the chip at its size hint, which is the width MarkerChipRow
        // measures when placing it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QAbstractButton* removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // A radius of half the height gives round ends at any chip height.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, Palette::white(0.06));
    }

private:
    RemoveButton* m_remove;
};

}  // namespace

// The user's markers as chips on one row that never wraps and never widens the page: those that fit its width, then
// "and N more" for the markers without a chip shown.
class MarkerChipRow final : public QWidget {
public:
    explicit MarkerChipRow(QWidget* parent) : QWidget(parent) {
        m_more = TextLabels::plainLabel({}, Fonts::ui(12, Fonts::Weight::semibold), Palette::textTertiary, this);
        m_more->setObjectName(QStringLiteral("moreMarkers"));
        m_more->hide();
        // Ignored width lets the page give the row any width whatever its chips; the row then fits
        // chips into that width instead of asking for more.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    PlainLabel* more() const { return m_more; }

    // The chips are children of the row; `total` counts the markers, those without a chip too.
    void setChips(const std::vector<QWidget*>& chips, size_t total) {
        m_chips = chips;
        m_total = total;
        arrange();
        // The height hint can change with the new chips, so the layout is told to ask again.
        updateGeometry();
    }

    QSize sizeHint() const override {
        int height = m_more->sizeHint().height();
        // The row asks for no width, only the height of its tallest chip or of the "more" label.
        for (const QWidget* chip : m_chips) height = std::max(height, chip->sizeHint().height());
        return {0, height};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A new width can change how many chips fit, so they are placed again on every resize.
        arrange();
    }

private:
    void arrange() {
        std::vector<int> widths;
        for (const QWidget* chip : m_chips) widths.push_back(chip->sizeHint().width());
        const QFontMetrics metrics(m_more->font());
        // The label's width for a given count left over, plus 2 pixels beside the text.
        const auto moreWidth = [&metrics](size_t left) { return metrics.horizontalAdvance(Trend::moreText(left)) + 2; };
        // Trend::chipsThatFit returns how many leading chips to show, given their widths, the
        // marker total, the row width, the gap and the label width for any remainder.
        const size_t shown = Trend::chipsThatFit(widths, m_total, width(), kChipSpacing, moreWidth);
        int x = 0;
        for (size_t i = 0; i < m_chips.size(); ++i) {
            QWidget* chip = m_chips[i];
            // Chips past the fitting count are hidden but kept, so a wider row can show them again
            // without rebuilding.
            if (i >= shown) {
                chip->hide();
                continue;
            }
            const int chipHeight = chip->sizeHint().height();
            // Each chip is centred vertically in the row at its own hint width.
            chip->setGeometry(x, (height() - chipHeight) / 2, widths[i], chipHeight);
            chip->show();
            x += widths[i] + kChipSpacing;
        }
        // The label shows whenever some markers have no visible chip, either hidden here or never
        // built past Trend::kMaxChips; e.g. 7 markers with 3 chips shown read as "more" for 4.
        m_more->setVisible(shown < m_total);
        if (shown < m_total) {
            m_more->setText(Trend::moreText(m_total - shown));
            // The label is clipped to the space left, never below zero, so it never reaches past
            // the row's right edge.
            m_more->setGeometry(x, 0, std::min(moreWidth(m_total - shown), std::max(0, width() - x)), height());
        }
    }

    std::vector<QWidget*> m_chips;
    size_t m_total = 0;
    PlainLabel* m_more;
};

namespace {

// The period table at its full height: every row shows and the page scrolls, not the table. Each column has its
// least width for its texts and the gap beside them, the first taking what is left; the table is never narrower
// than that, so every column shows.
class PeriodTable final : public QTableView {
public:
    explicit PeriodTable(QWidget* parent) : QTableView(parent) {
        // The table only displays: no selection, no focus, no editing.
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setShowGrid(false);
        setWordWrap(false);
        setFrameShape(QFrame::NoFrame);
        // The vertical bar is off because heightAt always asks for every row; a horizontal bar, if
        // one appears, has its height counted in heightAt too.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Every row keeps kRowHeight, so heightAt can compute the table's height as rows times
        // that height.
        verticalHeader()->setDefaultSectionSize(kRowHeight);
        horizontalHeader()->setFixedHeight(kHeaderHeight);
        horizontalHeader()->setHighlightSections(false);
        horizontalHeader()->setSectionsClickable(false);
        // The stylesheet's padding is kCellPadding on each side, the same amount sectionWidth
        // adds, so a section holds its text plus both paddings.
        setStyleSheet(
            QStringLiteral("QTableView { background: transparent; border: none; }"
                           "QTableView::item { padding: 0 %1px; }"
                           "QHeaderView { background: transparent; }"
                           "QHeaderView::section { background: transparent; border: none;"
                           " border-bottom: 1px solid rgb(42, 43, 47); padding: 0 %1px; }")
                .arg(kCellPadding));
        // Fixed height: the layout takes the table's height from sizeHint, so the whole table
        // shows.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void fitColumns() {
        QHeaderView* header = horizontalHeader();
        // The least section size binds every column: the narrowest one's, so that none is widened past its own.
        header->setMinimumSectionSize(0);
        int narrowest = QWIDGETSIZE_MAX;
        for (int c = 0; c < Trend::kColumnCount; ++c) {
            // Only the first column stretches into spare width; the others stay at their own least
            // width.
            header->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch : QHeaderView::Fixed);
            header->resizeSection(c, sectionWidth(c));
            narrowest = std::min(narrowest, sectionWidth(c));
        }
        header->setMinimumSectionSize(narrowest);
        // The section sizes feed sizeHint, so the layout is told to re-read it.
        updateGeometry();
    }

    // Every column at its least width, with the gaps between their texts.
    static int columnsWidth() {
        int sum = 0;
        // Each column adds its minimumWidth plus 2 × 6 pixels of padding.
        for (int c = 0; c < Trend::kColumnCount; ++c) sum += sectionWidth(c);
        return sum;
    }

    // The height follows the current width: header, every row, and a scroll bar's height when the
    // width is below columnsWidth.
    QSize sizeHint() const override { return {columnsWidth(), heightAt(width())}; }
    QSize minimumSizeHint() const override { return {columnsWidth(), heightAt(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) updateGeometry();  // the scroll bar may come or go
    }
    // The page scrolls on the wheel: the table never has anything to scroll up or down.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    // A column's least width for its texts, and the padding either side of them (the gap between two columns).
    static int sectionWidth(int column) {
        // E.g. a column whose minimumWidth is 60 gets a 72-pixel section.
        return Trend::columns()[static_cast<size_t>(column)].minimumWidth + 2 * kCellPadding;
    }
    int heightAt(int width) const {
        // With no model yet, only the header is counted.
        const int rows = model() ? model()->rowCount() : 0;
        const int bar = width < columnsWidth() ? horizontalScrollBar()->sizeHint().height() : 0;
        return kHeaderHeight + rows * kRowHeight + bar;
    }
};

}  // namespace

// m_layout starts from a layout for width 1000 with no card needs; the first resizeEvent replaces
// it from the real width.
TrendView::TrendView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_insights(environment.insights),
      m_environment(environment),
      m_grouping(Trend::storedGrouping(environment.context.preferences())),
      m_measure(Trend::storedMeasure(environment.context.preferences())),
      m_layout(Trend::layoutFor(1000, 0, 0)) {
    bareColumn(this)->addWidget(m_page = new ScreenPage(this));

    m_hero = new ScreenHero(QStringLiteral("Trend"),
                            QStringLiteral("How your use changes over time, and whether a habit change worked."),
                            std::nullopt, m_page);
    std::vector<GlassSegmented::Option> groupings;
    for (const Analysis::Grouping grouping : kAllGroupings)
        groupings.push_back({QString::fromUtf8(toRaw(grouping)), Trend::groupingTitle(grouping), QString()});
    m_groupingControl = segmented(groupings, 13, m_hero);
    // The stored grouping is selected at start, so the control and m_grouping agree before any
    // click.
    m_groupingControl->setSelection(QString::fromUtf8(toRaw(m_grouping)));
    connect(m_groupingControl, &GlassSegmented::activated, this, [this](const QVariant& value) {
        // A value that names no known grouping is ignored.
        if (const std::optional<Analysis::Grouping> grouping = groupingFromRaw(value.toString().toStdString()))
            setGrouping(*grouping);
    });
    m_hero->addTrailing(m_groupingControl);
    m_page->addWidget(m_hero);

    m_reading =
        new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                       QStringLiteral("The trend appears once Plovik has read your logs."), std::nullopt, m_page);
    m_page->addWidget(m_reading);

    // The over-time card.
    auto* overTime = new QWidget;
    QVBoxLayout* column = bareColumn(overTime, kCardSpacing);
    column->addWidget(
        new PanelHeader(QStringLiteral("Over time"), QStringLiteral("chart.xyaxis.line"), kHelp, m_context, overTime));
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    std::vector<GlassSegmented::Option> measures;
    for (const Trend::Measure measure : Trend::kAllMeasures) {
        const QString raw = QString::fromUtf8(Trend::toRaw(measure));
        // A measure's option uses its raw string as both key and title.
        measures.push_back({raw, raw, QString()});
    }
    m_measureControl = segmented(measures, 12, overTime);
    m_measureControl->setSelection(QString::fromUtf8(Trend::toRaw(m_measure)));
    connect(m_measureControl, &GlassSegmented::activated, this, [this](const QVariant& value) {
        // Values that map to no measure are ignored.
        if (const std::optional<Trend::Measure> measure = fromRawIn(Trend::kMeasureRaw, value.toString().toStdString()))
            setMeasure(*measure);
    });
    controls->addWidget(m_measureControl);
    controls->addStretch(1);
    m_addMarker = new GlassPillButton(QStringLiteral("Add marker"), GlassPillButton::Kind::secondary, overTime);
    m_addMarker->setSymbol(QStringLiteral("flag.fill"));
    connect(m_addMarker, &QAbstractButton::clicked, this, &TrendView::addMarker);
    controls->addWidget(m_addMarker);
    column->addLayout(controls);
    m_chart = new charts::ChartWidget(overTime);
    column->addWidget(m_chart);
    m_nothing =
        TextLabels::plainLabel(QStringLiteral("Nothing to show yet."), Fonts::ui(13), Palette::textTertiary, overTime);
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->setWordWrap(true);
    // The placeholder keeps at least 200 pixels, so the card does not collapse when the chart
    // hides.
    m_nothing->setMinimumHeight(kNothingHeight);
    column->addWidget(m_nothing);
    m_chipRow = new MarkerChipRow(overTime);
    column->addWidget(m_chipRow);
    m_overTime = new GlassCard(overTime, std::nullopt, 22, m_page);
    m_page->addWidget(m_overTime);

    // The lower section: the period table's card and the breaks panel.
    m_lower = new QWidget(m_page);
    auto* table = new QWidget;
    QVBoxLayout* tableColumn = bareColumn(table, kTableSpacing);
    m_tableHeader =
        new PanelHeader(Trend::tableTitle(m_grouping), QStringLiteral("tablecells.fill"), kHelp, m_context, table);
    tableColumn->addWidget(m_tableHeader);
    auto* periodTable = new PeriodTable(table);
    m_table = periodTable;
    // The model is parented to this view, which owns it; the table only shows it.
    m_model = new TrendTableModel(this);
    m_table->setModel(m_model);
    // Header sections exist only once the model supplies columns, so the columns are fitted after
    // setModel.
    periodTable->fitColumns();
    tableColumn->addWidget(m_table);
    m_tableCard = new GlassCard(table, std::nullopt, 22, m_lower);
    m_breaks = new BreaksPanel(m_context, m_lower);
    m_page->addWidget(m_lower);
    // Lays out the lower section once with the starting layout; resizeEvent rebuilds it when the
    // layout changes.
    arrangeLower();

    for (const auto signal :
         {&InsightsModel::analysisChanged, &InsightsModel::weeksChanged, &InsightsModel::planMoneyChanged,
          &InsightsModel::planChanged, &InsightsModel::nudgesInstalledChanged})
        connect(&m_insights, signal, this, &TrendView::scheduleRefresh);
    // Markers change only the chips and the chart's flags; the buckets and the table stay as they
    // are.
    connect(&m_insights, &InsightsModel::markersChanged, this, [this] {
        rebuildChips();
        drawChart();
    });
    rebuildChips();
    refresh();
}

TrendView::~TrendView() = default;

void TrendView::setGrouping(Analysis::Grouping grouping) {
    // The control is set even when the grouping is unchanged, so a programmatic call also moves
    // the selection.
    m_groupingControl->setSelection(QString::fromUtf8(toRaw(grouping)));
    if (grouping == m_grouping) return;
    m_grouping = grouping;
    // The choice is written to preferences, and Trend::storedGrouping reads it at the next start.
    Trend::storeGrouping(m_context.preferences(), grouping);
    refresh();
}

void TrendView::setMeasure(Trend::Measure measure) {
    m_measureControl->setSelection(QString::fromUtf8(Trend::toRaw(measure)));
    if (measure == m_measure) return;
    m_measure = measure;
    Trend::storeMeasure(m_context.preferences(), measure);
    // Only the chart depends on the measure; the table is left as drawn.
    drawChart();
}

void TrendView::addMarker() {
    // Without a way to present sheets, the button does nothing.
    if (!m_environment.presentSheet) return;
    const std::function<void()> dismiss = m_environment.dismissSheet;
    // The dismiss function is copied into the callback, so the sheet's completion refers to
    // nothing in this view.
    auto sheet = std::make_unique<AddMarkerSheet>(m_insights, m_context.clock(), [dismiss] {
        if (dismiss) dismiss();
    });
    // No cancel action: Escape leaves the sheet up, as Return leaves it unsent.
    m_environment.presentSheet(std::move(sheet), {});
}

void TrendView::scheduleRefresh() {
    // Calls made while a refresh is pending are dropped; the flag clears just before the queued
    // refresh runs.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void TrendView::refresh() {
    const AnalysisSnapshot& analysis = m_insights.analysis();
    // With no analysis yet only the "reading" panel shows, and nothing below is touched.
    m_reading->setVisible(!analysis);
    m_overTime->setVisible(analysis != nullptr);
    m_lower->setVisible(analysis != nullptr);
    if (!analysis) return;

    // A new snapshot invalidates every held grouping, the requests in flight and the breaks
    // request, so all are asked again.
    if (analysis != m_heldFor) {
        m_heldFor = analysis;
        m_held.clear();
        m_asked.clear();
        m_breaksAsked = false;
    }
    if (!m_breaksAsked) requestBreaks(analysis);

    if (m_grouping == Analysis::Grouping::week) {
        const WeeksSnapshot& weeks = m_insights.weeks();
        // Weekly buckets come ready from insights; until they exist an empty vector stands in, and
        // the chart shows its placeholder.
        showBuckets(weeks ? weeks : std::make_shared<const std::vector<Analysis::Bucket>>(), Analysis::Grouping::week);
    } else if (const auto held = m_held.find(m_grouping); held != m_held.end()) {
        showBuckets(held->second, m_grouping);
    } else {
        request(analysis, m_grouping);
        // Until the buckets arrive the screen keeps what it shows, redrawn for what else may have changed.
        if (m_buckets) showBuckets(m_buckets, m_shownGrouping);
    }
}

void TrendView::request(const AnalysisSnapshot& analysis, Analysis::Grouping grouping) {
    // Each grouping is asked at most once per snapshot; a repeated refresh while it computes does
    // not start a second job.
    if (m_asked[grouping]) return;
    m_asked[grouping] = true;
    runInPool(
        this,
        [analysis, grouping] {
            // The work holds its own copy of the snapshot pointer, so the analysis stays alive
            // while the buckets are computed.
            return Buckets(std::make_shared<const std::vector<Analysis::Bucket>>(analysis->buckets(grouping)));
        },
        [this, analysis, grouping](Buckets buckets) {
            if (analysis != m_heldFor) return;  // numbers that have been replaced meanwhile
            m_held[grouping] = std::move(buckets);
            // Buckets for a grouping no longer chosen are kept in m_held, so switching back shows
            // them at once.
            if (grouping == m_grouping) showBuckets(m_held[grouping], grouping);
        });
}

void TrendView::requestBreaks(const AnalysisSnapshot& analysis) {
    m_breaksAsked = true;
    runInPool(
        this, [analysis] { return analysis->gapGroups(); },
        [this, analysis](const Analysis::GapGroups& groups) {
            // Breaks from a replaced snapshot are dropped, and the panel keeps what it shows.
            if (analysis == m_heldFor) m_breaks->setGroups(groups);
        });
}

void TrendView::showBuckets(Buckets buckets, Analysis::Grouping grouping) {
    m_buckets = std::move(buckets);
    m_shownGrouping = grouping;
    // The title follows the grouping actually shown, which lags m_grouping while new buckets are
    // being computed.
    m_tableHeader->titleLabel()->setCaption(Trend::tableTitle(grouping));
    drawChart();
    drawTable();
}

Money TrendView::money() const {
    // A month of the plan values every period alike.
    return m_insights.moneyForPeriod(Period::all);
}

void TrendView::drawChart() {
    const std::vector<Trend::TrendPoint> points =
        m_buckets ? Trend::points(*m_buckets, m_measure, money()) : std::vector<Trend::TrendPoint>{};
    m_chart->setVisible(!points.empty());
    m_nothing->setVisible(points.empty());
    if (!points.empty())
        m_chart->setSpec(Trend::spec(points, m_insights.markers(), m_measure, m_shownGrouping,
                                     InsightsQuestions::automaticMarker(m_insights.nudgesInstalled())));
    else
        m_nothing->setText(Trend::nothingText(m_measure, money()));
}

void TrendView::drawTable() {
    m_model->setRows(m_buckets ? Trend::tableRows(*m_buckets, m_shownGrouping, money())
                               : std::vector<Trend::TableRow>{});
    // The table's height counts its rows, so the layout must ask again after the rows change.
    m_table->updateGeometry();
}

void TrendView::rebuildChips() {
    // A cross removed from the keyboard hands the keyboard to the chip that takes its place, or to "Add marker" when
    // none does, rather than to nowhere.
    std::optional<size_t> focused;
    for (size_t i = 0; i < m_chips.size(); ++i)
        if (static_cast<MarkerChip*>(m_chips[i])->removeButton()->hasFocus()) focused = i;
    for (QWidget* chip : m_chips) delete chip;
    m_chips.clear();
    const std::vector<Marker>& markers = m_insights.markers();
    // At most Trend::kMaxChips chips are built; the remaining markers only count toward the "more"
    // label.
    const size_t count = std::min(markers.size(), Trend::kMaxChips);
    // Tab goes from "Add marker" through the crosses, in the row's order, whenever the chips were made.
    QWidget* before = m_addMarker;
    for (size_t i = 0; i < count; ++i) {
        auto* chip = new MarkerChip(markers[i], m_insights, m_chipRow);
        m_chips.push_back(chip);
        // Each cross is chained after the previous one, starting from "Add marker", so Tab follows
        // the row's order.
        QWidget::setTabOrder(before, chip->removeButton());
        before = chip->removeButton();
    }
    m_chipRow->setChips(m_chips, markers.size());
    m_chipRow->setVisible(!markers.empty());
    if (!focused) return;
    QWidget* next = m_addMarker;
    // The search starts at the removed chip's index and goes back to the nearest visible chip;
    // e.g. with the last of 4 chips focused and removed, 3 remain, min(4, 3) = 3, and index 2, the
    // chip before it, takes focus.
    for (size_t i = std::min(*focused + 1, m_chips.size()); i-- > 0;)
        if (m_chips[i]->isVisibleTo(m_chipRow)) {
            next = static_cast<MarkerChip*>(m_chips[i])->removeButton();
            break;
        }
    next->setFocus(Qt::TabFocusReason);
}

PlainLabel* TrendView::moreLabel() const {
    return m_chipRow->more();
}

void TrendView::arrangeLower() {
    // Deleting the layout leaves its widgets as children of m_lower, so a new layout can take
    // them.
    delete m_lower->layout();
    // The chart's height is set by the layout too, whether it is wide or narrow.
    m_chart->setFixedHeight(m_layout.chartHeight);
    if (m_layout.wide) {
        auto* row = new QHBoxLayout(m_lower);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kLowerSpacing);
        // Equal stretch splits the row evenly, and top alignment keeps the shorter card from
        // growing to the taller one's height.
        row->addWidget(m_tableCard, 1, Qt::AlignTop);
        row->addWidget(m_breaks, 1, Qt::AlignTop);
    } else {
        // One under the other, as two of the page's own items would stand.
        QVBoxLayout* column = bareColumn(m_lower, ScreenPage::kSpacing);
        column->addWidget(m_tableCard);
        column->addWidget(m_breaks);
    }
}

void TrendView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page's whole width, its scroll bar included, as the Dashboard takes it; the lower row is what the page
    // leaves inside its margins and beside a scroll bar, shown or not, so that the bar never flips the layout.
    const int width = event->size().width();
    // The row's width subtracts the vertical bar's hint width whether the bar shows or not, so its
    // coming or going never changes the layout.
    const int row = width - 2 * ScreenPage::kSideMargin - m_page->verticalScrollBar()->sizeHint().width();
    const int cardNeeds = std::max(m_tableCard->minimumSizeHint().width(), m_breaks->minimumSizeHint().width());
    // Each card's share when side by side is (row − 14) / 2; e.g. a 1000-pixel row gives 493,
    // which Trend::layoutFor weighs against the wider card's minimum.
    const Trend::Layout layout = Trend::layoutFor(width, (row - kLowerSpacing) / 2, cardNeeds);
    // When the layout is unchanged, nothing is rebuilt, so most resizes leave the lower section as
    // it is.
    if (layout == m_layout) return;
    m_layout = layout;
    arrangeLower();
}

}  // namespace plovik
