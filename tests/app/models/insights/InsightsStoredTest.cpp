/*
 * Checks how InsightsModel reads, keeps and writes its stored settings through Preferences:
 * finding settings, the price table, the plan, the plan history and the trend markers. Each test
 * builds a fresh empty FixtureHome, sometimes seeds a stored value first, constructs the model on
 * the home's context, then drives setters and inspects the stored values and the signals. Markers
 * are read asynchronously, so tests wait on markersRead before relying on them. Recompute requests
 * arrive as posted events and are counted only after QCoreApplication::sendPostedEvents.
 */
#include "app/models/InsightsModel.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/common/JSONValue.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace plovik {
namespace {

using test::FixtureHome;
using namespace std::chrono_literals;

// Copies the view with its explicit length, so the text needs no terminator and any embedded zero
// byte stays in the result.
QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Wraps a zero-terminated JSON literal as a data-typed preference value, the same kind the model
// writes for its JSON settings.
PreferenceValue data(const char* json) {
    return PreferenceValue::data(QByteArray(json));
}

// The model's value of a stored setting in a comparable form.
QByteArray readForm(const InsightsModel& model, const PreferenceKey& key) {
    // Dispatches on the key's name; any key not matched here falls through to the markers branch
    // at the end.
    if (key.name == PreferenceKeys::findingSettings.name) return bytes(encodeFindingSettings(model.findingSettings()));
    // The standard table maps to the word "standard", so the absent and unreadable price cases can
    // expect it without encoding a table.
    if (key.name == PreferenceKeys::priceTable.name)
        return model.prices() == PriceTable::standard() ? QByteArray("standard")
                                                        : bytes(encodePriceTable(model.prices()));
    if (key.name == PreferenceKeys::moneyPlan.name) return bytes(toRaw(model.plan()));
    // An absent history maps to "none", which a real encoded history can never equal.
    if (key.name == PreferenceKeys::planHistory.name)
        return model.planHistory() ? bytes(encodePlanHistory(*model.planHistory())) : QByteArray("none");
    // "?" stands in for markers that fail to encode, so such a failure shows up as a mismatch
    // instead of an empty value.
    return bytes(encodeMarkers(model.markers()).value_or("?"));
}

// The standard table with one price changed, so it differs from standard and therefore gets
// written; it is used both as the change and to build the expected stored form.
PriceTable customPrices() {
    PriceTable table = PriceTable::standard();
    table.webSearchUSD = 0.02;
    return table;
}

// A complete marker in its stored JSON form, with the uppercase id and the date in seconds since
// 2001 that the model writes; later expected outputs are built by concatenating it.
const char* const kMarkerA =
    "{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"date\":803210400,\"label\":\"A\",\"automatic\":false}";

}  // namespace

// A QTest object: each private slot is one test, and a slot ending in _data supplies the rows for
// the slot of the same name.
class InsightsStoredTest : public QObject {
    Q_OBJECT

private slots:
    // Every stored setting: how each stored form reads, what a change writes, and that a value that did not read is
    // kept aside before it is replaced. Making the model writes nothing.
    void storedSettingsReadLenientlyAndSaveOnChange() {
        // One row per stored form: stored is what is seeded before the model exists, read is the
        // expected readForm, change runs twice, and keptAside tells whether the original must end
        // up under the ".unreadable" name.
        struct Case {
            const char* name;
            PreferenceKey key;
            std::optional<PreferenceValue> stored;
            QByteArray read;
            std::function<void(InsightsModel&)> change;
            std::optional<PreferenceValue> after;  // none: the key is removed
            bool keptAside;
        };
        // Default settings except runawayReplies, so the written JSON must carry 400 there and the
        // default for every other field.
        FindingSettings stricter;
        stricter.runawayReplies = 400;
        const auto changeSettings = [stricter](InsightsModel& m) { m.setFindingSettings(stricter); };
        const QByteArray defaults = bytes(encodeFindingSettings(FindingSettings{}));
        // The exact bytes expected after changeSettings, including field order and number
        // formatting; the other numbers have to match the FindingSettings defaults.
        const PreferenceValue stricterStored = data(
            "{\"repliesAfterRedLine\":10,\"runawayReplies\":400,\"heavyStartRise\":0.2,\"heavyStartMinChats\":3,"
            "\"noisyShare\":0.5,\"noisyMinReplies\":20,\"noisyCut\":0.5,\"trendChange\":0.1,\"handoffOutputTokens\":"
            "2000,"
            "\"defaultRestart\":30000}");
        // A stored object holding only runawayReplies is expected to read as the defaults with
        // 250, and it is not kept aside.
        FindingSettings partial;
        partial.runawayReplies = 250;
        // Numbers in their shortest form ("3", not "3.0"), as the model writes them.
        const PreferenceValue customStored = PreferenceValue::data(
            bytes(toJSONValue(customPrices()).render(JSONValue::Style{.indent = -1, .pythonFloats = false})));
        const auto toCustom = [](InsightsModel& m) { m.setPrices(customPrices()); };
        const auto toStandard = [](InsightsModel& m) { m.setPrices(PriceTable::standard()); };
        // The fields are current, previous and changedMicros, matching the JSON in the "history
        // absent" row: max5, pro, 5.
        const PlanHistory history{Plan::max5, Plan::pro, 5};
        const auto toHistory = [history](InsightsModel& m) { m.setPlanHistory(history); };
        const auto toNoHistory = [](InsightsModel& m) { m.setPlanHistory(std::nullopt); };
        // A fixed id and a date of 1.5 seconds give a marker whose stored form is exactly bOnly.
        const Marker b{QUuid(QStringLiteral("{00000000-0000-4000-8000-0000000000B0}")), *dateFromSecondsSince2001(1.5),
                       QStringLiteral("B"), false};
        const auto addB = [b](InsightsModel& m) { m.appendMarker(b); };
        // This marker lacks "automatic", so the row expects the list to read as empty and the
        // original to be kept aside.
        const char* const kWithoutAutomatic =
            "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"date\":803210400,\"label\":\"A\"}]";
        const QByteArray bOnly =
            "[{\"id\":\"00000000-0000-4000-8000-0000000000B0\",\"date\":1.5,\"label\":\"B\",\"automatic\":false}]";
        // mid(1) drops the leading '[' of bOnly, so the result is "[" + A + "," + B + "]", the
        // list with B appended after A.
        const QByteArray aAndB = QByteArray("[") + kMarkerA + "," + bOnly.mid(1);

        // Wrong types and undecodable data read as defaults and are kept aside. Unknown or
        // wrong-typed plans read as "pro" but are not kept aside. Going back to the standard
        // prices or to no history removes the key.
        const Case cases[] = {
            {"settings absent", PreferenceKeys::findingSettings, std::nullopt, defaults, changeSettings, stricterStored,
             false},
            {"settings of another type", PreferenceKeys::findingSettings, PreferenceValue::text(QStringLiteral("{}")),
             defaults, changeSettings, stricterStored, true},
            {"settings undecodable", PreferenceKeys::findingSettings, data("{nope"), defaults, changeSettings,
             stricterStored, true},
            {"settings partial", PreferenceKeys::findingSettings, data("{\"runawayReplies\":250}"),
             bytes(encodeFindingSettings(partial)), changeSettings, stricterStored, false},
            {"prices absent", PreferenceKeys::priceTable, std::nullopt, "standard", toCustom, customStored, false},
            {"prices undecodable", PreferenceKeys::priceTable, data("[1,2]"), "standard", toCustom, customStored, true},
            {"prices of another type", PreferenceKeys::priceTable, PreferenceValue::integer(3), "standard", toCustom,
             customStored, true},
            {"prices valid, back to standard", PreferenceKeys::priceTable, customStored,
             bytes(encodePriceTable(customPrices())), toStandard, std::nullopt, false},
            {"plan absent", PreferenceKeys::moneyPlan, std::nullopt, "pro",
             [](InsightsModel& m) { m.setPlan(Plan::max20); }, PreferenceValue::text(QStringLiteral("max20")), false},
            {"plan unknown text", PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("team")), "pro",
             [](InsightsModel& m) { m.setPlan(Plan::max5); }, PreferenceValue::text(QStringLiteral("max5")), false},
            {"plan of another type", PreferenceKeys::moneyPlan, PreferenceValue::integer(2), "pro",
             [](InsightsModel& m) { m.setPlan(Plan::api); }, PreferenceValue::text(QStringLiteral("api")), false},
            {"plan valid", PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("max20")), "max20",
             [](InsightsModel& m) { m.setPlan(Plan::pro); }, PreferenceValue::text(QStringLiteral("pro")), false},
            {"history absent", PreferenceKeys::planHistory, std::nullopt, "none", toHistory,
             data("{\"current\":\"max5\",\"previous\":\"pro\",\"changedMicros\":5}"), false},
            {"history undecodable", PreferenceKeys::planHistory, data("{\"current\":\"team\"}"), "none", toNoHistory,
             std::nullopt, true},
            {"history valid", PreferenceKeys::planHistory,
             data("{\"current\":\"max5\",\"previous\":\"pro\",\"changedMicros\":5}"), bytes(encodePlanHistory(history)),
             toNoHistory, std::nullopt, false},
            {"markers absent", PreferenceKeys::trendMarkers, std::nullopt, "[]", addB, PreferenceValue::data(bOnly),
             false},
            {"markers with one incomplete", PreferenceKeys::trendMarkers, data(kWithoutAutomatic), "[]", addB,
             PreferenceValue::data(bOnly), true},
            {"markers of another type", PreferenceKeys::trendMarkers, PreferenceValue::boolean(true), "[]", addB,
             PreferenceValue::data(bOnly), true},
            {"markers valid", PreferenceKeys::trendMarkers, data((std::string("[") + kMarkerA + "]").c_str()),
             QByteArray("[") + kMarkerA + "]", addB, PreferenceValue::data(aAndB), false},
            {"markers with one bad among good ones", PreferenceKeys::trendMarkers,
             data((std::string("[") + kMarkerA + ",{\"id\":\"x\",\"date\":1,\"label\":\"\",\"automatic\":false}]")
                      .c_str()),
             QByteArray("[") + kMarkerA + "]", addB, PreferenceValue::data(aAndB), true},
        };

        // Every case gets its own empty home, so no stored value or ".unreadable" copy leaks from
        // one case into the next.
        for (const Case& c : cases) {
            FixtureHome home(FixtureHome::Contents::empty);
            Preferences& preferences = home.context().preferences();
            const QString name = Preferences::name(c.key);
            const QString aside = name + QStringLiteral(".unreadable");
            // Seeded before the spy exists, so this write is not counted as one made by the model.
            if (c.stored) preferences.set(c.key, *c.stored);

            QSignalSpy written(&preferences, &Preferences::changed);
            InsightsModel model(home.context());
            // Polls the event loop until the asynchronous marker read finishes, so the check below
            // that nothing was written covers the whole start-up.
            QTRY_VERIFY2(model.markersRead(), c.name);
            QVERIFY2(written.isEmpty(), c.name);
            QVERIFY2(readForm(model, c.key) == c.read, c.name);
            QVERIFY2(preferences.value(name) == c.stored, c.name);  // left in place until the value changes

            // The first change writes the new value, and for unreadable rows it also copies the
            // old stored value aside.
            c.change(model);
            QVERIFY2(preferences.value(name) == c.after, c.name);
            // The aside copy must hold exactly the original stored value, and it must be absent
            // for rows that read normally.
            QVERIFY2(preferences.value(aside) == (c.keptAside ? c.stored : std::nullopt), c.name);

            // A second change does not overwrite the copy kept aside with the value just written.
            c.change(model);
            QVERIFY2(preferences.value(aside) == (c.keptAside ? c.stored : std::nullopt), c.name);
        }
    }

    // Setting settings equal to the current ones must write nothing and emit nothing; a real
    // change writes and announces at once but only posts its recompute request.
    void equalFindingSettingsSaveNothingAndAskForNoRecompute() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        QSignalSpy written(&home.context().preferences(), &Preferences::changed);
        QSignalSpy announced(&model, &InsightsModel::findingSettingsChanged);
        QSignalSpy recompute(&model, &InsightsModel::recomputeRequested);

        model.setFindingSettings(FindingSettings{});
        // Flushes any queued recompute request, so the zero counts below also rule out one that
        // was only posted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(written.count(), 0);
        QCOMPARE(announced.count(), 0);
        QCOMPARE(recompute.count(), 0);

        FindingSettings changed;
        changed.noisyShare = 0.6;
        model.setFindingSettings(changed);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(written.count(), 1);
        QCOMPARE(recompute.count(), 0);  // asked from the event loop, not inside the setter
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recompute.count(), 1);
    }

    // After a good value is stored, settings with a NaN field stay in memory while the preference
    // keeps the last good stored bytes.
    void aSettingThatCannotBeWrittenKeepsTheStoredOne() {
        FixtureHome home(FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        InsightsModel model(home.context());
        FindingSettings first;
        first.trendChange = 0.3;
        model.setFindingSettings(first);
        // A snapshot of the stored form of first, taken so it can be compared once the NaN
        // settings have been set.
        const std::optional<PreferenceValue> stored =
            preferences.value(Preferences::name(PreferenceKeys::findingSettings));

        FindingSettings broken;
        broken.trendChange = std::numeric_limits<double>::quiet_NaN();
        model.setFindingSettings(broken);
        QCOMPARE(std::isnan(model.findingSettings().trendChange), true);  // kept in memory
        QVERIFY(preferences.value(Preferences::name(PreferenceKeys::findingSettings)) == stored);
    }

    // The prices version counts real changes only: custom, custom again, then standard gives
    // versions 1, 1 and 2, and two signals.
    void priceChangesMoveTheVersionBackToStandardIncluded() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        QSignalSpy version(&model, &InsightsModel::pricesVersionChanged);
        QSignalSpy recompute(&model, &InsightsModel::recomputeRequested);

        model.setPrices(customPrices());
        model.setPrices(customPrices());
        QCOMPARE(model.pricesVersion(), int64_t{1});
        model.setPrices(PriceTable::standard());
        QCOMPARE(model.pricesVersion(), int64_t{2});
        QCOMPARE(version.count(), 2);
        // Going back to the standard table removes the key instead of writing the standard table.
        QVERIFY(!home.context().preferences().contains(Preferences::name(PreferenceKeys::priceTable)));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recompute.count(), 0);  // prices rebuild everything through the version instead
    }

    // Setting the plan history writes even when the value is equal, which restores an outside
    // edit, yet an equal value emits no planHistoryChanged.
    void planHistoryIsSavedOnEveryAssignment() {
        FixtureHome home(FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        const QString key = Preferences::name(PreferenceKeys::planHistory);
        InsightsModel model(home.context());
        const PlanHistory history{Plan::max20, Plan::max5, 7};
        model.setPlanHistory(history);

        preferences.set(key, data("{\"current\":\"pro\"}"));  // changed behind the model's back
        QSignalSpy announced(&model, &InsightsModel::planHistoryChanged);
        model.setPlanHistory(history);
        QCOMPARE(announced.count(), 0);
        const PreferenceValue written = data("{\"current\":\"max20\",\"previous\":\"max5\",\"changedMicros\":7}");
        QVERIFY(preferences.value(key) == written);

        model.setPlanHistory(std::nullopt);
        // With the history already none, an outside write is removed again by the next nullopt
        // assignment.
        preferences.set(key, data("{\"current\":\"pro\"}"));
        model.setPlanHistory(std::nullopt);
        QVERIFY(!preferences.contains(key));
    }

    // Switches close together count as one change from the plan before them; api never enters the history.
    void planSwitchesAreRecorded() {
        // The model starts on pro in an empty home; the half-hour window is measured from the
        // changedMicros of the last recorded switch.
        FixtureHome home(FixtureHome::Contents::empty);
        test::TestClock& clock = home.clock();
        const QString key = Preferences::name(PreferenceKeys::planHistory);
        InsightsModel model(home.context());
        QSignalSpy recompute(&model, &InsightsModel::recomputeRequested);

        model.setPlan(Plan::max5);
        // The first switch records the new plan, the plan before it, and the clock time in
        // microseconds.
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::max5, Plan::pro, clock.now().micros}));
        clock.advance(10min);
        model.setPlan(Plan::pro);  // back within half an hour: no switch at all
        // Returning to the previous plan inside the window clears the history and removes its key.
        QVERIFY(!model.planHistory());
        QVERIFY(!home.context().preferences().contains(key));

        model.setPlan(Plan::max5);
        clock.advance(10min);
        // Still inside the window after the max5 switch, so the two merge: previous stays pro and
        // the time moves to now.
        model.setPlan(Plan::max20);
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::max20, Plan::pro, clock.now().micros}));
        clock.advance(40min);
        // After 40 minutes the window has passed, so max20 becomes the previous plan of a new
        // switch.
        model.setPlan(Plan::max5);
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::max5, Plan::max20, clock.now().micros}));
        // The span runs from the last recorded switch, not the first of a series.
        clock.advance(29min + 59s);
        model.setPlan(Plan::pro);
        // At 29:59 the switch merges, keeping previous max20 and stamping the new time, so the
        // window starts over from here.
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::pro, Plan::max20, clock.now().micros}));
        clock.advance(29min + 59s);
        model.setPlan(Plan::max5);
        // Another 29:59 later it merges again, because the window runs from the stamp set at the
        // last merge.
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::max5, Plan::max20, clock.now().micros}));
        clock.advance(30min);  // exactly half an hour on: a switch of its own
        model.setPlan(Plan::max20);
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::max20, Plan::max5, clock.now().micros}));

        const std::optional<PlanHistory> before = model.planHistory();
        clock.advance(1min);
        // Switching to api leaves the history untouched, and so does switching from api back to
        // max5, though the plan itself is still stored.
        model.setPlan(Plan::api);
        QCOMPARE(model.planHistory(), before);
        model.setPlan(Plan::max5);
        QCOMPARE(model.planHistory(), before);
        QCOMPARE(home.context().preferences().text(PreferenceKeys::moneyPlan), QStringLiteral("max5"));

        // The ten setPlan calls above each changed the plan and each posted one recompute; setting
        // max5 again below changes nothing.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recompute.count(), 10);  // one for every real change of the plan
        model.setPlan(Plan::max5);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(recompute.count(), 10);
    }

    // Seeds a switch time of the smallest int64, so a subtraction from now would overflow; the
    // test expects a fresh switch from the stored current plan (pro) rather than a merge, which
    // would have kept max5 as previous.
    void aStoredSwitchTimeAtTheEndOfTimeDoesNotMergeOrOverflow() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(
            PreferenceKeys::planHistory,
            data("{\"current\":\"pro\",\"previous\":\"max5\",\"changedMicros\":-9223372036854775808}"));
        InsightsModel model(home.context());
        model.setPlan(Plan::max20);
        QCOMPARE(model.planHistory(), std::optional(PlanHistory{Plan::max20, Plan::pro, home.clock().now().micros}));
    }

    void settingThePlanWithoutRecording_data() {
        // Each row gives the stored history JSON (empty for none), the plan name to set, and the
        // expected stored history (empty: removed).
        QTest::addColumn<QByteArray>("stored");  // "planHistory"; empty for none
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QByteArray>("after");  // empty: removed

        const QByteArray forMax5 = "{\"current\":\"max5\",\"previous\":\"pro\",\"changedMicros\":5}";
        QTest::newRow("no history") << QByteArray() << "max5" << QByteArray();
        QTest::newRow("history of that plan stays") << forMax5 << "max5" << forMax5;
        QTest::newRow("history of another plan goes") << forMax5 << "max20" << QByteArray();
        // Pro is already the model's plan here, yet a history for max5 is still removed.
        QTest::newRow("same plan as now, other history") << forMax5 << "pro" << QByteArray();
    }

    // Setting the plan without recording switches recordPlanChange off and back on, and keeps a
    // stored history only when its current plan is the one chosen.
    void settingThePlanWithoutRecording() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, plan);
        QFETCH(QByteArray, after);
        FixtureHome home(FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        if (!stored.isEmpty()) preferences.set(PreferenceKeys::planHistory, PreferenceValue::data(stored));
        InsightsModel model(home.context());
        QSignalSpy recording(&model, &InsightsModel::recordPlanChangeChanged);

        // Every row names a known plan, so the parsed value is dereferenced without a check.
        const Plan chosen = *planFromRaw(plan.toStdString());
        model.setPlanWithoutRecording(chosen);
        QCOMPARE(model.plan(), chosen);
        QCOMPARE(recording.count(), 2);  // off for the assignment, then on again
        QVERIFY(model.recordPlanChange());
        QCOMPARE(preferences.value(Preferences::name(PreferenceKeys::planHistory)),
                 after.isEmpty() ? std::nullopt : std::optional(PreferenceValue::data(after)));
        QCOMPARE(model.planHistory().has_value(), !after.isEmpty());
        // Pro is the plan the model starts with, so the stored plan text is checked only for the
        // other plans.
        if (chosen != Plan::pro) QCOMPARE(preferences.text(PreferenceKeys::moneyPlan), plan);
    }

    // The stored markers are read on the pool; what changes the markers meanwhile comes after the read, as if the
    // read had come first, and nothing is written before the read is in.
    void changesWhileTheMarkersAreReadComeAfterTheRead() {
        // The same marker as kMarkerA, built as a value so it can be compared with what the model
        // reads.
        const Marker a{QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")),
                       *dateFromSecondsSince2001(803210400), QStringLiteral("A"), false};
        const Marker b = Marker::make(*dateFromSecondsSince2001(803300000), QStringLiteral("B"));
        // Each change is applied before the read completes, and the expected list is what results
        // from applying it after the stored list {a} arrives.
        const struct {
            const char* name;
            std::function<void(InsightsModel&)> change;
            std::vector<Marker> after;
        } cases[] = {
            {"appended", [&](InsightsModel& m) { m.appendMarker(b); }, {a, b}},
            {"a stored one removed", [&](InsightsModel& m) { m.removeMarker(a.id); }, {}},
            {"all replaced", [&](InsightsModel& m) { m.setMarkers({b}); }, {b}},
            {"appended and removed again",
             [&](InsightsModel& m) {
                 // Appending and then removing B before the read leaves only the stored A.
                 m.appendMarker(b);
                 m.removeMarker(b.id);
             },
             {a}},
        };
        for (const auto& c : cases) {
            FixtureHome home(FixtureHome::Contents::empty);
            Preferences& preferences = home.context().preferences();
            // The stored form of {a}; encodeMarkers returns an optional, dereferenced here because
            // one complete marker encodes.
            const QByteArray stored = bytes(*encodeMarkers({a}));
            preferences.set(PreferenceKeys::trendMarkers, PreferenceValue::data(stored));
            InsightsModel model(home.context());
            // Right after construction the read is still pending; the test relies on it finishing
            // asynchronously.
            QVERIFY2(!model.markersRead(), c.name);
            c.change(model);
            // Until the read is in, the stored bytes must stay the original ones, even after the
            // change.
            QVERIFY2(preferences.data(PreferenceKeys::trendMarkers) == stored, c.name);
            QTRY_VERIFY2(model.markersRead(), c.name);
            // Removing a stored marker works only because the removal is applied after a has been
            // read, which leaves the list empty.
            QVERIFY2(model.markers() == c.after, c.name);
            QVERIFY2(preferences.data(PreferenceKeys::trendMarkers) == bytes(*encodeMarkers(c.after)), c.name);
        }
    }

    // Markers round-trip exactly through storage: ids are written uppercase without braces,
    // fractional dates and escaped labels are kept, and the automatic marker is left out of the
    // stored list.
    void markersAreStoredExactlyAndReadBack() {
        FixtureHome home(FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        const QString key = Preferences::name(PreferenceKeys::trendMarkers);
        // The lowercase id here comes back uppercase in the expected JSON.
        const Marker first{QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")),
                           *dateFromSecondsSince2001(803210400), QStringLiteral("Handing off at 150K"), false};
        const Marker second{QUuid(QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0")),
                            *dateFromSecondsSince2001(805364130.25), QStringLiteral("Trimmed \"CLAUDE.md\" \u2014 /x"),
                            false};
        {
            InsightsModel model(home.context());
            QSignalSpy announced(&model, &InsightsModel::markersChanged);
            model.setMarkers({first});
            // An automatic marker is held in memory, making three, but the expected stored JSON
            // holds only the two manual markers.
            model.appendMarker(Marker::make(dateOf(FixtureHome::now()), QStringLiteral("Nudges installed"), true));
            model.appendMarker(second);
            QCOMPARE(model.markers().size(), size_t{3});
            // One announcement for setMarkers and one for each append.
            QCOMPARE(announced.count(), 3);
            const QByteArray expected =
                "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"date\":803210400,"
                "\"label\":\"Handing off at 150K\",\"automatic\":false},"
                "{\"id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"date\":805364130.25,"
                "\"label\":\"Trimmed \\\"CLAUDE.md\\\" \\u2014 /x\",\"automatic\":false}]";
            QCOMPARE(preferences.value(key)->asData().value(), expected);

            model.setMarkers(model.markers());  // equal: not announced, still saved
            QCOMPARE(announced.count(), 3);
            model.removeMarker(QUuid::createUuid());  // in place: always announced
            QCOMPARE(announced.count(), 4);
        }
        // A new model on the same home reads back only the two stored markers, in stored order.
        InsightsModel again(home.context());
        QTRY_VERIFY(again.markersRead());
        QCOMPARE(again.markers(), (std::vector<Marker>{first, second}));

        // The removal is written at once, so a third model reads just the second marker.
        again.removeMarker(first.id);
        QCOMPARE(again.markers(), std::vector<Marker>{second});
        InsightsModel third(home.context());
        QTRY_VERIFY(third.markersRead());
        QCOMPARE(third.markers(), std::vector<Marker>{second});
    }
};

PLOVIK_APP_TEST(InsightsStoredTest);

}  // namespace plovik

#include "InsightsStoredTest.moc"
