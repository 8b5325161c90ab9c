#pragma once

#include "app/screens/start/StartingWeight.h"
#include "app/screens/start/StartingWeightTableModel.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QTableView;

namespace plovik {

class AppContext;
class EmptyPanel;
class InsightsModel;
class PlainLabel;
class ScreenPage;
class WhatsInsidePanel;
struct ScreenEnvironment;
namespace charts {
class ChartWidget;
}

// The Starting-weight screen: how heavy chats are before the user's first message is answered. The monthly median
// of main and helper chats as a bar chart under a headline, each project's months in a table, and what the newest
// chat of a project carried at its start.
//
// Everything it shows of an analysis is worked out in one task on the work pool, again for each new analysis; the
// screen keeps what it shows until the new numbers arrive, and drops a result that a newer analysis overtook. The
// first numbers are put into the hidden panels over a few turns of the event loop and then shown at once. From
// kSideBySideWidth the month panel and the by-project panel stand side by side, else one above the other.
class StartingWeightView final : public QWidget {
    Q_OBJECT

public:
    explicit StartingWeightView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~StartingWeightView() override;

    // The numbers shown; null until the first ones arrive.
    const std::shared_ptr<const StartingWeightScreen::Numbers>& numbers() const { return m_numbers; }
    // True while the first numbers are being put in, before they show.
    bool filling() const { return m_pending != nullptr; }
    bool sideBySide() const { return m_sideBySide; }

    ScreenPage* page() const { return m_page; }
    // "Reading your chats…", shown while the model has no analysis and the screen no numbers.
    EmptyPanel* readingPanel() const { return m_reading; }
    PlainLabel* headlineNumber() const { return m_number; }
    PlainLabel* headlineCaption() const { return m_caption; }
    PlainLabel* headlineChange() const { return m_change; }
    charts::ChartWidget* monthChart() const { return m_chart; }
    QWidget* monthPanel() const { return m_monthPanel; }
    QWidget* projectPanel() const { return m_projectPanel; }
    QTableView* table() const { return m_table; }
    StartingWeightTableModel* tableModel() const { return m_model; }
    WhatsInsidePanel* whatsInside() const { return m_inside; }

private:
    void request();
    void present(StartingWeightScreen::Numbers numbers, const StartingWeightTableModel::Widest& widest);
    // Runs each step on a later turn of the event loop than the one before, unless newer numbers are asked for
    // meanwhile.
    void inTurns(std::vector<std::function<void()>> steps);
    // Puts the numbers in the month panel and the table's rows, shown or not.
    void fill(const std::shared_ptr<const StartingWeightScreen::Numbers>& numbers,
              const StartingWeightTableModel::Widest& widest);
    // Makes the numbers filled in the ones shown.
    void reveal(std::shared_ptr<const StartingWeightScreen::Numbers> numbers);
    void arrange(int width);
    void fitTable();
    void fitChart();

    AppContext& m_context;
    InsightsModel& m_insights;
    std::shared_ptr<const StartingWeightScreen::Numbers> m_numbers;
    std::shared_ptr<const StartingWeightScreen::Numbers> m_pending;  // the first ones, filled in, not shown yet
    std::shared_ptr<const Analysis> m_requested;  // the analysis of the latest task
    uint64_t m_generation = 0;
    bool m_sideBySide = false;

    ScreenPage* m_page;
    EmptyPanel* m_reading;
    QWidget* m_body;
    QGridLayout* m_panels;
    QWidget* m_monthPanel;
    PlainLabel* m_number;
    PlainLabel* m_caption;
    PlainLabel* m_change;
    charts::ChartWidget* m_chart;
    QWidget* m_projectPanel;
    QTableView* m_table;
    StartingWeightTableModel* m_model;
    WhatsInsidePanel* m_inside;
};

}  // namespace plovik
