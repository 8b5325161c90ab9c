#pragma once

#include "app/models/InsightsModel.h"
#include "app/screens/trend/Trend.h"

#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QTableView;

namespace plovik {

class AppContext;
class BreaksPanel;
class EmptyPanel;
class GlassPillButton;
class GlassSegmented;
class MarkerChipRow;
class PanelHeader;
class PlainLabel;
class ScreenHero;
class ScreenPage;
class TrendTableModel;
struct ScreenEnvironment;

namespace charts {
class ChartWidget;
}

// The Trend screen: one measure by day, week or month as bars with the user's markers (and "Nudges installed") as
// dashed rules, the markers' chips, the period table newest first and the breaks panel, side by side from a width
// of 1480 and stacked below it.
//
// The week buckets are the model's own; the day and month buckets and the all-time break groups are worked out on
// the work pool once per analysis (and grouping), and until they arrive the screen keeps what it shows.
class TrendView final : public QWidget {
    Q_OBJECT

public:
    using Buckets = std::shared_ptr<const std::vector<Analysis::Bucket>>;

    explicit TrendView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~TrendView() override;

    // The stored choices; setting one stores it and shows it as soon as its numbers are there.
    Analysis::Grouping grouping() const { return m_grouping; }
    void setGrouping(Analysis::Grouping grouping);
    Trend::Measure measure() const { return m_measure; }
    void setMeasure(Trend::Measure measure);
    // What the add-marker button does: shows the sheet over the window.
    void addMarker();

    // The grouping of the buckets on screen, and those buckets; null before any arrived.
    Analysis::Grouping shownGrouping() const { return m_shownGrouping; }
    const Buckets& shownBuckets() const { return m_buckets; }
    Trend::Layout layoutNow() const { return m_layout; }

    ScreenPage* page() const { return m_page; }
    ScreenHero* hero() const { return m_hero; }
    GlassSegmented* groupingControl() const { return m_groupingControl; }
    GlassSegmented* measureControl() const { return m_measureControl; }
    EmptyPanel* readingPanel() const { return m_reading; }
    QWidget* overTimeCard() const { return m_overTime; }
    charts::ChartWidget* chart() const { return m_chart; }
    PlainLabel* nothingLabel() const { return m_nothing; }
    GlassPillButton* addMarkerButton() const { return m_addMarker; }
    // A chip for each of the first user markers, in the model's order (Trend::kMaxChips at most); the row shows
    // those that fit it, then the count of the rest in moreLabel().
    const std::vector<QWidget*>& chips() const { return m_chips; }
    PlainLabel* moreLabel() const;
    QWidget* tableCard() const { return m_tableCard; }
    PanelHeader* tableHeader() const { return m_tableHeader; }
    QTableView* table() const { return m_table; }
    TrendTableModel* tableModel() const { return m_model; }
    BreaksPanel* breaks() const { return m_breaks; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void request(const AnalysisSnapshot& analysis, Analysis::Grouping grouping);
    void requestBreaks(const AnalysisSnapshot& analysis);
    void showBuckets(Buckets buckets, Analysis::Grouping grouping);
    void drawChart();
    void drawTable();
    void rebuildChips();
    void arrangeLower();
    Money money() const;

    AppContext& m_context;
    InsightsModel& m_insights;
    ScreenEnvironment& m_environment;

    Analysis::Grouping m_grouping;
    Trend::Measure m_measure;
    Trend::Layout m_layout;
    bool m_refreshQueued = false;

    // The numbers: the analysis whose day and month buckets are held, and what is on screen.
    AnalysisSnapshot m_heldFor;
    std::map<Analysis::Grouping, Buckets> m_held;
    std::map<Analysis::Grouping, bool> m_asked;
    bool m_breaksAsked = false;
    Buckets m_buckets;
    Analysis::Grouping m_shownGrouping = Analysis::Grouping::week;

    ScreenPage* m_page;
    ScreenHero* m_hero;
    GlassSegmented* m_groupingControl;
    EmptyPanel* m_reading;
    QWidget* m_overTime;
    GlassSegmented* m_measureControl;
    GlassPillButton* m_addMarker;
    charts::ChartWidget* m_chart;
    PlainLabel* m_nothing;
    MarkerChipRow* m_chipRow;
    std::vector<QWidget*> m_chips;
    QWidget* m_lower;
    QWidget* m_tableCard;
    PanelHeader* m_tableHeader;
    QTableView* m_table;
    TrendTableModel* m_model;
    BreaksPanel* m_breaks;
};

}  // namespace plovik
