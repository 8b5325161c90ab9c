/*
 * Turns a chat's reply points into a chart description and the texts around it. `chart` runs once
 * per chat and gathers the thinned sizes, the event positions, the re-save dots and the x of every
 * reply. `spec` then builds the marks from that `Chart` on each redraw or hover change, so a
 * pointer move never walks the replies again. `readOut`, `hoveredReply` and `legend` supply the
 * row under the chart.
 */
#include "app/screens/chats/Timeline.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/screens/chats/ChatDetailText.h"

#include <cmath>
#include <memory>
#include <utility>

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

Chart chart(const std::vector<ReplyPoint>& points, int columns) {
    Chart out;
    // Shared, because the finished `Chart` keeps these xs and `spec` hands the same vector to the
    // pointer interaction without copying it.
    auto xs = std::make_shared<std::vector<double>>();
    std::vector<double> ys;
    xs->reserve(points.size());
    ys.reserve(points.size());
    for (const ReplyPoint& point : points) {
        const auto x = static_cast<double>(point.index);
        xs->push_back(x);
        ys.push_back(static_cast<double>(point.context));
        if (point.compaction) out.compactions.push_back(x);
        if (point.modelSwitch) out.modelSwitches.push_back(x);
        // A reply with no re-save, or whose re-save cause is `first`, gets no dot.
        if (!point.resave || *point.resave == ResaveCause::first) continue;
        charts::Point dot;
        dot.x = x;
        dot.y = ys.back();
        // Expiry re-saves get the larger diamond (area 70) and all other causes a circle (area
        // 40), so the two read apart at a glance.
        const bool expiry = *point.resave == ResaveCause::expiry;
        dot.area = expiry ? kDiamondArea : kCircleArea;
        dot.shape = expiry ? charts::PointShape::Diamond : charts::PointShape::Circle;
        dot.colour = ChatDetailText::causeColour(*point.resave);
        // The id is the reply's index, so a dot leads back to its reply.
        dot.id = static_cast<int>(point.index);
        out.resaves.push_back(dot);
    }
    // With no points the range is a default `Range`; otherwise it runs from the first point's x to
    // the last point's x.
    const charts::Range range = xs->empty() ? charts::Range{} : charts::Range{xs->front(), xs->back()};
    out.sizes = charts::decimated(*xs, ys, range, columns);
    out.area = charts::peaks(*xs, ys, range, columns);
    // The move must come after `decimated` and `peaks`: both read through `xs`, which is null once
    // moved.
    out.replies = std::move(xs);
    return out;
}

charts::ChartSpec spec(const Chart& chart, int64_t redLine, std::optional<size_t> hover) {
    using namespace charts;
    ChartSpec spec;
    // The area fades from 30% mint at the top to fully transparent.
    spec.marks.emplace_back(AreaMark{
        chart.area.xs, chart.area.ys,
        VerticalGradient{Palette::faded(Palette::accentMint, kAreaOpacity), Palette::faded(Palette::accentMint, 0)},
        Interpolation::Straight, QString()});
    spec.marks.emplace_back(
        LineMark{chart.sizes.xs, chart.sizes.ys, Palette::accentMint, kLineWidth, {}, Interpolation::Straight, {}});

    RuleMark red;
    red.value = static_cast<double>(redLine);
    red.dash = kRedLineDash;
    red.colour = Palette::faded(Palette::accentRed, kRedLineOpacity);
    red.annotation = redLineText(redLine);
    spec.marks.emplace_back(red);

    // Each compaction gets a teal dashed rule and each model switch a purple one, both in the
    // 2-on, 3-off dash.
    for (double x : chart.compactions)
        spec.marks.emplace_back(verticalRule(x, Palette::faded(Palette::accentTeal, kEventOpacity), kEventDash));
    for (double x : chart.modelSwitches)
        spec.marks.emplace_back(verticalRule(x, Palette::faded(Palette::accentPurple, kEventOpacity), kEventDash));
    spec.marks.emplace_back(PointMark{chart.resaves, {}});

    // The hover rule is added only for an index inside the reply list; with no hover or no replies
    // the spec has no hover rule.
    if (hover && chart.replies && *hover < chart.replies->size())
        spec.marks.emplace_back(
            verticalRule((*chart.replies)[*hover], Palette::faded(Palette::textTertiary, kHoverOpacity), {}));

    spec.x.grid = Palette::surfaceLine;
    spec.x.title = QStringLiteral("Reply number");
    spec.y.grid = Palette::surfaceLine;
    // Only whole, finite values get a label. The finiteness check keeps infinity, which equals its
    // own floor, from reaching the integer cast.
    spec.y.label = [](double value) {
        return value == std::floor(value) && std::isfinite(value) ? formatTokens(static_cast<int64_t>(value))
                                                                  : QString();
    };
    spec.interaction = PointerIndex{chart.replies};
    return spec;
}

QString redLineText(int64_t redLine) {
    return QStringLiteral("red line ") + QString::number(redLine / 1000) + u'K';
}

std::optional<size_t> hoveredReply(int index, size_t count) {
    // For example, -1 gives no reply, and index 5 with a count of 5 is one past the end, so it
    // also gives none.
    if (index < 0 || static_cast<size_t>(index) >= count) return std::nullopt;
    return static_cast<size_t>(index);
}

ReadOut readOut(const ReplyPoint& point, const Money& money) {
    ReadOut out;
    // Indices start at zero and the label counts from one, so index 0 reads "Reply 1".
    out.reply = QStringLiteral("Reply ") + QString::number(point.index + 1);
    out.details = formatDateTime(point.t.micros) + QStringLiteral(" · size ") + formatTokens(point.context) +
                  QStringLiteral(" · saved ") + formatTokens(point.cacheWrite);
    // The gap and the dollar part are appended only when the point has them, so a reply without
    // them has a shorter line.
    if (point.gapMinutes) out.details += QStringLiteral(" · after ") + formatMinutes(*point.gapMinutes);
    if (point.usd) out.details += QStringLiteral(" · ") + money.textOrDash(point.usd);
    // With no re-save, `cause` stays empty, and the panel hides its cause label.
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
