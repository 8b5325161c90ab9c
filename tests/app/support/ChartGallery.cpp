#include "tests/app/support/ChartGallery.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/TextLabels.h"

#include <QDateTime>
#include <QGridLayout>
#include <QVBoxLayout>

#include <cmath>

namespace plovik::test {

namespace {

using namespace charts;

constexpr double kDay = 86'400;
constexpr int kChartHeight = 300;

// 2026-03-02, a Monday, at local midnight.
double startOfGallery() {
    return static_cast<double>(QDate(2026, 3, 2).startOfDay().toSecsSinceEpoch());
}

QString monthLabel(double seconds) {
    return userLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds)).date(),
                                 QStringLiteral("MMM yy"));
}

QString tokensLabel(double v) {
    return v == std::round(v) ? formatTokens(static_cast<int64_t>(v)) : QString();
}

Axis gridded(AxisScale scale = AxisScale::Linear) {
    Axis axis;
    axis.scale = scale;
    axis.grid = Palette::surfaceLine;
    return axis;
}

RuleMark rule(RuleOrientation orientation, double value, QColor colour, double opacity, QVector<qreal> dash,
              QString annotation = {}) {
    return RuleMark{orientation, value, 1, std::move(dash), Palette::faded(colour, opacity), std::move(annotation)};
}

// Dollars per typed message by week: a monotone area under a line with a dot on each week, and markers.
ChartSpec weeklyDollars() {
    const std::vector<double> dollars{0.42, 0.38, 0.61, 0.55, 0.31, 0.12, 0.18, 0.22, 0.2, 0.27};
    std::vector<double> weeks;
    for (size_t i = 0; i < dollars.size(); ++i) weeks.push_back(startOfGallery() + 7 * kDay * static_cast<double>(i));
    ChartSpec spec;
    spec.marks.emplace_back(AreaMark{
        weeks, dollars, {Palette::faded(Palette::accentGreen, 0.25), Qt::transparent}, Interpolation::Monotone, {}});
    spec.marks.emplace_back(LineMark{weeks, dollars, Palette::accentGreen, 2.5, {}, Interpolation::Monotone, {}});
    PointMark dots;
    for (size_t i = 0; i < weeks.size(); ++i) {
        Point p;
        p.x = weeks[i];
        p.y = dollars[i];
        p.colour = Palette::accentGreen;
        dots.points.push_back(p);
    }
    spec.marks.emplace_back(dots);
    spec.marks.emplace_back(rule(RuleOrientation::Vertical, weeks[4] + 2 * kDay, Palette::accentYellow, 0.7, {3, 3},
                                 QStringLiteral("Nudges installed")));
    spec.x = gridded(AxisScale::Time);
    spec.y = gridded();
    spec.y.label = [](double v) { return formatUSD(v); };
    return spec;
}

// A chat map: many dots on a log axis of replies with fixed ticks, sized by cost and coloured by the red line.
ChartSpec chatMap() {
    constexpr double kRedLine = 150'000;
    ChartSpec spec;
    spec.marks.emplace_back(
        rule(RuleOrientation::Horizontal, kRedLine, Palette::accentRed, 0.8, {5, 4}, QStringLiteral("red line 150K")));
    PointMark dots;
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1'664'525u + 1'013'904'223u;
        return (seed >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 0; i < 1'500; ++i) {
        Point p;
        p.x = std::max(1.0, std::round(std::pow(10.0, 3.6 * next() * next() + 0.2 * next())));
        p.y = std::round(8'000 + 30'000 * std::log10(p.x) * (0.6 + next()) + 20'000 * next());
        const double cost = std::pow(next(), 6);
        p.area = cost * 1'400 + 40;
        p.colour = p.y > kRedLine           ? Palette::accentRed
                   : p.y > kRedLine * 2 / 3 ? Palette::accentAmber
                                            : Palette::accentGreen;
        p.opacity = 0.55;
        p.id = i;
        dots.points.push_back(p);
    }
    spec.marks.emplace_back(dots);
    spec.x = gridded(AxisScale::Logarithmic);
    spec.x.ticks = std::vector<Tick>{};
    for (double v : {1.0, 10.0, 100.0, 1'000.0, 10'000.0})
        spec.x.ticks->push_back({v, formatInteger(static_cast<int64_t>(v))});
    spec.x.min = 0.8;
    spec.x.max = 12'000;
    spec.x.title = QStringLiteral("Replies (log scale)");
    spec.y = gridded();
    spec.y.label = tokensLabel;
    spec.interaction = NearestPoint{24};
    return spec;
}

// Monthly medians of main and helper chats side by side: gradient bars with rounded corners and a legend.
ChartSpec monthlyBars() {
    std::vector<double> months;
    std::vector<Tick> ticks;
    for (int m = 0; m < 6; ++m) {
        const double at = static_cast<double>(QDate(2025, 10, 1).addMonths(m).startOfDay().toSecsSinceEpoch());
        months.push_back(at);
        ticks.push_back({at, monthLabel(at)});
    }
    const double slot = 30 * kDay;
    const auto bars = [&](std::vector<double> medians, QColor colour, double offset, QString name) {
        return BarMark{months, std::move(medians), slot * 0.36, offset, {colour, Palette::faded(colour, 0.55)},
                       3,      std::move(name)};
    };
    ChartSpec spec;
    spec.marks.emplace_back(bars({18'400, 21'050, 22'900, 26'300, 31'800, 30'200}, Palette::accentGreen, -slot * 0.19,
                                 QStringLiteral("Main chats")));
    spec.marks.emplace_back(bars({9'100, 9'800, 12'400, 11'900, 14'700, 17'300}, Palette::accentPurple, slot * 0.19,
                                 QStringLiteral("Helper agents")));
    spec.x.ticks = ticks;
    spec.y = gridded();
    spec.y.label = tokensLabel;
    spec.legend.shown = true;
    return spec;
}

// The size of one chat reply by reply: area and line, the red line, compactions and a model switch as dashed
// vertical rules, and re-saves as diamonds and circles.
ChartSpec timeline() {
    std::vector<double> replies;
    std::vector<double> sizes;
    double size = 24'000;
    for (int i = 0; i < 160; ++i) {
        replies.push_back(i);
        size = (i == 70 || i == 130) ? 38'000 : size + 900 + 400 * std::sin(i * 0.7);
        sizes.push_back(size);
    }
    ChartSpec spec;
    spec.marks.emplace_back(AreaMark{
        replies, sizes, {Palette::faded(Palette::accentMint, 0.3), Qt::transparent}, Interpolation::Straight, {}});
    spec.marks.emplace_back(LineMark{replies, sizes, Palette::accentMint, 1.5, {}, Interpolation::Straight, {}});
    spec.marks.emplace_back(
        rule(RuleOrientation::Horizontal, 100'000, Palette::accentRed, 0.8, {5, 4}, QStringLiteral("red line 100K")));
    for (double at : {70.0, 130.0})
        spec.marks.emplace_back(rule(RuleOrientation::Vertical, at, Palette::accentTeal, 0.7, {2, 3}));
    spec.marks.emplace_back(rule(RuleOrientation::Vertical, 104, Palette::accentPurple, 0.7, {2, 3}));
    PointMark resaves;
    for (int i : {12, 45, 71, 98, 131, 150}) {
        Point p;
        p.x = i;
        p.y = sizes[static_cast<size_t>(i)];
        const bool expiry = i % 2 == 0;
        p.shape = expiry ? PointShape::Diamond : PointShape::Circle;
        p.area = expiry ? 70 : 40;
        p.colour = expiry ? Palette::accentAmber : Palette::accentTeal;
        resaves.points.push_back(p);
    }
    spec.marks.emplace_back(resaves);
    spec.x = gridded();
    spec.x.title = QStringLiteral("Reply number");
    spec.y = gridded();
    spec.y.label = tokensLabel;
    spec.interaction = PointerIndex{std::make_shared<const std::vector<double>>(replies)};
    return spec;
}

// Instruction files growing from chat to chat: step lines with small dots, by day.
ChartSpec steps() {
    ChartSpec spec;
    const auto series = [&](std::vector<double> days, std::vector<double> tokens, QColor colour, QString name) {
        std::vector<double> xs;
        for (double d : days) xs.push_back(startOfGallery() + d * kDay + 3'600 * 15);
        PointMark dots;
        for (size_t i = 0; i < xs.size(); ++i) {
            Point p;
            p.x = xs[i];
            p.y = tokens[i];
            p.area = 14;
            p.colour = colour;
            dots.points.push_back(p);
        }
        spec.marks.emplace_back(LineMark{xs, std::move(tokens), colour, 2, {}, Interpolation::StepEnd, name});
        spec.marks.emplace_back(std::move(dots));
    };
    series({0, 3, 4, 9, 15, 21}, {1'200, 1'450, 2'300, 2'350, 3'100, 3'050}, Palette::accentBlue,
           QStringLiteral("shop/CLAUDE.md"));
    series({2, 8, 12, 21}, {400, 650, 900, 1'500}, Palette::accentAmber, QStringLiteral("memory/MEMORY.md"));
    spec.x = Axis{};
    spec.x.scale = AxisScale::Time;
    spec.y = gridded();
    spec.y.label = tokensLabel;
    spec.legend.shown = true;
    return spec;
}

// One reply: every domain is a single value.
ChartSpec onePoint() {
    ChartSpec spec;
    spec.marks.emplace_back(AreaMark{
        {0}, {42'000}, {Palette::faded(Palette::accentMint, 0.3), Qt::transparent}, Interpolation::Straight, {}});
    spec.marks.emplace_back(LineMark{{0}, {42'000}, Palette::accentMint, 1.5, {}, Interpolation::Straight, {}});
    Point p;
    p.x = 0;
    p.y = 42'000;
    p.area = 40;
    p.colour = Palette::accentTeal;
    spec.marks.emplace_back(PointMark{{p}, {}});
    spec.x = gridded();
    spec.x.title = QStringLiteral("Reply number");
    spec.y = gridded();
    spec.y.label = tokensLabel;
    return spec;
}

PlainLabel* title(const QString& text) {
    auto* label = new PlainLabel(text);
    label->setFont(Fonts::ui(13, Fonts::Weight::semibold));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Palette::textPrimary);
    label->setPalette(colours);
    return label;
}

}  // namespace

std::vector<GalleryChart> galleryCharts() {
    return {
        {QStringLiteral("Monotone area, line and points \u00b7 time axis \u00b7 marker"), weeklyDollars()},
        {QStringLiteral("1,500 points \u00b7 log x axis, fixed ticks \u00b7 red line"), chatMap()},
        {QStringLiteral("Grouped gradient bars \u00b7 legend"), monthlyBars()},
        {QStringLiteral("Dashed rules, annotations \u00b7 diamonds and circles"), timeline()},
        {QStringLiteral("Step lines \u00b7 legend"), steps()},
        {QStringLiteral("One point"), onePoint()},
    };
}

ChartGallery::ChartGallery(QWidget* parent) : Backdrop(parent) {
    setWindowTitle(QStringLiteral("Charts"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);
    const std::vector<GalleryChart> charts = galleryCharts();
    for (size_t i = 0; i < charts.size(); ++i) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        column->addWidget(title(charts[i].title));
        auto* chart = new ChartWidget;
        chart->setFixedHeight(kChartHeight);
        chart->setSpec(charts[i].spec);
        column->addWidget(chart, 1);
        grid->addWidget(new GlassCard(content), static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
}

TileGallery::TileGallery(QWidget* parent) : Backdrop(parent) {
    setWindowTitle(QStringLiteral("Metric tiles"));
    const auto tile = [](QString label, QString icon, QColor tint, QString value, QString note) {
        MetricTileSpec spec;
        spec.label = std::move(label);
        spec.icon = std::move(icon);
        spec.tint = tint;
        spec.value = std::move(value);
        spec.note = std::move(note);
        return spec;
    };
    std::vector<MetricTileSpec> tiles;
    MetricTileSpec spent =
        tile(QStringLiteral("Spent"), QStringLiteral("dollarsign.circle.fill"), Palette::accentGreen,
             QStringLiteral("$412.80"), QStringLiteral("API-equivalent dollars over the last 30 days."));
    spent.delta = Delta{412.8, 330, Delta::Kind::Percent, true};
    spent.spark = {8.2, 11.4, 9.7, 14.2, 12.9, 16.1, 18.4};
    tiles.push_back(spent);
    MetricTileSpec cache =
        tile(QStringLiteral("Cache reuse"), QStringLiteral("arrow.triangle.2.circlepath"), Palette::accentBlue,
             QStringLiteral("71%"), QStringLiteral("Share of input read from the cache."));
    cache.delta = Delta{0.71, 0.78, Delta::Kind::Points, false};
    cache.spark = {0.8, 0.79, 0.77, 0.74, 0.72, 0.71};
    tiles.push_back(cache);
    MetricTileSpec same = tile(QStringLiteral("Chats"), QStringLiteral("bubble.left.and.bubble.right.fill"),
                               Palette::accentPurple, QStringLiteral("186"), QStringLiteral("Main chats started."));
    same.delta = Delta{186.4, 186, Delta::Kind::Percent, false};
    same.spark = {30, 26, 31, 29, 35, 35};
    tiles.push_back(same);
    MetricTileSpec unknown = tile(QStringLiteral("Plan share"), QStringLiteral("chart.pie.fill"), Palette::accentAmber,
                                  QString(), QStringLiteral("Of this month's plan price."));
    unknown.unknownReason = QStringLiteral("No plan is chosen, so there is no <price> to compare with.");
    unknown.delta = Delta{0.4, 0.2, Delta::Kind::Percent, false};
    tiles.push_back(unknown);
    MetricTileSpec one =
        tile(QStringLiteral("Biggest chat"), QStringLiteral("scalemass.fill"), Palette::accentMint,
             QStringLiteral("412K tokens"), QStringLiteral("One week of history: the trend line needs two values."));
    one.spark = {412'000};
    tiles.push_back(one);
    MetricTileSpec linked =
        tile(QStringLiteral("Red line overruns"), QStringLiteral("exclamationmark.triangle.fill"), Palette::accentRed,
             QStringLiteral("14"), QStringLiteral("Replies sent above the red line."));
    linked.delta = Delta{14, 2, Delta::Kind::Percent, true};
    linked.spark = {1, 0, 2, 2, 5, 9, 14};
    linked.link = QStringLiteral("See why");
    linked.action = [] {};
    tiles.push_back(linked);
    MetricTileSpec shrunk = tile(QStringLiteral("Tokens read"), QStringLiteral("doc.text.fill"), Palette::accentTeal,
                                 QStringLiteral("12,345,678"), QStringLiteral("Shrunk to fit beside its trend."));
    shrunk.spark = {3, 4, 4.5, 6, 5.5, 7};
    tiles.push_back(shrunk);
    MetricTileSpec cut =
        tile(QStringLiteral("Cut when even 60 % is too wide"), QStringLiteral("gauge.with.needle.fill"),
             Palette::accentYellow, QStringLiteral("$98,765,432,109.87"),
             QStringLiteral("Below 60 % of its size the value is cut."));
    cut.spark = {5, 3};
    tiles.push_back(cut);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(16);
    for (size_t i = 0; i < tiles.size(); ++i)
        grid->addWidget(new MetricTile(tiles[i]), static_cast<int>(i / 4), static_cast<int>(i % 4));
    grid->setRowStretch(2, 1);
}

}  // namespace plovik::test
