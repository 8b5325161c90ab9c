#pragma once

#include "app/screens/start/StartingWeight.h"
#include "app/screens/start/WhatsInside.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;

namespace plovik {

class AppContext;
class GlassSegmented;
class PlainLabel;
namespace charts {
class ChartWidget;
}

// One chat start as a bar of its parts, clipped to a capsule, 2 pixels between pieces; hovering a piece names it.
class SliceBar final : public QWidget {
    Q_OBJECT

public:
    explicit SliceBar(QWidget* parent = nullptr);

    void setSlices(std::vector<WhatsInside::Slice> slices);
    // The pieces at the current width, left to right.
    std::vector<QRectF> pieces() const;

    QSize sizeHint() const override { return {200, WhatsInside::kBarHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<WhatsInside::Slice> m_slices;
    std::vector<WhatsInside::Point> m_points;  // the chart's
    WhatsInside::Picker m_listedKind = WhatsInside::Picker::none;
    std::vector<std::string> m_listed;  // the projects of the picker shown, in its order
    int m_hovered = -1;
};

// What the newest chat of a project carried before its first message: a headline, the bar of its parts with a legend,
// and the project's instruction files and memory over time. With two or more projects a picker chooses the project
// (segments for a handful, a drop-down for more); the choice lasts while the panel does, and falls back to the newest
// chat when a rebuild no longer has it.
// Everything it shows comes from the numbers the screen hands it; it computes only which entry to show.
class WhatsInsidePanel final : public QWidget {
    Q_OBJECT

public:
    explicit WhatsInsidePanel(AppContext& context, QWidget* parent = nullptr);

    void setNumbers(std::shared_ptr<const StartingWeightScreen::Numbers> numbers);
    // What picking a project does: shows that project's newest chat.
    void pickProject(const std::string& project);

    std::optional<size_t> shownIndex() const { return m_shown; }
    const std::vector<WhatsInside::Slice>& slices() const { return m_slices; }
    GlassSegmented* picker() const { return m_picker; }
    QComboBox* dropDown() const { return m_dropDown; }
    PlainLabel* numberLabel() const { return m_number; }
    PlainLabel* captionLabel() const { return m_caption; }
    SliceBar* bar() const { return m_bar; }
    QWidget* legend() const { return m_legend; }
    charts::ChartWidget* chart() const { return m_chart; }
    // The "UNKNOWN" row shown when no chat has a recorded start.
    QWidget* emptyState() const { return m_empty; }

private:
    void refresh();
    void fillLegend();

    std::shared_ptr<const StartingWeightScreen::Numbers> m_numbers;
    std::optional<std::string> m_project;
    std::optional<size_t> m_shown;
    std::vector<WhatsInside::Slice> m_slices;
    std::vector<WhatsInside::Point> m_points;  // the chart's
    WhatsInside::Picker m_listedKind = WhatsInside::Picker::none;
    std::vector<std::string> m_listed;  // the projects of the picker shown, in its order

    GlassSegmented* m_picker;
    QComboBox* m_dropDown;
    QWidget* m_breakdown;
    PlainLabel* m_number;
    PlainLabel* m_caption;
    SliceBar* m_bar;
    QWidget* m_legend;
    QGridLayout* m_legendGrid;
    QWidget* m_chartColumn;
    charts::ChartWidget* m_chart;
    QWidget* m_empty;
};

}  // namespace plovik
