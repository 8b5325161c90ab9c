/*
 * Works out the Trend screen's values from the analysis buckets. These are each period's value of
 * the chosen measure, the chart specification with its bars, marker rules and date ticks, the
 * period table's text and colours, how many marker chips fit a row, and the layout for a page
 * width. The stored grouping and measure pass through the preferences as raw text. Money measures
 * pass through converted, so a plan without a rate yields no value, and nothingText then gives the
 * reason.
 */
#include "app/screens/trend/Trend.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/models/Period.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"

#include <algorithm>
#include <map>

namespace plovik::Trend {

namespace {

// A week bar is 0.8 × 604,800 = 483,840 seconds wide.
constexpr double kBarShare = 0.8;  // of a period's width; the rest is the gap between bars
constexpr double kBarRadius = 3;
constexpr double kGradientBottom = 0.55;
constexpr double kRuleOpacity = 0.8;
const QVector<qreal> kRuleDash = {3, 3};
// Compared with the red-line fraction, not the percent: above one half, the table cell turns red.
constexpr double kRedLineAlarm = 0.5;
constexpr double kDay = 86'400;

const QString kEnDash = QStringLiteral("\u2013");

bool isMoney(Measure measure) {
    return measure != Measure::redLine;
}

// The room left past a marker after the last bar, so that its label is not drawn on the plot's edge.
double markerPadding(Analysis::Grouping grouping) {
    switch (grouping) {
        case Analysis::Grouping::day:
            return 2 * kDay;
        case Analysis::Grouping::week:
            return 7 * kDay;
        case Analysis::Grouping::month:
            break;
    }
    return 30 * kDay;
}

}  // namespace

Analysis::Grouping storedGrouping(const Preferences& preferences) {
    return preferences.rawValue(PreferenceKeys::trendGrouping, kGroupingRaw);
}

void storeGrouping(Preferences& preferences, Analysis::Grouping grouping) {
    preferences.set(PreferenceKeys::trendGrouping, PreferenceValue::text(QString::fromUtf8(plovik::toRaw(grouping))));
}

Measure storedMeasure(const Preferences& preferences) {
    return preferences.rawValue(PreferenceKeys::trendMeasure, kMeasureRaw);
}

void storeMeasure(Preferences& preferences, Measure measure) {
    preferences.set(PreferenceKeys::trendMeasure, PreferenceValue::text(QString::fromUtf8(toRaw(measure))));
}

QString groupingTitle(Analysis::Grouping grouping) {
    QString raw = QString::fromUtf8(plovik::toRaw(grouping));
    raw[0] = raw[0].toUpper();
    return raw;
}

std::optional<double> converted(double dollars, const Money& money) {
    // API-plan dollars need no conversion; other plans multiply by the rate, so $12 at a rate of
    // 0.5 gives 6.
    if (money.plan == Plan::api) return dollars;
    if (!money.rate) return std::nullopt;
    return dollars * *money.rate;
}

std::optional<double> value(const PeriodSummary& summary, Measure measure, const Money& money) {
    switch (measure) {
        case Measure::perMessage:
            // Without typed messages there is no per-message cost, so the period gets no value
            // rather than a division by zero.
            if (summary.typedMessages < 1) return std::nullopt;
            return converted(summary.usd.total() / static_cast<double>(summary.typedMessages), money);
        case Measure::usd:
            return converted(summary.usd.total(), money);
        case Measure::redLine:
            if (summary.mainReplies < 1) return std::nullopt;
            // A percent of main replies: 3 red-line replies out of 12 give 25.
            return static_cast<double>(summary.habits.redLineReplies) / static_cast<double>(summary.mainReplies) * 100;
        case Measure::comebacks:
            break;
    }
    // Comebacks falls through the switch to the dollars of the period's big comebacks.
    return converted(summary.habits.bigComebacks.usd, money);
}

QColor barColour(Measure measure) {
    return measure == Measure::perMessage || measure == Measure::usd ? Palette::accentGreen : Palette::accentRed;
}

QString yLabel(Measure measure, double value) {
    if (isMoney(measure)) return Money::dollarText(value);
    return roundedText(value) + u'%';
}

std::vector<TrendPoint> points(const std::vector<Analysis::Bucket>& buckets, Measure measure, const Money& money) {
    std::vector<TrendPoint> out;
    // Periods without a value are dropped, so there can be fewer points than buckets, and such a
    // period leaves empty room in the chart rather than a zero bar.
    for (const Analysis::Bucket& bucket : buckets)
        if (const std::optional<double> v = value(bucket.summary, measure, money))
            out.push_back({bucket.start, bucket.end, bucket.label, *v});
    return out;
}

QString nothingText(Measure measure, const Money& money) {
    // Only money measures can lack a rate; when noRateText gives a reason, it replaces the generic
    // text.
    if (const std::optional<QString> why = isMoney(measure) ? money.noRateText() : std::nullopt) return *why;
    return QStringLiteral("Nothing to show yet.");
}

std::vector<Marker> visibleMarkers(const std::vector<Marker>& markers, const std::vector<TrendPoint>& points) {
    std::vector<Marker> shown;
    if (points.empty()) return shown;
    // From the first period's start to a year past the last period's end.
    const double first = points.front().start.seconds();
    // Both bounds are inclusive: a marker exactly on the first start or on the reach is kept.
    const double reach = points.back().end.seconds() + kMarkerReachSeconds;
    std::copy_if(markers.begin(), markers.end(), std::back_inserter(shown), [&](const Marker& marker) {
        const double x = instantOf(marker.date).seconds();
        return x >= first && x <= reach;
    });
    return shown;
}

QDate dayOf(const std::string& label) {
    const QString text = QString::fromStdString(label);
    // A seven-character "yyyy-mm" gets "-01" appended to parse as the month's first day, ten
    // characters parse as a full ISO date, and any other length gives an invalid date.
    if (text.size() == 7) return QDate::fromString(text + QStringLiteral("-01"), Qt::ISODate);
    if (text.size() == 10) return QDate::fromString(text, Qt::ISODate);
    return {};
}

QString periodLabel(const std::string& label, Analysis::Grouping grouping) {
    const QDate day = dayOf(label);
    switch (grouping) {
        case Analysis::Grouping::day:
            return formatCalendarDate(day, u"EEEMMMd");
        case Analysis::Grouping::week:
            return QStringLiteral("Week of ") + formatCalendarDate(day, u"MMMd");
        case Analysis::Grouping::month:
            break;
    }
    return formatCalendarDate(day, u"MMMMy");
}

QString xLabel(const std::string& label, Analysis::Grouping grouping) {
    return formatCalendarDate(dayOf(label), grouping == Analysis::Grouping::month ? u"MMMyy" : u"MMMd");
}

charts::ChartSpec spec(const std::vector<TrendPoint>& points, const std::vector<Marker>& markers, Measure measure,
                       Analysis::Grouping grouping, const std::optional<Marker>& automatic) {
    using namespace charts;
    ChartSpec chart;
    const QColor colour = barColour(measure);
    // Months differ in length: one mark per width, each bar centred in its own period.
    std::map<double, BarMark> bars;
    // Marks are keyed by period width because each BarMark has a single width: periods of equal
    // length share one mark, and a 28-day February gets its own. The map also orders the marks by
    // width.
    for (const TrendPoint& point : points) {
        const double width = static_cast<double>(point.end.micros - point.start.micros) / 1e6;
        BarMark& mark = bars[width];
        // Placed at the period's middle, start plus half its width, so the narrower bar is centred
        // in its own period.
        mark.xs.push_back(point.start.seconds() + width / 2);
        mark.ys.push_back(point.value);
        mark.width = width * kBarShare;
        mark.fill = VerticalGradient{colour, Palette::faded(colour, kGradientBottom)};
        mark.cornerRadius = kBarRadius;
    }
    for (auto& [width, mark] : bars) chart.marks.emplace_back(std::move(mark));

    // last starts at the last period's end and is pushed out by any rule past it, so the axis
    // holds each rule and its label.
    double last = points.empty() ? 0 : points.back().end.seconds();
    const std::vector<MarkerRule> rules =
        points.empty() ? std::vector<MarkerRule>{}
                       : markerRules(markers, automatic, points.front().start.seconds(), last + kMarkerReachSeconds);
    for (const MarkerRule& rule : rules) {
        chart.marks.emplace_back(RuleMark{RuleOrientation::Vertical, rule.x, 1, kRuleDash,
                                          Palette::faded(Palette::accentYellow, kRuleOpacity), rule.label});
        // A rule after the last bar widens the axis by the grouping's padding: with a day
        // grouping, a rule at day 10 makes the axis end no earlier than day 12.
        last = std::max(last, rule.x + markerPadding(grouping));
    }

    // A date mark under every bar, named from its period's own label; the chart shows those it has room for.
    std::vector<Tick> ticks;
    ticks.reserve(points.size());
    for (const TrendPoint& point : points)
        ticks.push_back({(point.start.seconds() + point.end.seconds()) / 2, xLabel(point.label, grouping)});
    chart.x.scale = AxisScale::Time;
    chart.x.ticks = std::move(ticks);
    chart.x.grid = Palette::surfaceLine;
    if (!points.empty()) {
        chart.x.min = points.front().start.seconds();
        chart.x.max = last;
    }
    chart.y.grid = Palette::surfaceLine;
    chart.y.min = 0;
    chart.y.label = [measure](double v) { return yLabel(measure, v); };
    chart.interaction = NoInteraction{};
    return chart;
}

const std::array<Column, kColumnCount>& columns() {
    static const std::array<Column, kColumnCount> all = {{
        {QStringLiteral("Period"), 110},
        {QStringLiteral("Replies"), 70},
        {QStringLiteral("Typed"), 60},
        {QStringLiteral("$"), 80},
        {QStringLiteral("$ / message"), 90},
        {QStringLiteral("Red-line"), 70},
        {QStringLiteral("Comebacks"), 90},
        {QStringLiteral("Median size"), 90},
        {QStringLiteral("Peak"), 70},
    }};
    return all;
}

std::vector<TableRow> tableRows(const std::vector<Analysis::Bucket>& buckets, Analysis::Grouping grouping,
                                const Money& money) {
    std::vector<TableRow> rows;
    rows.reserve(buckets.size());
    // Reverse iteration puts the newest period first.
    for (auto bucket = buckets.rbegin(); bucket != buckets.rend(); ++bucket) {
        const PeriodSummary& s = bucket->summary;
        const double total = s.usd.total();
        // No value without typed messages or without main replies; the empty optional is handed to
        // the formatter as it is.
        const std::optional<double> perMessage =
            s.typedMessages < 1 ? std::nullopt : std::optional(total / static_cast<double>(s.typedMessages));
        const std::optional<double> redLine =
            s.mainReplies < 1
                ? std::nullopt
                : std::optional(static_cast<double>(s.habits.redLineReplies) / static_cast<double>(s.mainReplies));
        // A period without comebacks shows an en dash; otherwise it shows the count, a middle dot
        // and the plan dollars, so a count of 3 gives "3 · " followed by the dollar text.
        const PeriodSummary::Amount& comebacks = s.habits.bigComebacks;
        TableRow row;
        row.cells = {periodLabel(bucket->label, grouping),
                     formatInteger(s.replies),
                     formatInteger(s.typedMessages),
                     money.planDollarText(total),
                     money.planDollarText(perMessage),
                     formatPercent(redLine),
                     comebacks.count == 0
                         ? kEnDash
                         : formatInteger(comebacks.count) + QStringLiteral(" · ") + money.planDollarText(comebacks.usd),
                     formatTokens(s.medianContextMain),
                     formatTokens(s.maxContextMain)};
        // 7 red-line replies of 12 (0.58) colour the cell red; exactly half, or no value, keeps
        // the primary colour.
        row.redLineColour = redLine && *redLine > kRedLineAlarm ? Palette::accentRed : Palette::textPrimary;
        row.comebacksColour = comebacks.count > 0 ? Palette::accentAmber : Palette::textTertiary;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString tableTitle(Analysis::Grouping grouping) {
    return QStringLiteral("By ") + QString::fromUtf8(plovik::toRaw(grouping));
}

QString chipText(const Marker& marker) {
    return shownMarkerLabel(marker.label, kChipLabelCharacters) + QStringLiteral(" · ") +
           formatDay(instantOf(marker.date).micros);
}

QString moreText(size_t count) {
    return QStringLiteral("and ") + formatInteger(static_cast<int64_t>(count)) + QStringLiteral(" more");
}

size_t chipsThatFit(const std::vector<int>& widths, size_t total, int width, int spacing,
                    const std::function<int(size_t)>& moreWidth) {
    // ends[i] is the row width of the first i + 1 chips with spacing between them: widths 50 and
    // 60 with spacing 8 give 50 and 118.
    std::vector<int64_t> ends;  // where the row of the first n + 1 chips ends
    int64_t end = 0;
    for (const int chip : widths) {
        end += (ends.empty() ? 0 : spacing) + chip;
        ends.push_back(end);
    }
    // Tries the most chips first, down to one, and returns the first count that fits; when some
    // are left out, the count text and one more spacing are added. With ends 50 and 118, 5 markers
    // in total, width 150, spacing 8 and a count text 40 wide, two chips need 118 + 8 + 40 = 166,
    // which is too wide; one chip needs 50 + 48 = 98, which fits.
    for (size_t shown = std::min(widths.size(), total); shown > 0; --shown) {
        int64_t need = ends[shown - 1];
        if (shown < total) need += spacing + moreWidth(total - shown);
        if (need <= width) return shown;
    }
    // Reached with no chip widths, or when even one chip does not fit beside the count.
    return 0;
}

Layout layoutFor(int width, int halfRow, int cardNeeds) {
    // The chart grows to 320 whenever the page is wide, even when the lower row stays stacked
    // because halfRow is below cardNeeds.
    const bool wide = width >= kWideFrom;
    return {wide && halfRow >= cardNeeds, wide ? 320 : 220};
}

}  // namespace plovik::Trend
