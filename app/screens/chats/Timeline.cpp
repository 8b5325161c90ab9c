#include "app/screens/chats/Timeline.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/screens/chats/ChatDetailText.h"

#include <cmath>

namespace plovik::Timeline {

namespace {

constexpr double kAreaOpacity = 0.3;
constexpr double kLineWidth = 1.5;
constexpr double kRedLineOpacity = 0.8;
const QVector<qreal> kRedLineDash = {5, 4};
constexpr double kEventOpacity = 0.7;
const QVector<qreal> kEventDash = {2, 3};
constexpr double kHoverOpacity = 0.6;
constexpr double kDiamondArea = 70;
constexpr double kCircleArea = 40;

charts::RuleMark verticalRule(double x, QColor colour, QVector<qreal> dash) {
    charts::RuleMark rule;
    rule.orientation = charts::RuleOrientation::Vertical;
    rule.value = x;
    rule.dash = std::move(dash);
    rule.colour = colour;
    return rule;
}

}  // namespace

charts::ChartSpec spec(const std::vector<ReplyPoint>& points, int64_t redLine, std::optional<size_t> hover) {
    using namespace charts;
    ChartSpec chart;
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (const ReplyPoint& point : points) {
        xs.push_back(static_cast<double>(point.index));
        ys.push_back(static_cast<double>(point.context));
    }
    chart.marks.emplace_back(AreaMark{
        xs, ys,
        VerticalGradient{Palette::faded(Palette::accentMint, kAreaOpacity), Palette::faded(Palette::accentMint, 0)},
        Interpolation::Straight, QString()});
    chart.marks.emplace_back(LineMark{xs, ys, Palette::accentMint, kLineWidth, {}, Interpolation::Straight, {}});

    RuleMark red;
    red.value = static_cast<double>(redLine);
    red.dash = kRedLineDash;
    red.colour = Palette::faded(Palette::accentRed, kRedLineOpacity);
    red.annotation = redLineText(redLine);
    chart.marks.emplace_back(red);

    for (const ReplyPoint& point : points)
        if (point.compaction)
            chart.marks.emplace_back(verticalRule(static_cast<double>(point.index),
                                                  Palette::faded(Palette::accentTeal, kEventOpacity), kEventDash));
    for (const ReplyPoint& point : points)
        if (point.modelSwitch)
            chart.marks.emplace_back(verticalRule(static_cast<double>(point.index),
                                                  Palette::faded(Palette::accentPurple, kEventOpacity), kEventDash));

    PointMark resaves;
    for (const ReplyPoint& point : points) {
        if (!point.resave || *point.resave == ResaveCause::first) continue;
        Point dot;
        dot.x = static_cast<double>(point.index);
        dot.y = static_cast<double>(point.context);
        const bool expiry = *point.resave == ResaveCause::expiry;
        dot.area = expiry ? kDiamondArea : kCircleArea;
        dot.shape = expiry ? PointShape::Diamond : PointShape::Circle;
        dot.colour = ChatDetailText::causeColour(*point.resave);
        dot.id = static_cast<int>(point.index);
        resaves.points.push_back(dot);
    }
    chart.marks.emplace_back(std::move(resaves));

    if (hover && *hover < points.size())
        chart.marks.emplace_back(verticalRule(static_cast<double>(points[*hover].index),
                                              Palette::faded(Palette::textTertiary, kHoverOpacity), {}));

    chart.x.grid = Palette::surfaceLine;
    chart.x.title = QStringLiteral("Reply number");
    chart.y.grid = Palette::surfaceLine;
    chart.y.label = [](double value) {
        return value == std::floor(value) && std::isfinite(value) ? formatTokens(static_cast<int64_t>(value))
                                                                  : QString();
    };
    chart.interaction = PointerIndex{std::move(xs)};
    return chart;
}

QString redLineText(int64_t redLine) {
    return QStringLiteral("red line ") + QString::number(redLine / 1000) + u'K';
}

std::optional<size_t> hoveredReply(int index, size_t count) {
    if (index < 0 || static_cast<size_t>(index) >= count) return std::nullopt;
    return static_cast<size_t>(index);
}

ReadOut readOut(const ReplyPoint& point, const Money& money) {
    ReadOut out;
    out.reply = QStringLiteral("Reply ") + QString::number(point.index + 1);
    out.details = formatDateTime(point.t.micros) + QStringLiteral(" · size ") + formatTokens(point.context) +
                  QStringLiteral(" · saved ") + formatTokens(point.cacheWrite);
    if (point.gapMinutes) out.details += QStringLiteral(" · after ") + formatMinutes(*point.gapMinutes);
    if (point.usd) out.details += QStringLiteral(" · ") + money.textOrDash(point.usd);
    if (point.resave) {
        out.cause = ChatDetailText::causeLabel(*point.resave);
        out.causeColour = ChatDetailText::causeColour(*point.resave);
    }
    return out;
}

std::array<LegendItem, 4> legend() {
    return {{
        {QStringLiteral("diamond.fill"), Palette::accentRed, QStringLiteral("Comeback re-save")},
        {QStringLiteral("circle.fill"), Palette::accentAmber, QStringLiteral("Other re-save")},
        {QStringLiteral("line.diagonal"), Palette::accentTeal, QStringLiteral("Compaction")},
        {QStringLiteral("line.diagonal"), Palette::accentPurple, QStringLiteral("Model switch")},
    }};
}

}  // namespace plovik::Timeline
