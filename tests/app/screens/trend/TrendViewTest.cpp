#include "app/charts/ChartSpec.h"
#include "app/charts/ChartWidget.h"
#include "app/look/Formatters.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/trend/AddMarkerSheet.h"
#include "app/screens/trend/BreaksPanel.h"
#include "app/screens/trend/TrendTableModel.h"
#include "app/screens/trend/TrendView.h"
#include "app/shell/SheetHost.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/FocusProbe.h"
#include "tests/app/support/NothingCut.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <vector>

namespace plovik {

namespace {

using test::FixtureHome;
using Grouping = Analysis::Grouping;

// Three replies on each of four days in three weeks of July, in one chat, at UTC+2.
RebuiltNumbers julyNumbers() {
    std::vector<Reply> replies;
    int n = 0;
    for (const char* day : {"2026-07-06", "2026-07-07", "2026-07-14", "2026-07-21"})
        for (const char* hour : {"T09:00:00Z", "T09:30:00Z", "T11:00:00Z"})
            replies.push_back(testing::R(testing::at(std::string(day) + hour))
                                  .id("r" + std::to_string(n++))
                                  .input(1000)
                                  .read(20'000)
                                  .write(5'000)
                                  .output(300));
    std::vector<ChatLog> chats;
    chats.push_back(testing::chatAt("-p-shop/aaaa.jsonl", std::move(replies)));
    auto analysis = std::make_shared<const Analysis>(
        std::move(chats), testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));
    RebuiltNumbers numbers;
    numbers.weeks = std::make_shared<const std::vector<Analysis::Bucket>>(analysis->buckets(Grouping::week));
    numbers.analysis = std::move(analysis);
    return numbers;
}

template <typename M>
std::vector<M> marksOf(const charts::ChartWidget& chart) {
    std::vector<M> found;
    for (const charts::Mark& mark : chart.spec().marks)
        if (const auto* m = std::get_if<M>(&mark)) found.push_back(*m);
    return found;
}

QStringList ruleLabels(const TrendView& view) {
    QStringList labels;
    for (const charts::RuleMark& rule : marksOf<charts::RuleMark>(*view.chart())) labels << rule.annotation;
    return labels;
}

std::vector<double> barXs(const TrendView& view) {
    std::vector<double> xs;
    for (const charts::BarMark& mark : marksOf<charts::BarMark>(*view.chart()))
        xs.insert(xs.end(), mark.xs.begin(), mark.xs.end());
    return xs;
}

size_t barCount(const TrendView& view) {
    return barXs(view).size();
}

QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* text : list) out << QString::fromUtf8(text);
    return out;
}

QStringList chipTexts(const TrendView& view) {
    QStringList texts;
    for (const QWidget* chip : view.chips()) texts << chip->findChild<PlainLabel*>(QStringLiteral("chipText"))->text();
    return texts;
}

// A main window's models and a Trend screen over a sheet host, as the root view gives them.
struct Window {
    explicit Window(FixtureHome& home)
        : navigator(home.context().preferences()),
          library(home.context()),
          insights(home.context()),
          environment{home.context(), navigator, library, insights} {
        insights.setPlan(Plan::api);  // plain dollars: the hand-made numbers carry no plan money
        Trend::storeMeasure(home.context().preferences(), Trend::Measure::usd);  // nothing is typed in them
        host.resize(1500, 1000);
        sheets = new SheetHost(&host);
        environment.presentSheet = [this](std::unique_ptr<QWidget> content, std::function<void()> cancel) {
            return sheets->present({std::move(content), std::move(cancel)});
        };
        environment.dismissSheet = [this] { sheets->dismiss(); };
        view = new TrendView(environment, &host);
        sheets->raise();
    }

    void show(int width) {
        host.resize(width, 1000);
        view->resize(width, 1000);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
    }
    // Until the screen shows `grouping`'s buckets of the model's analysis and the queued redraws have run.
    void settle(Grouping grouping) {
        QTRY_VERIFY(view->shownBuckets() && view->shownGrouping() == grouping);
        QCoreApplication::processEvents();
    }
    AddMarkerSheet* sheet() const { return qobject_cast<AddMarkerSheet*>(sheets->content()); }

    Navigator navigator;
    LibraryModel library;
    InsightsModel insights;
    ScreenEnvironment environment;
    QWidget host;
    SheetHost* sheets;
    TrendView* view;
};

// The chips the row shows, in its order.
std::vector<QWidget*> shownChips(const TrendView& view) {
    std::vector<QWidget*> shown;
    for (QWidget* chip : view.chips())
        if (chip->isVisible()) shown.push_back(chip);
    return shown;
}

// Whether the widget lies wholly inside its parent, nothing of it cut off.
bool insideParent(const QWidget* widget) {
    return widget->parentWidget()->rect().contains(widget->geometry());
}

QByteArray storedMarker(const char* id, double date, const QByteArray& label) {
    return QByteArray("{\"id\":\"") + id + "\",\"date\":" + QByteArray::number(date, 'f', 0) + ",\"label\":" + label +
           ",\"automatic\":false}";
}

void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace

class TrendViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<FixtureHome>(FixtureHome::Contents::empty);
        m_home->context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
    }
    void cleanup() { m_home.reset(); }

    // Before the numbers only the reading panel; then the weeks as bars and rows, newest first. From 1480 on the
    // chart is taller, and the table and the breaks stand beside each other once half the row holds the table's
    // columns; below that they are stacked.
    void numbersThenLayoutByWidth() {
        Window window(*m_home);
        window.show(1480);
        QVERIFY(window.view->readingPanel()->isVisible());
        QVERIFY(!window.view->overTimeCard()->isVisible());
        QVERIFY(!window.view->tableCard()->isVisible());

        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);
        QVERIFY(!window.view->readingPanel()->isVisible());
        QCOMPARE(barCount(*window.view), size_t{3});
        QCOMPARE(window.view->tableModel()->rowCount(), 3);
        QCOMPARE(window.view->tableModel()->index(0, 0).data().toString(), QStringLiteral("Week of Jul 20"));
        QCOMPARE(window.view->tableHeader()->titleLabel()->text(), QStringLiteral("BY WEEK"));
        // The breaks of all time: the chat's first reply, then 30 minutes, 90 minutes and a day between replies.
        QTRY_COMPARE(window.view->breaks()->cellText(0, 1), QStringLiteral("1"));
        QCOMPARE(window.view->breaks()->cellText(3, 1), QStringLiteral("4"));
        QCOMPARE(window.view->breaks()->cellText(4, 1), QStringLiteral("4"));
        QCOMPARE(window.view->breaks()->cellText(5, 1), QStringLiteral("3"));

        QCOMPARE(window.view->chart()->height(), 320);
        QVERIFY(window.view->breaks()->y() > window.view->tableCard()->y());
        // Every row shows in the table itself; the page is what scrolls.
        QTableView* table = window.view->table();
        QVERIFY(table->rowViewportPosition(2) + table->rowHeight(2) <= table->viewport()->height());

        window.show(2600);
        QTRY_COMPARE(window.view->breaks()->y(), window.view->tableCard()->y());
        QVERIFY(window.view->breaks()->x() > window.view->tableCard()->x());
        QCOMPARE(window.view->chart()->height(), 320);

        window.show(1479);
        QTRY_COMPARE(window.view->chart()->height(), 220);
        QVERIFY(window.view->breaks()->y() > window.view->tableCard()->y());
    }

    // From the least window width to a wide screen's, every column of the period table shows without scrolling
    // sideways, and no label or panel is cut.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        for (const int width : {1000, 1180, 1260, 1300, 1340, 1480, 1500, 1600, 2600})
            QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        Window window(*m_home);
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.show(width);
        window.settle(Grouping::week);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = test::cutParts(*window.view->page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // A switch of grouping keeps the chart and table until the new buckets arrive; the choice is stored.
    void groupingSwitchKeepsTheChartUntilItsBucketsArrive() {
        Window window(*m_home);
        window.show(1200);
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);
        const std::vector<double> weekBars = barXs(*window.view);

        window.view->setGrouping(Grouping::day);
        QCOMPARE(m_home->context().preferences().text(PreferenceKeys::trendGrouping), QStringLiteral("day"));
        QCOMPARE(window.view->shownGrouping(), Grouping::week);  // the day buckets are still being worked out
        QCOMPARE(barXs(*window.view), weekBars);
        QCOMPARE(window.view->tableModel()->rowCount(), 3);

        window.settle(Grouping::day);
        QCOMPARE(barCount(*window.view), size_t{4});
        QCOMPARE(window.view->tableModel()->index(0, 0).data().toString(), QStringLiteral("Tue, Jul 21"));
        QCOMPARE(window.view->tableHeader()->titleLabel()->text(), QStringLiteral("BY DAY"));

        // Back to weeks at once (the model's own), and to days again from what was worked out.
        window.view->setGrouping(Grouping::week);
        QCOMPARE(window.view->shownGrouping(), Grouping::week);
        window.view->setGrouping(Grouping::day);
        QCOMPARE(window.view->shownGrouping(), Grouping::day);

        // A plan without plan money: no money bars, but the red-line share still plots.
        window.insights.setPlan(Plan::max5);
        QCoreApplication::processEvents();
        QVERIFY(window.view->nothingLabel()->isVisible());
        QVERIFY(!window.view->chart()->isVisible());
        window.view->setMeasure(Trend::Measure::redLine);
        QVERIFY(window.view->chart()->isVisible());
        QCOMPARE(m_home->context().preferences().text(PreferenceKeys::trendMeasure), QStringLiteral("Red-line %"));
    }

    // A chip's cross removes its marker and its rule, and the removal is stored; markers before the first bar have
    // a chip and no rule.
    void removingAMarkerByItsChip() {
        Window window(*m_home);
        const Marker early = Marker::make(dateOf(testing::at("2026-06-01T08:00:00Z")), QStringLiteral("Early"));
        const Marker fresh = Marker::make(dateOf(testing::at("2026-07-08T08:00:00Z")), QStringLiteral("<b>Fresh</b>"));
        const Marker later = Marker::make(dateOf(testing::at("2026-07-30T08:00:00Z")), QStringLiteral("Later"));
        window.insights.setMarkers({early, fresh, later});
        window.show(1200);
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);
        QCOMPARE(chipTexts(*window.view), texts({"Early · Jun 1", "<b>Fresh</b> · Jul 8", "Later · Jul 30"}));
        QCOMPARE(ruleLabels(*window.view), texts({"<b>Fresh</b>", "Later"}));
        QCOMPARE(window.view->chips()[1]->findChild<PlainLabel*>(QStringLiteral("chipText"))->textFormat(),
                 Qt::PlainText);

        click(window.view->chips()[1]->findChild<QAbstractButton*>(QStringLiteral("removeMarker")));
        QTRY_COMPARE(window.view->chips().size(), size_t{2});
        QCOMPARE(chipTexts(*window.view), texts({"Early · Jun 1", "Later · Jul 30"}));
        QCOMPARE(ruleLabels(*window.view), texts({"Later"}));

        Preferences& preferences = m_home->context().preferences();
        QTRY_VERIFY(decodeMarkers(preferences.data(PreferenceKeys::trendMarkers).value_or("").toStdString()) ==
                    std::optional(std::vector<Marker>{early, later}));
        preferences.flush();
        InsightsModel again(m_home->context());
        QTRY_VERIFY(again.markersRead());
        QCOMPARE(again.markers(), (std::vector<Marker>{early, later}));
    }

    // Tab goes from "Add marker" through the chips' crosses, which show the focus ring; Delete, Space and Return each
    // remove the focused chip's marker, and the keyboard moves on to the chip in its place, the one before it at the
    // end of the row, and "Add marker" once none is left.
    void removingMarkersFromTheKeyboard() {
        Window window(*m_home);
        const Marker first = Marker::make(dateOf(testing::at("2026-07-06T08:00:00Z")), QStringLiteral("First"));
        const Marker second = Marker::make(dateOf(testing::at("2026-07-08T08:00:00Z")), QStringLiteral("Second"));
        const Marker third = Marker::make(dateOf(testing::at("2026-07-14T08:00:00Z")), QStringLiteral("Third"));
        window.insights.setMarkers({first, second, third});
        window.show(1200);
        QApplication::setActiveWindow(&window.host);
        QVERIFY(QTest::qWaitForWindowActive(&window.host));
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);
        const auto cross = [&window](size_t chip) {
            return window.view->chips().at(chip)->findChild<QAbstractButton*>(QStringLiteral("removeMarker"));
        };
        QVERIFY(test::focusLook(*cross(0)).ringAdded > 40);

        window.view->addMarkerButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cross(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cross(1));

        struct Step {
            Qt::Key key;
            std::vector<Marker> left;
            int focusedChip;  // -1: "Add marker"
        };
        const std::vector<Step> steps = {
            {Qt::Key_Delete, {first, third}, 1}, {Qt::Key_Space, {first}, 0}, {Qt::Key_Return, {}, -1}};
        for (const Step& step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QTRY_COMPARE(window.insights.markers(), step.left);
            QCOMPARE(window.view->chips().size(), step.left.size());
            QCOMPARE(QApplication::focusWidget(),
                     step.focusedChip < 0 ? window.view->addMarkerButton() : cross(size_t(step.focusedChip)));
            QVERIFY(FocusRing::shown(*QApplication::focusWidget()));
        }
    }

    // Add appends a marker at the start of the chosen day; neither Return nor Escape acts; the sheet opens empty
    // on today every time.
    void addingAMarker() {
        Window window(*m_home);
        window.show(1200);
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);
        const Marker kept = Marker::make(dateOf(testing::at("2026-07-08T08:00:00Z")), QStringLiteral("Kept"));
        window.insights.setMarkers({kept});

        click(window.view->addMarkerButton());
        AddMarkerSheet* sheet = window.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->width(), AddMarkerSheet::kWidth);
        QCOMPARE(sheet->dateField()->date(), QDate(2026, 8, 1));  // the clock's today in Berlin
        QVERIFY(!sheet->addButton()->isEnabled());
        sheet->labelField()->setFocus();
        QTest::keyClicks(sheet->labelField(), QStringLiteral(" \t "));
        QVERIFY(!sheet->addButton()->isEnabled());
        QTest::keyClicks(sheet->labelField(), QStringLiteral("Fresh chats \t"));
        QVERIFY(sheet->addButton()->isEnabled());
        QTest::keyClick(sheet->labelField(), Qt::Key_Return);
        QTest::keyClick(sheet->labelField(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(window.sheet(), sheet);
        QCOMPARE(window.insights.markers().size(), size_t{1});

        sheet->dateField()->setDate(QDate(2026, 7, 10));
        click(sheet->addButton());
        QTRY_VERIFY(!window.sheets->isPresenting());
        const std::vector<Marker>& markers = window.insights.markers();
        QCOMPARE(markers.size(), size_t{2});
        QCOMPARE(markers[0], kept);
        QCOMPARE(markers[1].label, QStringLiteral("Fresh chats"));
        QVERIFY(!markers[1].automatic);
        QVERIFY(markers[1].id != kept.id && !markers[1].id.isNull());
        QCOMPARE(instantOf(markers[1].date).micros,
                 QDateTime(QDate(2026, 7, 10), QTime(0, 0)).toMSecsSinceEpoch() * 1000);
        QCOMPARE(window.view->chips().size(), size_t{2});

        click(window.view->addMarkerButton());
        sheet = window.sheet();
        QVERIFY(sheet);
        QVERIFY(sheet->labelField()->text().isEmpty());
        QCOMPARE(sheet->dateField()->date(), QDate(2026, 8, 1));
        QTest::keyClicks(sheet->labelField(), QStringLiteral("Not this"));
        click(sheet->cancelButton());
        QTRY_VERIFY(!window.sheets->isPresenting());
        QCOMPARE(window.insights.markers().size(), size_t{2});
    }

    // Stored markers as a hand edit, an old version or a clock far off may leave them: each bad one is left out and
    // the good ones around it stay; what is kept shows on one short line, and no marker stretches the time axis.
    // The first change of the markers keeps the stored list aside before writing what was kept.
    void hostileStoredMarkers() {
        const char* const kGoodId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        const char* const kOtherId = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
        constexpr double kJul8 = 805190400;   // 2026-07-08 08:00 UTC, seconds since 2001
        constexpr double kJul10 = 805363200;  // 2026-07-10 08:00 UTC
        const QByteArray good = storedMarker(kGoodId, kJul8, "\"Kept\"");
        struct Case {
            const char* name;
            QByteArray element;
            QStringList chips;  // after the good marker's "Kept · Jul 8"
            QStringList rules;  // after the good marker's "Kept"
        };
        const QByteArray longLabel = "\"" + QByteArray(10'000, 'x') + "\"";
        const QString cutChip = QString(Trend::kChipLabelCharacters - 1, u'x') + QStringLiteral("\u2026 · Jul 10");
        const QString cutRule = QString(kRuleLabelCharacters - 1, u'x') + QStringLiteral("\u2026");
        const Case cases[] = {
            {"another good one", storedMarker(kOtherId, kJul10, "\"Other\""), texts({"Other · Jul 10"}),
             texts({"Other"})},
            {"the year 9999", storedMarker(kOtherId, 252423907200, "\"Far\""), {}, {}},
            {"2100", storedMarker(kOtherId, 3124137600, "\"Far\""), {}, {}},
            {"late in 2099: kept, not drawn",
             storedMarker(kOtherId, 3124051200, "\"Late\""),
             texts({"Late · Dec 31"}),
             {}},
            {"just before 1970", storedMarker(kOtherId, -978307201, "\"Old\""), {}, {}},
            {"an id that is no UUID", storedMarker("not-a-uuid", kJul10, "\"Bad\""), {}, {}},
            {"an id in braces", storedMarker("{0E984725-C51C-4BF4-9960-E1C80E27ABA0}", kJul10, "\"Bad\""), {}, {}},
            {"a duplicate id", storedMarker(kGoodId, kJul10, "\"Twin\""), {}, {}},
            {"a date as text",
             "{\"id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"date\":\"805363200\",\"label\":\"T\",\"automatic\":"
             "false}",
             {},
             {}},
            {"a label as a number", storedMarker(kOtherId, kJul10, "7"), {}, {}},
            {"automatic as a number",
             "{\"id\":\"0E984725-C51C-4BF4-9960-E1C80E27ABA0\",\"date\":805363200,\"label\":\"T\",\"automatic\":0}",
             {},
             {}},
            {"no object", "[1]", {}, {}},
            {"a label of 10,000 characters", storedMarker(kOtherId, kJul10, longLabel), {cutChip}, {cutRule}},
            {"bidirectional and control characters",
             storedMarker(kOtherId, kJul10, "\"\\u202Egnp.exe\\u202C\\nline\\ttab\\u0007\""),
             texts({"gnp.exe line tab · Jul 10"}), texts({"gnp.exe line tab"})},
        };
        for (const Case& c : cases) {
            init();  // a home of its own
            Preferences& preferences = m_home->context().preferences();
            const QByteArray stored = "[" + good + "," + c.element + "]";
            preferences.set(PreferenceKeys::trendMarkers, PreferenceValue::data(stored));
            Window window(*m_home);
            QTRY_VERIFY2(window.insights.markersRead(), c.name);
            window.show(1500);
            window.insights.applyRebuilt(julyNumbers(), 1);
            window.settle(Grouping::week);

            QVERIFY2(chipTexts(*window.view) == QStringList(QStringLiteral("Kept · Jul 8")) + c.chips, c.name);
            QVERIFY2(ruleLabels(*window.view) == QStringList(QStringLiteral("Kept")) + c.rules, c.name);
            // The axis ends with the last week: no marker beyond it drew a rule there.
            QVERIFY2(*window.view->chart()->spec().x.max <= testing::at("2026-08-03T00:00:00Z").seconds(), c.name);

            const bool whole = !c.chips.isEmpty();
            const std::vector<Marker> kept = window.insights.markers();
            QCOMPARE(kept.size(), whole ? size_t{2} : size_t{1});
            QCOMPARE(kept.front().label, QStringLiteral("Kept"));
            if (c.element == storedMarker(kOtherId, kJul10, longLabel)) QCOMPARE(kept.back().label.size(), 10'000);

            const Marker added = Marker::make(dateOf(testing::at("2026-07-20T08:00:00Z")), QStringLiteral("New"));
            window.insights.appendMarker(added);
            std::vector<Marker> expected = kept;
            expected.push_back(added);
            QTRY_VERIFY2(decodeMarkers(preferences.data(PreferenceKeys::trendMarkers).value().toStdString()) ==
                             std::optional(expected),
                         c.name);
            const std::optional<PreferenceValue> aside =
                preferences.value(Preferences::name(PreferenceKeys::trendMarkers) + QStringLiteral(".unreadable"));
            QVERIFY2(whole ? !aside : aside == PreferenceValue::data(stored), c.name);
        }
    }

    // The date field offers the days a marker can show: from the first reply's day to a year after today, so that
    // no date beyond what can be stored or drawn is ever chosen.
    void dateFieldOffersTheDaysOfTheLogs() {
        Window window(*m_home);
        window.show(1200);
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);
        click(window.view->addMarkerButton());
        AddMarkerSheet* sheet = window.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->dateField()->minimumDate(), QDate(2026, 7, 6));
        QCOMPARE(sheet->dateField()->maximumDate(), QDate(2027, 8, 1));
        sheet->dateField()->setDate(QDate(9999, 12, 31));
        QCOMPARE(sheet->dateField()->date(), QDate(2027, 8, 1));
        sheet->dateField()->setDate(QDate(1900, 1, 1));
        QCOMPARE(sheet->dateField()->date(), QDate(2026, 7, 6));

        const QDate today(2026, 8, 1);
        const struct {
            std::optional<Instant> firstReply;
            QDate first;
        } cases[] = {
            {std::nullopt, today},
            {testing::at("2025-12-31T23:30:00Z"), QDate(2026, 1, 1)},  // the day in the local zone
            {testing::at("2026-09-01T10:00:00Z"), today},              // logs ahead of the clock
        };
        for (const auto& c : cases) {
            const AddMarkerSheet::DayRange range = AddMarkerSheet::dayRange(c.firstReply, today);
            QCOMPARE(range.first, c.first);
            QCOMPARE(range.last, QDate(2027, 8, 1));
        }
    }

    // Thousands of markers give the row the chips that fit and "and N more" after them, the chart a dozen rules;
    // removing one moves the count.
    void manyMarkersShowABoundedRowOfChips() {
        Window window(*m_home);
        std::vector<Marker> markers;
        for (int i = 0; i < 5000; ++i)
            markers.push_back(
                Marker::make(dateOf(Instant{testing::at("2026-07-06T08:00:00Z").micros + int64_t{i} * 250'000'000}),
                             QStringLiteral("Habit %1").arg(i)));
        window.insights.setMarkers(markers);
        window.show(1200);
        window.insights.applyRebuilt(julyNumbers(), 1);
        window.settle(Grouping::week);

        QVERIFY(window.view->chips().size() <= Trend::kMaxChips);
        std::vector<QWidget*> shown = shownChips(*window.view);
        QVERIFY(!shown.empty());
        QCOMPARE(chipTexts(*window.view).front(), QStringLiteral("Habit 0 · Jul 6"));
        PlainLabel* more = window.view->moreLabel();
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(),
                 QStringLiteral("and ") + formatInteger(int64_t(5000 - shown.size())) + QStringLiteral(" more"));
        for (const QWidget* chip : shown) QVERIFY(insideParent(chip));
        QVERIFY(insideParent(more));
        QVERIFY(marksOf<charts::RuleMark>(*window.view->chart()).size() <= kMaxMarkerRules);

        click(shown.front()->findChild<QAbstractButton*>(QStringLiteral("removeMarker")));
        QTRY_COMPARE(window.insights.markers().size(), size_t{4999});
        QTRY_COMPARE(chipTexts(*window.view).front(), QStringLiteral("Habit 1 · Jul 6"));
        shown = shownChips(*window.view);
        QCOMPARE(more->text(),
                 QStringLiteral("and ") + formatInteger(int64_t(4999 - shown.size())) + QStringLiteral(" more"));

        // A few fit whole, with no count after them.
        window.insights.setMarkers({markers[0], markers[1]});
        QCOMPARE(shownChips(*window.view).size(), size_t{2});
        QVERIFY(!more->isVisible());
    }

    void trimmingAndMarkers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("spaces") << QStringLiteral("   ") << QStringLiteral("");
        QTest::newRow("tabs and spaces around")
            << QStringLiteral("\t Fresh start  \t") << QStringLiteral("Fresh start");
        QTest::newRow("no-break space") << QStringLiteral("\u00a0Trim\u00a0") << QStringLiteral("Trim");
        QTest::newRow("line breaks stay") << QStringLiteral("\nTwo\nlines\n ") << QStringLiteral("\nTwo\nlines\n");
        QTest::newRow("inner spaces stay") << QStringLiteral("a  b") << QStringLiteral("a  b");
    }
    void trimmingAndMarkers() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(AddMarkerSheet::trimmedLabel(typed), stored);
        QCOMPARE(AddMarkerSheet::canAdd(typed), !stored.isEmpty());
        // The start of the day in the local zone, also on the night the clocks go forward.
        const Marker marker = AddMarkerSheet::makeMarker(QDate(2026, 3, 29), typed);
        QCOMPARE(marker.label, stored);
        QVERIFY(!marker.automatic);
        QCOMPARE(instantOf(marker.date).micros, testing::at("2026-03-28T23:00:00Z").micros);
    }

private:
    std::unique_ptr<FixtureHome> m_home;
};

PLOVIK_APP_TEST(TrendViewTest);

}  // namespace plovik

#include "TrendViewTest.moc"
