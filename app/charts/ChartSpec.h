#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// What a chart shows, as plain values: the screens' builders return a ChartSpec, tests read it without a widget,
// and ChartWidget alone turns it into a drawing. x values on a time axis are seconds since 1970-01-01 UTC.
namespace plovik::charts {

// A fill that fades from `top` to `bottom` down the mark's height; equal colours give a flat fill.
struct VerticalGradient {
    QColor top;
    QColor bottom;
};

enum class Interpolation { Straight, StepEnd, Monotone };

struct LineMark {
    std::vector<double> xs;
    std::vector<double> ys;
    QColor colour;
    double width = 2;
    QVector<qreal> dash;  // empty: solid; otherwise on and off lengths in pixels
    Interpolation interpolation = Interpolation::Straight;
    QString name;  // the legend's text; empty keeps the mark out of the legend
};

// The area between a line and y = 0.
struct AreaMark {
    std::vector<double> xs;
    std::vector<double> ys;
    VerticalGradient fill;
    Interpolation interpolation = Interpolation::Straight;
    QString name;
};

enum class PointShape { Circle, Diamond };

struct Point {
    double x = 0;
    double y = 0;
    double area = 30;  // symbol area in square pixels; the drawn diameter is its square root
    PointShape shape = PointShape::Circle;
    QColor colour;
    double opacity = 1;
    int id = -1;  // reported back on hover and click
};

struct PointMark {
    std::vector<Point> points;
    QString name;
};

struct BarMark {
    std::vector<double> xs;  // bar centres before the offset
    std::vector<double> ys;
    double width = 0.8;       // in x units
    double offset = 0;        // in x units, so series stand side by side
    VerticalGradient fill;    // each bar fades over its own height
    double cornerRadius = 0;  // pixels, every corner
    QString name;
};

enum class RuleOrientation { Horizontal, Vertical };

struct RuleMark {
    RuleOrientation orientation = RuleOrientation::Horizontal;
    double value = 0;  // y for a horizontal rule, x for a vertical one
    double width = 1;
    QVector<qreal> dash;  // on and off lengths in pixels
    QColor colour;
    QString annotation;  // drawn at the rule's top leading corner, in the rule's colour made opaque
};

using Mark = std::variant<LineMark, AreaMark, PointMark, BarMark, RuleMark>;

enum class AxisScale { Linear, Logarithmic, Time };

struct Tick {
    double value = 0;
    QString label;  // made by the builder with the app's formatters
};

struct Axis {
    AxisScale scale = AxisScale::Linear;
    // Absent: chosen automatically from the range (nice steps; powers of ten on a log axis; local midnights of
    // days, weeks, months or years on a time axis).
    std::optional<std::vector<Tick>> ticks;
    // The label of an automatic tick; an empty text leaves the tick unlabelled. Absent: the number in the user's
    // locale, or the day and month on a time axis.
    std::function<QString(double value)> label;
    // Absent: from the marks, padded when degenerate; a shown linear y axis with automatic ticks widens to its outer
    // ticks, so the grid frames the data, while the x axis ends where the marks do.
    std::optional<double> min;
    std::optional<double> max;
    std::optional<QColor> grid;  // absent: no grid lines
    bool hidden = false;
    QString title;  // at the axis's trailing end
};

struct Legend {
    bool shown = false;
};

struct NoInteraction {};
// Hover and click report the id of the point nearest the pointer, when within `radius` pixels (a point exactly
// `radius` away counts only when `inclusive`).
struct NearestPoint {
    double radius = 20;
    bool inclusive = true;
};
// Hover reports the index of the x value under the pointer (the nearest of `xs`). Shared, since a chart of a long
// chat holds an x for each of its hundreds of thousands of replies and is described anew on each hover.
struct PointerIndex {
    std::shared_ptr<const std::vector<double>> xs;
};
using Interaction = std::variant<NoInteraction, NearestPoint, PointerIndex>;

struct ChartSpec {
    std::vector<Mark> marks;
    Axis x;
    Axis y;
    Legend legend;
    Interaction interaction;
};

}  // namespace plovik::charts
