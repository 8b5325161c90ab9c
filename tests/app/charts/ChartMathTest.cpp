#include "app/charts/ChartMath.h"
#include "tests/app/support/AppTest.h"

#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace plovik::charts {

namespace {

using Values = std::vector<double>;
using Points = std::vector<QPointF>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double secondsAt(int y, int m, int d, int h, const QTimeZone& zone) {
    return static_cast<double>(QDateTime(QDate(y, m, d), QTime(h, 0), zone).toSecsSinceEpoch());
}

// Labels of one width centred on the given pixels.
std::vector<AxisLabel> labelsAt(const Values& centres, double width) {
    std::vector<AxisLabel> out;
    for (double c : centres) out.push_back({c, width});
    return out;
}

// `count` tick positions over an axis `length` pixels long: evenly spread, or bunched in three short runs of
// neighbouring ticks (a year of days with use in a few weeks) a tenth of a pixel to a few pixels apart.
Values tickPositions(int count, double length, bool bunched) {
    Values out;
    for (int i = 0; i < count; ++i) {
        if (!bunched) {
            out.push_back(length * (i + 0.5) / count);
            continue;
        }
        const int run = i % 3;
        const double start = length * (0.1 + 0.35 * run);
        out.push_back(start + (i / 3) * length / 365.0);
    }
    return out;
}

// One value per x, for a series of `n` points: a lone spike on a flat line, a saw tooth, a pseudo-random walk and a
// steady climb.
Values seriesOf(const QString& shape, int n) {
    Values ys;
    uint32_t state = 12345;
    double walk = 0;
    for (int i = 0; i < n; ++i) {
        if (shape == QLatin1String("spike")) {
            ys.push_back(i == n / 3 + 1 ? 1e6 : 10);
        } else if (shape == QLatin1String("saw")) {
            ys.push_back(i % 7 == 0 ? -50.0 : i % 7);
        } else if (shape == QLatin1String("walk")) {
            state = state * 1664525u + 1013904223u;
            walk += static_cast<double>(state >> 16) / 65536.0 - 0.5;
            ys.push_back(walk);
        } else {
            ys.push_back(i);
        }
    }
    return ys;
}

QStringList labels(const std::vector<Tick>& ticks) {
    QStringList out;
    for (const Tick& tick : ticks) out << tick.label;
    return out;
}

}  // namespace

class ChartMathTest : public QObject {
    Q_OBJECT

private slots:
    void degenerateDomainsAreFiniteAndNonEmpty_data() {
        QTest::addColumn<bool>("log");
        QTest::addColumn<Values>("values");
        QTest::newRow("no value") << false << Values{};
        QTest::newRow("one point") << false << Values{5};
        QTest::newRow("one zero") << false << Values{0};
        QTest::newRow("all equal negative") << false << Values{-3, -3, -3};
        QTest::newRow("only non-finite") << false << Values{kNaN, kInf};
        QTest::newRow("extremes overflow the width") << false << Values{-1e308, 1e308};
        QTest::newRow("tiny equal") << false << Values{1e-300, 1e-300};
        QTest::newRow("log: red line of 0, no positive value") << true << Values{0, 0};
        QTest::newRow("log: negatives only") << true << Values{-5, 0};
        QTest::newRow("log: one positive") << true << Values{0, 250};
        QTest::newRow("log: no value") << true << Values{};
    }
    void degenerateDomainsAreFiniteAndNonEmpty() {
        QFETCH(bool, log);
        QFETCH(Values, values);
        const Range r = log ? paddedLogDomain(values) : paddedLinearDomain(values);
        QVERIFY(std::isfinite(r.lo) && std::isfinite(r.hi));
        QVERIFY(std::isfinite(r.hi - r.lo));
        QVERIFY2(r.hi > r.lo, qPrintable(QStringLiteral("[%1, %2]").arg(r.lo).arg(r.hi)));
        if (log) QVERIFY(r.lo > 0);
        for (double v : values)
            if (std::isfinite(v) && (!log || v > 0) && std::abs(v) < 1e300) QVERIFY(v >= r.lo && v <= r.hi);
    }

    void domainOfASpreadIsItsOwnRange() {
        const Values values{3, -2, kNaN, 7};
        const Range r = paddedLinearDomain(values);
        QCOMPARE(r.lo, -2.0);
        QCOMPARE(r.hi, 7.0);
    }

    void niceTicks_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<Values>("expected");
        QTest::newRow("0..100") << 0.0 << 100.0 << Values{0, 20, 40, 60, 80, 100};
        QTest::newRow("0..1") << 0.0 << 1.0 << Values{0, 0.2, 0.4, 0.6, 0.8, 1.0};
        QTest::newRow("0.1..0.3 without drift") << 0.1 << 0.3 << Values{0.1, 0.15, 0.2, 0.25, 0.3};
        QTest::newRow("ragged ends") << 3.0 << 47.0 << Values{10, 20, 30, 40};
        QTest::newRow("across zero") << -7.0 << 12.0 << Values{-5, 0, 5, 10};
        QTest::newRow("large") << 0.0 << 2.3e6 << Values{0, 5e5, 1e6, 1.5e6, 2e6};
        QTest::newRow("empty range") << 4.0 << 4.0 << Values{};
    }
    void niceTicks() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(Values, expected);
        const Values ticks = charts::niceTicks({lo, hi}, 5);
        QCOMPARE(ticks.size(), expected.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            QVERIFY2(std::abs(ticks[i] - expected[i]) <= 1e-12 * std::max(1.0, std::abs(expected[i])),
                     qPrintable(QString::number(ticks[i], 'g', 17)));
    }

    void logTicks_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<Values>("expected");
        QTest::newRow("decades") << 1.0 << 1000.0 << Values{1, 10, 100, 1000};
        QTest::newRow("inside ends") << 3.0 << 5e4 << Values{10, 100, 1000, 1e4};
        QTest::newRow("below one") << 0.01 << 0.5 << Values{0.01, 0.1};
        QTest::newRow("no decade inside") << 2.0 << 9.0 << Values{};
        QTest::newRow("non-positive low end") << 0.0 << 100.0 << Values{};
    }
    void logTicks() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(Values, expected);
        const Values ticks = charts::logTicks({lo, hi});
        QCOMPARE(ticks.size(), expected.size());
        for (size_t i = 0; i < ticks.size(); ++i) QVERIFY(std::abs(ticks[i] / expected[i] - 1) < 1e-12);
    }

    void dateTicksFallOnLocalMidnights_data() {
        const QTimeZone berlin("Europe/Berlin");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("days across a month end")
            << secondsAt(2026, 1, 30, 15, berlin) << secondsAt(2026, 2, 2, 1, berlin) << int(DateUnit::Day)
            << QStringList{QStringLiteral("2026-01-31T00:00"), QStringLiteral("2026-02-01T00:00"),
                           QStringLiteral("2026-02-02T00:00")};
        QTest::newRow("days across the spring change")
            << secondsAt(2026, 3, 28, 12, berlin) << secondsAt(2026, 3, 31, 0, berlin) << int(DateUnit::Day)
            << QStringList{QStringLiteral("2026-03-29T00:00"), QStringLiteral("2026-03-30T00:00"),
                           QStringLiteral("2026-03-31T00:00")};
        QTest::newRow("weeks start on Monday across the autumn change")
            << secondsAt(2026, 10, 21, 9, berlin) << secondsAt(2026, 11, 9, 0, berlin) << int(DateUnit::Week)
            << QStringList{QStringLiteral("2026-10-26T00:00"), QStringLiteral("2026-11-02T00:00"),
                           QStringLiteral("2026-11-09T00:00")};
        QTest::newRow("months across a year end")
            << secondsAt(2025, 11, 15, 0, berlin) << secondsAt(2026, 2, 10, 0, berlin) << int(DateUnit::Month)
            << QStringList{QStringLiteral("2025-12-01T00:00"), QStringLiteral("2026-01-01T00:00"),
                           QStringLiteral("2026-02-01T00:00")};
        QTest::newRow("years, the first one included")
            << secondsAt(2024, 1, 1, 0, berlin) << secondsAt(2026, 6, 1, 0, berlin) << int(DateUnit::Year)
            << QStringList{QStringLiteral("2024-01-01T00:00"), QStringLiteral("2025-01-01T00:00"),
                           QStringLiteral("2026-01-01T00:00")};
    }
    void dateTicksFallOnLocalMidnights() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, unit);
        QFETCH(QStringList, expected);
        const QTimeZone berlin("Europe/Berlin");
        QStringList got;
        for (double t : dateTicks(from, to, DateUnit(unit), berlin))
            got << QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), berlin)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
        QCOMPARE(got, expected);
    }

    void niceDomainWidensToTheOuterTicks_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("expectedLo");
        QTest::addColumn<double>("expectedHi");
        QTest::newRow("from zero") << 0.0 << 137.0 << 0.0 << 150.0;
        QTest::newRow("already on ticks") << 0.0 << 100.0 << 0.0 << 100.0;
        QTest::newRow("across zero") << -7.0 << 3.0 << -8.0 << 4.0;
        QTest::newRow("small fractions") << 0.013 << 0.094 << 0.0 << 0.1;
    }
    void niceDomainWidensToTheOuterTicks() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, expectedLo);
        QFETCH(double, expectedHi);
        const Range r = niceDomain({lo, hi});
        QVERIFY2(std::abs(r.lo - expectedLo) < 1e-12 && std::abs(r.hi - expectedHi) < 1e-12,
                 qPrintable(QStringLiteral("[%1, %2]").arg(r.lo).arg(r.hi)));
    }

    void automaticDateTicksTakeTheFinestUnitThatFits_data() {
        const QTimeZone berlin("Europe/Berlin");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        const double start = secondsAt(2026, 1, 5, 12, berlin);
        const double day = 86'400;
        QTest::newRow("four days") << start << start + 4 * day << int(DateUnit::Day) << 4;
        QTest::newRow("five weeks") << start << start + 35 * day << int(DateUnit::Week) << 5;
        QTest::newRow("nine weeks, every other week") << start << start + 63 * day << int(DateUnit::Week) << 5;
        QTest::newRow("five months") << start << start + 150 * day << int(DateUnit::Month) << 5;
        QTest::newRow("two years, by half year") << start << start + 2 * 365 * day << int(DateUnit::Month) << 4;
        QTest::newRow("four years") << start << start + 4 * 365 * day << int(DateUnit::Year) << 4;
        QTest::newRow("forty years, thinned") << start << start + 40 * 365.25 * day << int(DateUnit::Year) << 6;
    }
    void automaticDateTicksTakeTheFinestUnitThatFits() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, unit);
        QFETCH(int, count);
        const DateTicks ticks = autoDateTicks({from, to}, QTimeZone("Europe/Berlin"), 6);
        QCOMPARE(int(ticks.unit), unit);
        QCOMPARE(int(ticks.values.size()), count);
        QVERIFY(std::is_sorted(ticks.values.begin(), ticks.values.end()));
    }

    void dateTicksOfRangesBeyondTheCalendarAreNone() {
        const QTimeZone berlin("Europe/Berlin");
        QVERIFY(autoDateTicks({0, 1e300}, berlin).values.empty());
        QVERIFY(dateTicks(-1e300, 0, DateUnit::Year, berlin).empty());
        QVERIFY(dateTicks(0, kInf, DateUnit::Day, berlin).empty());
    }

    void chartRangesCoverEveryMark() {
        ChartSpec spec;
        spec.x.hidden = true;  // a hidden axis keeps the marks' own range
        spec.y.hidden = true;
        BarMark bars;
        bars.xs = {10, 20};
        bars.ys = {5, 7};
        bars.width = 4;
        bars.offset = 1;
        spec.marks.emplace_back(bars);
        spec.marks.emplace_back(RuleMark{RuleOrientation::Vertical, 30, 1, {}, {}, {}});
        spec.marks.emplace_back(RuleMark{RuleOrientation::Horizontal, 12, 1, {}, {}, {}});
        const ChartRanges r = chartRanges(spec);
        QCOMPARE(r.x.lo, 9.0);  // the first bar's left edge: 10 + 1 - 4 / 2
        QCOMPARE(r.x.hi, 30.0);
        QCOMPARE(r.y.lo, 0.0);  // bars and areas stand on 0
        QCOMPARE(r.y.hi, 12.0);

        spec.y.hidden = false;  // shown and automatic: widened to nice ticks
        QCOMPARE(chartRanges(spec).y.hi, 15.0);
        spec.y.max = 20;  // a fixed bound is kept as given
        QCOMPARE(chartRanges(spec).y.hi, 20.0);
        spec.x.hidden = false;  // a shown x axis still ends where the marks do
        QCOMPARE(chartRanges(spec).x.lo, 9.0);
        QCOMPARE(chartRanges(spec).x.hi, 30.0);
    }

    void chartRangesFromBadBoundsStayDrawable_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("equal bounds") << int(AxisScale::Linear) << 5.0 << 5.0;
        QTest::newRow("reversed bounds") << int(AxisScale::Linear) << 5.0 << 1.0;
        QTest::newRow("NaN bound") << int(AxisScale::Linear) << kNaN << 1.0;
        QTest::newRow("log from zero") << int(AxisScale::Logarithmic) << 0.0 << 100.0;
        QTest::newRow("log, both negative") << int(AxisScale::Logarithmic) << -3.0 << -1.0;
    }
    void chartRangesFromBadBoundsStayDrawable() {
        QFETCH(int, scale);
        QFETCH(double, min);
        QFETCH(double, max);
        ChartSpec spec;
        spec.marks.emplace_back(LineMark{{1, 2}, {3, 4}, Qt::red, 1, {}, Interpolation::Straight, {}});
        spec.y.scale = AxisScale(scale);
        spec.y.min = min;
        spec.y.max = max;
        const Range r = chartRanges(spec).y;
        QVERIFY(std::isfinite(r.lo) && std::isfinite(r.hi) && r.hi > r.lo);
        if (spec.y.scale == AxisScale::Logarithmic) QVERIFY(r.lo > 0);
    }

    void automaticTicksAreLabelledByTheAxisOrInTheLocale() {
        Axis axis;
        QCOMPARE(labels(axisTicks(axis, {0, 2}, QTimeZone::utc())),
                 (QStringList{QStringLiteral("0"), QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("1.5"),
                              QStringLiteral("2")}));
        QCOMPARE(labels(axisTicks(axis, {0, 20'000}, QTimeZone::utc())).last(), QStringLiteral("20,000"));
        axis.label = [](double v) { return v == 10 ? QString() : QStringLiteral("<%1>").arg(v); };
        QCOMPARE(labels(axisTicks(axis, {0, 20}, QTimeZone::utc())),
                 (QStringList{QStringLiteral("<0>"), QStringLiteral("<5>"), QString(), QStringLiteral("<15>"),
                              QStringLiteral("<20>")}));
        axis.ticks = std::vector<Tick>{{3, QStringLiteral("three")}};  // fixed ticks are taken as they are
        QCOMPARE(labels(axisTicks(axis, {0, 1}, QTimeZone::utc())), QStringList{QStringLiteral("three")});
    }

    void axisLabelsNeverOverlapAndOnlyLabelsThatWouldAreLeftOut_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("labelWidth");
        QTest::addColumn<double>("axisLength");
        QTest::addColumn<bool>("bunched");
        for (int count : {1, 2, 7, 12, 53, 365, 2000})
            for (double labelWidth : {18.0, 42.0, 120.0})
                for (double axisLength : {60.0, 300.0, 1400.0})
                    for (bool bunched : {false, true})
                        QTest::addRow("%d labels of %g px on %g px%s", count, labelWidth, axisLength,
                                      bunched ? ", bunched" : "")
                            << count << labelWidth << axisLength << bunched;
    }
    void axisLabelsNeverOverlapAndOnlyLabelsThatWouldAreLeftOut() {
        QFETCH(int, count);
        QFETCH(double, labelWidth);
        QFETCH(double, axisLength);
        QFETCH(bool, bunched);
        constexpr double gap = 8;
        const Range room{-10, axisLength + 10};
        const std::vector<AxisLabel> all = labelsAt(tickPositions(count, axisLength, bunched), labelWidth);
        const std::vector<size_t> kept = spacedLabels(all, gap, room);

        const auto fits = [&](const AxisLabel& l) {
            return l.centre - l.size / 2 >= room.lo && l.centre + l.size / 2 <= room.hi;
        };
        const auto clash = [&](const AxisLabel& a, const AxisLabel& b) {
            return std::abs(a.centre - b.centre) < (a.size + b.size) / 2 + gap;
        };
        for (size_t k = 0; k < kept.size(); ++k) {
            QVERIFY(fits(all[kept[k]]));
            if (k > 0) {
                QVERIFY(all[kept[k - 1]].centre <= all[kept[k]].centre);
                QVERIFY2(!clash(all[kept[k - 1]], all[kept[k]]), "two kept labels overlap");
            }
        }
        // Nothing is left out that had room: each label left out stands within a pitch (the label and the gap) of a
        // kept one, or would be cut.
        for (size_t i = 0; i < all.size(); ++i) {
            if (std::find(kept.begin(), kept.end(), i) != kept.end()) continue;
            const bool nearAKeptOne = std::any_of(kept.begin(), kept.end(), [&](size_t k) {
                return std::abs(all[i].centre - all[k].centre) < labelWidth + gap;
            });
            QVERIFY2(!fits(all[i]) || nearAKeptOne, qPrintable(QStringLiteral("label %1 left out").arg(i)));
        }
        QCOMPARE(kept.empty(), std::none_of(all.begin(), all.end(), fits));
    }

    void bunchedTicksGetALabelPerBunchNotEveryNth() {
        // Days of a year on 700 pixels, used in three weeks: a label for each week, wherever it falls.
        Values centres;
        for (int start : {140, 180, 300})
            for (int day = 0; day < 7; ++day) centres.push_back((start + day) * 700.0 / 365);
        const std::vector<size_t> kept = spacedLabels(labelsAt(centres, 40), 8, {0, 700});
        QCOMPARE(kept, (std::vector<size_t>{0, 7, 14}));
        // Labels without text take no room, and ticks off the axis are never labelled.
        std::vector<AxisLabel> mixed = labelsAt({10, 12, 14, kNaN}, 0);
        mixed.push_back({30, 20});
        QCOMPARE(spacedLabels(mixed, 8, {0, 100}), (std::vector<size_t>{0, 1, 2, 4}));
        // Weekly ticks 40 pixels apart under labels of 26 to 38 pixels: every other week, never one week then two.
        Values weeks;
        for (int i = 0; i < 12; ++i) weeks.push_back(20 + 40 * i);
        std::vector<AxisLabel> uneven = labelsAt(weeks, 38);
        for (size_t i = 1; i < uneven.size(); i += 3) uneven[i].size = 26;
        QCOMPARE(spacedLabels(uneven, 8, {0, 500}), (std::vector<size_t>{0, 2, 4, 6, 8, 10}));
    }

    void decimatedSeriesKeepsEveryColumnsExtremesAndEnds_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        for (const char* shape : {"spike", "saw", "walk", "climb"})
            for (int count : {200'000, 5'000, 37})
                for (int columns : {1, 300, 1301})
                    QTest::addRow("%s of %d in %d columns", shape, count, columns)
                        << QString::fromLatin1(shape) << count << columns;
    }
    void decimatedSeriesKeepsEveryColumnsExtremesAndEnds() {
        QFETCH(QString, shape);
        QFETCH(int, count);
        QFETCH(int, columns);
        Values xs;
        for (int i = 0; i < count; ++i) xs.push_back(i);
        const Values ys = seriesOf(shape, count);
        const Range range{0, static_cast<double>(count - 1)};
        const Series out = decimated(xs, ys, range, columns);

        QCOMPARE(out.xs.size(), out.ys.size());
        QVERIFY(out.xs.size() <= std::max<size_t>(4 * static_cast<size_t>(columns), static_cast<size_t>(count)));
        if (static_cast<size_t>(count) > 4 * static_cast<size_t>(columns))
            QVERIFY(out.xs.size() <= 4 * static_cast<size_t>(columns));
        QVERIFY(std::is_sorted(out.xs.begin(), out.xs.end()));
        QCOMPARE(out.xs.front(), xs.front());
        QCOMPARE(out.xs.back(), xs.back());
        // Every point kept is a point of the series, and each pixel column shows the same lowest and highest value.
        const auto column = [&](double x) {
            return std::min(static_cast<int>(x / (count - 1) * columns), columns - 1);
        };
        std::vector<double> lowIn(columns, kInf), highIn(columns, -kInf), lowOut(columns, kInf),
            highOut(columns, -kInf);
        for (int i = 0; i < count; ++i) {
            lowIn[column(xs[i])] = std::min(lowIn[column(xs[i])], ys[i]);
            highIn[column(xs[i])] = std::max(highIn[column(xs[i])], ys[i]);
        }
        for (size_t i = 0; i < out.xs.size(); ++i) {
            QCOMPARE(out.ys[i], ys[static_cast<size_t>(out.xs[i])]);
            lowOut[column(out.xs[i])] = std::min(lowOut[column(out.xs[i])], out.ys[i]);
            highOut[column(out.xs[i])] = std::max(highOut[column(out.xs[i])], out.ys[i]);
        }
        QCOMPARE(lowOut, lowIn);
        QCOMPARE(highOut, highIn);
    }

    // An area fills each pixel column up to its value farthest from zero: one point a column, that one.
    void areaPeaksKeepEachColumnsFarthestValue() {
        Values xs;
        Values ys;
        for (int i = 0; i < 100'000; ++i) {
            xs.push_back(i);
            ys.push_back(i % 2'000 == 1'999 ? 0 : i % 2'000 + (i == 54'321 ? 1e6 : 0));
        }
        const Series out = peaks(xs, ys, {0, 99'999}, 500);
        QCOMPARE(out.xs.size(), size_t(500));
        QVERIFY(std::is_sorted(out.xs.begin(), out.xs.end()));
        for (size_t c = 0; c < out.xs.size(); ++c) {
            const auto first = static_cast<size_t>(c * 200);
            const double most = *std::max_element(ys.begin() + first, ys.begin() + first + 200);
            QCOMPARE(out.ys[c], most);
        }
        QVERIFY(std::find(out.ys.begin(), out.ys.end(), 1e6 + 321) != out.ys.end());
        // A series that fits is given back whole.
        QCOMPARE(peaks(Values{0, 1, 2}, Values{3, -4, 5}, {0, 2}, 10).ys, (Values{3, -4, 5}));
    }

    void decimationLeavesOutWhatCannotBeDrawn() {
        const Values xs{0, 1, 2, 3, 4, 5};
        const Values ys{1, kNaN, 3, kInf, 5, 6};
        const Series out = decimated(xs, ys, {0, 4}, 1000);
        QCOMPARE(out.xs, (Values{0, 2, 4}));
        QCOMPARE(out.ys, (Values{1, 3, 5}));
    }

    void symbolDiameterIsTheRootOfTheArea_data() {
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("diameter");
        QTest::newRow("30") << 30.0 << 5.477;
        QTest::newRow("70") << 70.0 << 8.367;
        QTest::newRow("18") << 18.0 << 4.243;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("negative") << -4.0 << 0.0;
        QTest::newRow("NaN") << kNaN << 0.0;
    }
    void symbolDiameterIsTheRootOfTheArea() {
        QFETCH(double, area);
        QFETCH(double, diameter);
        QVERIFY(std::abs(symbolDiameter(area) - diameter) < 1e-3);
    }

    void stepEndHoldsEachValueUntilTheNextX_data() {
        QTest::addColumn<Points>("points");
        QTest::addColumn<Points>("expected");
        QTest::newRow("none") << Points{} << Points{};
        QTest::newRow("one") << Points{{1, 2}} << Points{{1, 2}};
        QTest::newRow("three") << Points{{0, 1}, {1, 3}, {2, 2}} << Points{{0, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 2}};
    }
    void stepEndHoldsEachValueUntilTheNextX() {
        QFETCH(Points, points);
        QFETCH(Points, expected);
        QCOMPARE(stepEnd(points), expected);
    }

    void monotoneSamplingNeverLeavesEachSegment_data() {
        QTest::addColumn<Points>("points");
        QTest::newRow("spike between zeros") << Points{{0, 0}, {1, 0}, {2, 10}, {3, 0}, {4, 0}};
        QTest::newRow("dollars with a flat start") << Points{{0, 0}, {1, 0}, {2, 0.01}, {3, 40}, {4, 41}};
        QTest::newRow("steep then flat") << Points{{0, 0}, {1, 100}, {2, 100.5}, {3, 101}};
        QTest::newRow("uneven x") << Points{{0, 5}, {0.1, 6}, {10, 0}, {10.2, 9}};
        QTest::newRow("two points") << Points{{0, 1}, {1, 2}};
        QTest::newRow("same x twice") << Points{{0, 1}, {1, 4}, {1, 2}, {2, 3}};
    }
    void monotoneSamplingNeverLeavesEachSegment() {
        QFETCH(Points, points);
        const Points curve = monotoneSample(points, 16);
        QVERIFY(!curve.empty());
        QCOMPARE(curve.front(), points.front());
        QCOMPARE(curve.back(), points.back());
        // Each sample lies between the two points around its x, and every point is passed through.
        size_t k = 0;
        for (const QPointF& s : curve) {
            while (k + 1 < points.size() && s.x() > points[k + 1].x()) ++k;
            const QPointF a = points[k];
            const QPointF b = points[std::min(k + 1, points.size() - 1)];
            QVERIFY2(s.y() >= std::min(a.y(), b.y()) && s.y() <= std::max(a.y(), b.y()),
                     qPrintable(QStringLiteral("(%1, %2)").arg(s.x()).arg(s.y())));
        }
        for (const QPointF& p : points) QVERIFY(std::find(curve.begin(), curve.end(), p) != curve.end());
    }

    void monotoneSamplingIsACurveNotAPolyline() {
        const Points points{{0, 0}, {1, 1}, {2, 4}};
        const Points curve = monotoneSample(points, 4);
        QCOMPARE(curve.size(), size_t(9));
        // Halfway along the first segment a straight line would give 0.5; the curve bends below it.
        QVERIFY(curve[2].y() < 0.5);
        QVERIFY(curve[2].y() > 0);
    }

    void nearestWithinTheRadius_data() {
        QTest::addColumn<Points>("positions");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("expected");  // -1: none
        const Points two{{10, 10}, {30, 10}};
        QTest::newRow("nearest") << two << QPointF(26, 12) << 1;
        QTest::newRow("equal distance gives the first") << two << QPointF(20, 10) << 0;
        QTest::newRow("on the radius") << two << QPointF(10, 20) << 0;
        QTest::newRow("beyond the radius") << two << QPointF(10, 20.5) << -1;
        QTest::newRow("no positions") << Points{} << QPointF(0, 0) << -1;
    }
    void nearestWithinTheRadius() {
        QFETCH(Points, positions);
        QFETCH(QPointF, at);
        QFETCH(int, expected);
        const std::optional<size_t> got = nearestWithin(positions, at, 10);
        QCOMPARE(got ? int(*got) : -1, expected);
    }

    void indexForX_data() {
        QTest::addColumn<Values>("xs");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("expected");  // -1: none
        const Values xs{0, 10, 20, 40};
        QTest::newRow("first") << xs << 0.0 << 0;
        QTest::newRow("nearer the lower") << xs << 4.0 << 0;
        QTest::newRow("nearer the upper") << xs << 31.0 << 3;
        QTest::newRow("halfway takes the lower") << xs << 30.0 << 2;
        QTest::newRow("last") << xs << 40.0 << 3;
        QTest::newRow("left of the range") << xs << -0.5 << -1;
        QTest::newRow("right of the range") << xs << 40.5 << -1;
        QTest::newRow("NaN") << xs << kNaN << -1;
        QTest::newRow("single x") << Values{5} << 5.0 << 0;
        QTest::newRow("empty") << Values{} << 5.0 << -1;
    }
    void indexForX() {
        QFETCH(Values, xs);
        QFETCH(double, x);
        QFETCH(int, expected);
        const std::optional<size_t> got = charts::indexForX(xs, x);
        QCOMPARE(got ? int(*got) : -1, expected);
    }
};

PLOVIK_APP_TEST(ChartMathTest);

}  // namespace plovik::charts

#include "ChartMathTest.moc"
