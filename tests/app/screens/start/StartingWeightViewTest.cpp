#include "app/charts/ChartWidget.h"
#include "app/screens/start/StartingWeightTableModel.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/screens/start/WhatsInsidePanel.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureScreen.h"
#include "tests/app/support/NothingCut.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace plovik {

namespace {

using namespace test::findingsfixture;

// A main chat of six replies from `start`, its first reply `context` tokens, with a recorded start unless `parts`
// is empty.
ChatLog chat(const std::string& file, const char* start, int64_t context, std::vector<StartupLoad::Part> parts) {
    std::vector<Reply> replies;
    for (int i = 0; i < 6; ++i)
        replies.push_back(testing::R(testing::plusMinutes(testing::at(start), i)).id(file + std::to_string(i)).read(
            context + i * 100));
    ChatLog out = testing::chatAt(file, std::move(replies));
    out.startup.parts = std::move(parts);
    return out;
}

const std::vector<StartupLoad::Part> kParts = {{StartupLoad::Kind::systemPrompt, "", 40000},
                                               {StartupLoad::Kind::instructionFile, "/home/me/shop/CLAUDE.md", 8000}};

// Two projects: shop in June and July, api newest, in July; `julyShop` is shop's July median.
std::shared_ptr<const Analysis> twoProjects(int64_t julyShop = 20000, bool starts = true) {
    const std::vector<StartupLoad::Part> parts = starts ? kParts : std::vector<StartupLoad::Part>{};
    std::vector<ChatLog> chats;
    chats.push_back(chat("-home-me-shop/a.jsonl", "2026-06-10T10:00:00Z", 30000, parts));
    chats.push_back(chat("-home-me-shop/b.jsonl", "2026-07-10T10:00:00Z", julyShop, parts));
    chats.push_back(chat("-home-me-api/c.jsonl", "2026-07-20T10:00:00Z", 14000, parts));
    return std::make_shared<const Analysis>(std::move(chats),
                                            testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));
}

// One project with a main chat in each of `months` months from January 2020.
std::shared_ptr<const Analysis> longHistory(int months) {
    std::vector<ChatLog> chats;
    for (int m = 0; m < months; ++m) {
        const std::string when = QDate(2020, 1, 10).addMonths(m).toString(Qt::ISODate).toStdString() + "T10:00:00Z";
        chats.push_back(chat("-home-me-p" + std::to_string(m) + "/a.jsonl", when.c_str(), 10000 + m, kParts));
    }
    return std::make_shared<const Analysis>(std::move(chats),
                                            testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));
}

// `count` projects with a recorded start, p0 the newest.
std::shared_ptr<const Analysis> manyProjects(int count) {
    std::vector<ChatLog> chats;
    for (int i = 0; i < count; ++i) {
        const std::string when = "2026-07-" + std::to_string(20 - i) + "T10:00:00Z";
        chats.push_back(chat("-home-me-p" + std::to_string(i) + "/a.jsonl", when.c_str(), 10000 + 1000 * i, kParts));
    }
    return std::make_shared<const Analysis>(std::move(chats),
                                            testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));
}

// A project with a recorded start for each name, the first the newest; `context` is each first reply's.
std::shared_ptr<const Analysis> projectsNewestFirst(const std::vector<std::string>& names, int64_t context) {
    std::vector<ChatLog> chats;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string when = "2026-07-" + std::to_string(20 - i) + "T10:00:00Z";
        chats.push_back(chat("-home-me-" + names[i] + "/a.jsonl", when.c_str(), context, kParts));
    }
    return std::make_shared<const Analysis>(std::move(chats),
                                            testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));
}

std::vector<std::string> dropDownItems(const QComboBox& dropDown) {
    std::vector<std::string> items;
    for (int i = 0; i < dropDown.count(); ++i) items.push_back(dropDown.itemText(i).toStdString());
    return items;
}

// Notes the numbers a screen holds each time `widget` is shown.
class ShownNumbers final : public QObject {
public:
    ShownNumbers(const StartingWeightView& view, QWidget* widget) : m_view(view) { widget->installEventFilter(this); }
    std::vector<std::shared_ptr<const Analysis>> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) seen.push_back(m_view.numbers() ? m_view.numbers()->analysis : nullptr);
        return false;
    }

private:
    const StartingWeightView& m_view;
};

void showAt(QWidget& view, int width) {
    view.resize(width, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

}  // namespace

class StartingWeightViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_screen = std::make_unique<ScreenModels>(); }
    void cleanup() { m_screen.reset(); }

    void readsUntilTheFirstNumbersArrive() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1200);
        QVERIFY(view.readingPanel()->isVisible());
        QVERIFY(!view.monthPanel()->isVisible());

        applyNumbers(*m_screen->insights, twoProjects());
        QTRY_VERIFY(view.numbers());
        QVERIFY(!view.readingPanel()->isVisible());
        QVERIFY(view.monthPanel()->isVisible());
        QCOMPARE(view.headlineNumber()->text(), QStringLiteral("17K"));  // July: shop 20,000 and api 14,000 halved
        QCOMPARE(view.headlineCaption()->text(), QStringLiteral("main chats, Jul 2026"));
        QCOMPARE(view.headlineChange()->text(), QStringLiteral("↓ 43% vs before"));
        QCOMPARE(view.tableModel()->rowCount(), 3);
        const QModelIndex first = view.tableModel()->index(0, StartingWeightTableModel::project);
        QCOMPARE(first.data().toString(), QStringLiteral("api"));
        QCOMPARE(first.data(Qt::ToolTipRole).toString(), TextLabels::toolTip(QStringLiteral("-home-me-api")));
        QVERIFY(!(view.tableModel()->flags(first) & (Qt::ItemIsSelectable | Qt::ItemIsEditable)));
    }

    // The first numbers are filled in over several turns of the event loop, none of them showing a part: the body
    // appears on a later turn than the one they land in, whole, with the numbers it shows.
    void theFirstNumbersAppearWholeOnALaterTurn() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1400);
        ShownNumbers shown(view, view.monthPanel());
        bool shownInTheirTurn = true;
        connect(
            view.tableModel(), &QAbstractItemModel::modelReset, &view,
            [&] {
                // Queued calls run in the turn they were made in, before any timer.
                QMetaObject::invokeMethod(
                    &view, [&] { shownInTheirTurn = view.monthPanel()->isVisible(); }, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        applyNumbers(*m_screen->insights, twoProjects());
        QTRY_VERIFY(view.numbers());
        QVERIFY(!shownInTheirTurn);
        QCOMPARE(shown.seen, std::vector<std::shared_ptr<const Analysis>>{m_screen->insights->analysis()});
        QVERIFY(!view.readingPanel()->isVisible());
        QVERIFY(view.whatsInside()->isVisible());
        QCOMPARE(view.headlineNumber()->text(), QStringLiteral("17K"));
        QVERIFY(view.whatsInside()->captionLabel()->text().startsWith(
            QStringLiteral("first reply of the newest chat in api, ")));
    }

    // Newer numbers asked for while the first are being filled in take their place: only they are shown.
    void newerNumbersOvertakeTheFirstBeforeTheyShow() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1400);
        ShownNumbers shown(view, view.monthPanel());
        const std::shared_ptr<const Analysis> newer = twoProjects(90000);
        connect(
            view.tableModel(), &QAbstractItemModel::modelReset, &view,
            [&] {
                QMetaObject::invokeMethod(
                    &view, [&] { applyNumbers(*m_screen->insights, newer); }, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        applyNumbers(*m_screen->insights, twoProjects());
        QTRY_VERIFY(view.numbers());
        QCOMPARE(shown.seen, std::vector<std::shared_ptr<const Analysis>>{newer});
        QCOMPARE(view.numbers()->analysis, newer);
        QCOMPARE(view.headlineNumber()->text(), QStringLiteral("52K"));
        QCOMPARE(view.whatsInside()->numberLabel()->text(), QStringLiteral("14K"));
    }

    // The screen shows the old numbers while the new ones are worked out off the GUI thread, then the new ones.
    void aRebuildKeepsTheContentUntilTheNewRowsArrive() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1200);
        const std::shared_ptr<const Analysis> before = twoProjects();
        applyNumbers(*m_screen->insights, before);
        QTRY_VERIFY(view.numbers());

        applyNumbers(*m_screen->insights, twoProjects(90000));
        QCOMPARE(view.numbers()->analysis, before);
        QCOMPARE(view.headlineNumber()->text(), QStringLiteral("17K"));
        QVERIFY(view.monthPanel()->isVisible());
        QTRY_VERIFY(view.numbers()->analysis == m_screen->insights->analysis());
        QCOMPARE(view.headlineNumber()->text(), QStringLiteral("52K"));
    }

    // The numbers replaced hold the analysis they came from; when the screen lets go of its last reference, a large
    // analysis is freed on the pool.
    void anAnalysisTheScreenLetsGoIsFreedOffTheGuiThread() {
        StartingWeightView view(*m_screen->environment);
        std::atomic<bool> freed = false;
        std::atomic<bool> onGui = false;
        {
            std::vector<ChatLog> chats;
            chats.push_back(chat("-home-me-shop/a.jsonl", "2026-06-10T10:00:00Z", 30000, kParts));
            std::shared_ptr<const Analysis> first(
                new Analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200})),
                [&freed, &onGui](const Analysis* analysis) {
                    onGui = QThread::currentThread() == qApp->thread();
                    delete analysis;
                    freed = true;
                });
            applyNumbers(*m_screen->insights, std::move(first));
        }
        QTRY_VERIFY(view.numbers());
        applyNumbers(*m_screen->insights, twoProjects());
        QTRY_VERIFY(view.numbers()->analysis == m_screen->insights->analysis());
        QTRY_VERIFY(freed);
        QVERIFY(!onGui);
    }

    void pickingAProjectShowsItsNewestChat() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1400);
        applyNumbers(*m_screen->insights, twoProjects());
        QTRY_VERIFY(view.numbers());
        WhatsInsidePanel* inside = view.whatsInside();
        GlassSegmented* picker = inside->picker();
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->options().size(), size_t{2});
        QCOMPARE(picker->selection().toString(), QStringLiteral("-home-me-api"));
        QVERIFY(inside->captionLabel()->text().startsWith(QStringLiteral("first reply of the newest chat in api, ")));

        const QRectF shop = picker->segments()[1].rect;
        QTest::mouseClick(picker, Qt::LeftButton, {}, shop.center().toPoint());
        QCOMPARE(inside->shownIndex(), std::optional<size_t>(1));
        QCOMPARE(picker->selection().toString(), QStringLiteral("-home-me-shop"));
        QVERIFY(inside->captionLabel()->text().startsWith(QStringLiteral("first reply of the newest chat in shop, ")));
        QCOMPARE(inside->numberLabel()->text(), QStringLiteral("20K"));

        // A rebuild that no longer has the picked project falls back to the newest chat.
        std::vector<ChatLog> chats;
        chats.push_back(chat("-home-me-api/c.jsonl", "2026-07-20T10:00:00Z", 15000, kParts));
        applyNumbers(*m_screen->insights, std::make_shared<const Analysis>(std::move(chats)));
        QTRY_VERIFY(view.numbers()->analysis == m_screen->insights->analysis());
        QCOMPARE(inside->shownIndex(), std::optional<size_t>(0));
        QVERIFY(!picker->isVisible());
    }

    // Past a handful of projects the segments give way to a drop-down, which picks as they do.
    void manyProjectsArePickedFromADropDown() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1400);
        applyNumbers(*m_screen->insights, manyProjects(7));
        QTRY_VERIFY(view.numbers());
        WhatsInsidePanel* inside = view.whatsInside();
        QComboBox* dropDown = inside->dropDown();
        QVERIFY(dropDown->isVisible());
        QVERIFY(!inside->picker()->isVisible());
        QVERIFY(inside->picker()->options().empty());
        QCOMPARE(dropDown->count(), 7);
        QCOMPARE(dropDown->currentText(), QStringLiteral("p0"));
        QCOMPARE(dropDown->itemData(3).toString(), QStringLiteral("-home-me-p3"));

        QTest::keyClick(dropDown, Qt::Key_Down);
        QCOMPARE(inside->shownIndex(), std::optional<size_t>(1));
        QVERIFY(inside->captionLabel()->text().startsWith(QStringLiteral("first reply of the newest chat in p1, ")));
        QCOMPARE(inside->numberLabel()->text(), QStringLiteral("11K"));

        // Back to two projects: segments, the pick kept.
        std::vector<ChatLog> chats;
        chats.push_back(chat("-home-me-p0/a.jsonl", "2026-07-20T10:00:00Z", 10000, kParts));
        chats.push_back(chat("-home-me-p1/a.jsonl", "2026-07-19T10:00:00Z", 11000, kParts));
        applyNumbers(*m_screen->insights, std::make_shared<const Analysis>(std::move(chats)));
        QTRY_VERIFY(view.numbers()->analysis == m_screen->insights->analysis());
        QVERIFY(!dropDown->isVisible());
        QVERIFY(inside->picker()->isVisible());
        QCOMPARE(inside->picker()->selection().toString(), QStringLiteral("-home-me-p1"));
        QCOMPARE(inside->shownIndex(), std::optional<size_t>(1));
    }

    // A rebuild that leaves the projects and the shown start as they were keeps the drop-down's items and the
    // legend's lines rather than making them again; a change of either shows.
    void aRebuildKeepsThePickerAndLegendWhenTheyAreTheSame() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1400);
        const std::vector<std::string> names = {"p0", "p1", "p2", "p3", "p4", "p5"};
        applyNumbers(*m_screen->insights, projectsNewestFirst(names, 10000));
        QTRY_VERIFY(view.numbers());
        WhatsInsidePanel* inside = view.whatsInside();
        QComboBox* dropDown = inside->dropDown();
        const QSignalSpy inserted(dropDown->model(), &QAbstractItemModel::rowsInserted);
        const QSignalSpy reset(dropDown->model(), &QAbstractItemModel::modelReset);
        QPointer<QWidget> legendLine = inside->legend()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(legendLine);

        applyNumbers(*m_screen->insights, projectsNewestFirst(names, 10000));
        QTRY_VERIFY(view.numbers()->analysis == m_screen->insights->analysis());
        QCOMPARE(inserted.count() + reset.count(), 0);
        QVERIFY(legendLine);
        QCOMPARE(dropDownItems(*dropDown), names);

        // Another order of the same projects, and a first reply holding more than the recorded parts.
        const std::vector<std::string> reversed(names.rbegin(), names.rend());
        applyNumbers(*m_screen->insights, projectsNewestFirst(reversed, 60000));
        QTRY_VERIFY(view.numbers()->analysis == m_screen->insights->analysis());
        QCOMPARE(dropDownItems(*dropDown), reversed);
        QCOMPARE(dropDown->currentText(), QStringLiteral("p5"));
        QVERIFY(!legendLine);
        QCOMPARE(inside->slices().size(), size_t{3});
        QCOMPARE(inside->legend()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
        QCOMPARE(inside->slices().back().tokens, 48000);  // 60,000 less the 12,000 the parts' 48,000 characters make
    }

    // Each number column is as wide as its title or widest line needs, wherever that line is, and 16 pixels more.
    void columnsFitTheirWidestLine() {
        StartingWeightView view(*m_screen->environment);
        applyNumbers(*m_screen->insights, longHistory(40));
        showAt(view, 1400);
        QTRY_VERIFY(view.numbers());
        QTableView* table = view.table();
        for (int column = StartingWeightTableModel::month; column < StartingWeightTableModel::columnCount_;
             ++column) {
            int needed = table->horizontalHeader()->sectionSizeHint(column);
            for (int row = 0; row < view.tableModel()->rowCount(); ++row) {
                const QModelIndex index = view.tableModel()->index(row, column);
                QStyleOptionViewItem option;
                option.initFrom(table);
                option.font = index.data(Qt::FontRole).value<QFont>();
                needed = std::max(needed, table->itemDelegateForIndex(index)->sizeHint(option, index).width());
            }
            QCOMPARE(table->columnWidth(column), needed + 16);
        }
    }

    void withoutRecordedStartsTheInsideIsUnknown() {
        StartingWeightView view(*m_screen->environment);
        showAt(view, 1200);
        applyNumbers(*m_screen->insights, twoProjects(20000, false));
        QTRY_VERIFY(view.numbers());
        WhatsInsidePanel* inside = view.whatsInside();
        QVERIFY(inside->emptyState()->isVisible());
        QVERIFY(!inside->bar()->isVisible());
        QVERIFY(!inside->chart()->isVisible());
        QVERIFY(!inside->picker()->isVisible());
        QCOMPARE(view.tableModel()->rowCount(), 3);  // the starting weights need no recorded start
    }

    // Side by side from 1300, the month chart as tall as the table beside it allows, within 200 and 480; stacked,
    // 200.
    void layoutFollowsThePageWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("months");
        QTest::addColumn<bool>("side");
        QTest::addColumn<int>("chart");  // 0: between the bounds
        QTest::newRow("1299") << 1299 << 60 << false << 200;
        QTest::newRow("1300, short table") << 1300 << 2 << true << 200;
        QTest::newRow("1300, long table") << 1300 << 60 << true << 480;
        QTest::newRow("1300, middling table") << 1300 << 14 << true << 0;
    }
    void layoutFollowsThePageWidth() {
        QFETCH(int, width);
        QFETCH(int, months);
        QFETCH(bool, side);
        QFETCH(int, chart);
        StartingWeightView view(*m_screen->environment);
        applyNumbers(*m_screen->insights, longHistory(months));
        showAt(view, width);
        QTRY_VERIFY(view.numbers());
        QCOMPARE(view.sideBySide(), side);
        QCOMPARE(view.tableModel()->rowCount(), months);
        const int height = view.monthChart()->height();
        if (chart) {
            QCOMPARE(height, chart);
        } else {
            QVERIFY(height > 200 && height < 480);
            QTRY_COMPARE(view.monthPanel()->height(), view.projectPanel()->height());
        }
        if (side) QCOMPARE(view.projectPanel()->width(), 520);
    }

    // From the least window width to a wide screen's, over the fixture's summer: every label, share and column
    // shows whole and nothing reaches past the page's edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        for (const int width : {1000, 1180, 1299, 1300, 1480, 2600}) QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        test::FixtureScreen fixture;
        StartingWeightView view(fixture.models.environment());
        showAt(view, width);
        QTRY_VERIFY(view.numbers());
        // The chart is fitted to the by-project panel after the page has laid it out, and the page then takes its
        // content's new height: turns of the event loop, as many as the layouts take to agree. Judged once a turn
        // moves nothing.
        const auto geometries = [&] {
            QList<QRect> all;
            for (const QWidget* widget : view.findChildren<QWidget*>()) all << widget->geometry();
            return all;
        };
        QList<QRect> before;
        for (int turn = 0; turn < 50 && geometries() != before; ++turn) {
            before = geometries();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        const QStringList cut = test::cutParts(*view.page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

private:
    std::unique_ptr<ScreenModels> m_screen;
};

PLOVIK_APP_TEST(StartingWeightViewTest);

}  // namespace plovik

#include "StartingWeightViewTest.moc"
