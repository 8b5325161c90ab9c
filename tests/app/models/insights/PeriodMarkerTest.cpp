/*
 * Checks the time and marker helpers that the insights models build on. Dates are nanosecond
 * values that become whole-microsecond instants, and instants turn back into dates. Periods map to
 * and from exact raw strings and give a current window and a previous window that end at a given
 * moment. Stored dates count seconds from the start of 2001, and a marker list decodes from JSON
 * only when every element is valid.
 */
#include "app/models/Marker.h"
#include "app/models/Period.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <chrono>

namespace plovik {

class PeriodMarkerTest : public QObject {
    Q_OBJECT

private slots:
    // Halves of a microsecond round away from zero, both sides of 1970.
    void datesBecomeInstantsRoundedHalfAwayFromZero() {
        // Each case pairs a nanosecond count with the microsecond count expected after rounding
        // halves away from zero.
        const struct {
            int64_t nanos;
            int64_t micros;
        } cases[] = {
            {0, 0},      {499, 0},    {500, 1},    {1500, 2},
            {2500, 3},   {1499, 1},   {-499, 0},   {-500, -1},
            {-1500, -2}, {-2500, -3}, {-1501, -2}, {1'700'000'000'123'456'789, 1'700'000'000'123'457},
        };
        for (const auto& c : cases) {
            const Date date{std::chrono::nanoseconds(c.nanos)};
            // For example, 1500 ns becomes 2 µs and -1500 ns becomes -2 µs, rather than 1 and -1.
            QCOMPARE(instantOf(date).micros, c.micros);
        }
        // A whole microsecond survives the trip from instant to date and back without change.
        QCOMPARE(instantOf(dateOf(Instant{-42})).micros, int64_t{-42});
        // The largest instant does not overflow the date type: it gives the latest date, cut down
        // to a whole microsecond.
        QCOMPARE(dateOf(Instant{INT64_MAX}),
                 Date::max() - Date::max().time_since_epoch() % std::chrono::microseconds(1));
    }

    void periodsByRawValue() {
        QCOMPARE(kAllPeriods.size(), size_t{4});
        // Each of the four periods turns into its raw string and back into itself.
        for (const Period period : kAllPeriods) QCOMPARE(periodFromRaw(toRaw(period)), std::optional(period));
        QCOMPARE(toRaw(Period::week), std::string_view("7 days"));
        QCOMPARE(toRaw(Period::all), std::string_view("All time"));
        QCOMPARE(periodFromRaw(QStringLiteral("90 days")), std::optional(Period::quarter));
        // Only the exact strings match: a different case, a trailing space or an empty string
        // gives no period.
        for (const char* unknown : {"14 days", "7 Days", "all time", "", "7 days "})
            QVERIFY2(!periodFromRaw(std::string_view(unknown)), unknown);
    }

    void periodWindowsAtADate() {
        const Instant now{1'785'569'400'000'000};
        const struct {
            Period period;
            // The window length in microseconds: 7, 30 and 90 days.
            int64_t length;
        } cases[] = {
            {Period::week, 604'800'000'000}, {Period::month, 2'592'000'000'000}, {Period::quarter, 7'776'000'000'000}};
        for (const auto& c : cases) {
            const PeriodWindows windows = periodWindows(c.period, dateOf(now));
            // The current window ends at the given moment and starts one period length earlier,
            // and the previous window ends where the current one starts.
            QCOMPARE(windows.current, (TimeWindow{Instant{now.micros - c.length}, now}));
            QCOMPARE(windows.previous,
                     std::optional(PreviousRange{Instant{now.micros - 2 * c.length}, Instant{now.micros - c.length}}));
        }
        const PeriodWindows all = periodWindows(Period::all, dateOf(now));
        // The whole-history period has a default window and no previous window to compare against.
        QCOMPARE(all.current, TimeWindow{});
        QVERIFY(!all.previous);
        // Near the start of time the windows stay ordered instead of wrapping round.
        const PeriodWindows early = periodWindows(Period::quarter, Instant{INT64_MIN + 5});
        QVERIFY(early.current.from <= early.current.to);
        QVERIFY(early.previous->start <= early.previous->end);
    }

    void storedDatesKeepTheirSeconds() {
        // The value -978307200 is the 1970 epoch itself, and -1.5 checks a negative fraction.
        for (const double seconds : {0.0, 803210400.0, 805364130.25, -978307200.0, -1.5}) {
            const std::optional<Date> date = dateFromSecondsSince2001(seconds);
            QVERIFY(date);
            QCOMPARE(secondsSince2001(*date), seconds);
        }
        // Zero seconds since 2001 lies 978,307,200 seconds after 1970.
        QCOMPARE(instantOf(*dateFromSecondsSince2001(0)).micros, int64_t{978'307'200'000'000});
        // Values outside the date range, and infinity, give no date.
        for (const double bad : {1e300, -1e300, std::numeric_limits<double>::infinity()})
            QVERIFY(!dateFromSecondsSince2001(bad));
    }

    void markersDecodeAllOrNothing() {
        // Upper-case and lower-case ids are both accepted, an unknown key is ignored, and the
        // label may be empty.
        const char* const good =
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":1,"label":"x","automatic":true,"extra":[1]},)"
            R"({"id":"0e984725-c51c-4bf4-9960-e1c80e27aba1","date":-2.5,"label":"","automatic":false}])";
        const std::optional<std::vector<Marker>> markers = decodeMarkers(good);
        QVERIFY(markers);
        QCOMPARE(markers->size(), size_t{2});
        QCOMPARE(markers->at(0).id, QUuid(QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0")));
        QVERIFY(markers->at(0).automatic);
        QCOMPARE(secondsSince2001(markers->at(1).date), -2.5);
        // An empty array is a valid empty list, not a failure.
        QCOMPARE(decodeMarkers("[]"), std::optional(std::vector<Marker>{}));

        const char* const bad[] = {
            "",
            "{}",
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":1,"label":"x"}])",
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":"1","label":"x","automatic":true}])",
            R"([{"id":"{0E984725-C51C-4BF4-9960-E1C80E27ABA0}","date":1,"label":"x","automatic":true}])",
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABAZ","date":1,"label":"x","automatic":true}])",
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":1e300,"label":"x","automatic":true}])",
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":1,"label":null,"automatic":true}])",
            R"([{"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":1,"label":"x","automatic":1}])",
            R"([1])",
        };
        // A single element that is wrong in one field rejects the whole list.
        for (const char* json : bad) QVERIFY2(!decodeMarkers(json), json);
    }

    void newMarkersHaveTheirOwnIds() {
        const Date at = dateOf(Instant{1});
        const Marker a = Marker::make(at, QStringLiteral("x"));
        const Marker b = Marker::make(at, QStringLiteral("x"));
        QVERIFY(!a.id.isNull());
        QVERIFY(a.id != b.id);
        // Two markers with the same date and label still differ through their ids.
        QVERIFY(a != b);
        QVERIFY(!a.automatic);
    }
};

PLOVIK_APP_TEST(PeriodMarkerTest);

}  // namespace plovik

#include "PeriodMarkerTest.moc"
