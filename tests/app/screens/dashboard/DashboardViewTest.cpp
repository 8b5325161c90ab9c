#include "app/charts/ChartSpec.h"
#include "app/charts/ChartWidget.h"
#include "app/look/Formatters.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/dashboard/DollarTrendPanel.h"
#include "app/screens/dashboard/WhereItWentPanel.h"
#include "app/screens/findings/AdvicePanel.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "core/nudges/NudgeConfig.h"
#include "core/store/Store.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FileSizeLimit.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/NothingCut.h"

#include <SQLiteCpp/Database.h>

#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

QString qs(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Keeps `folder` in the home's store as the main one, before any model opens the store.
void keepMainFolder(const FixtureHome& home, const fs::path& folder) {
    fs::create_directories(folder);
    fs::create_directories(home.databaseFile().parent_path());
    const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(qs(folder));
    QVERIFY(bookmark);
    Store::init(home.databaseFile())->addSource(folder.string(), Blob(bookmark->begin(), bookmark->end()), true);
}

ChatSummary chat(std::string id, int64_t replies, int64_t peak, double usd) {
    ChatSummary summary;
    summary.id = std::move(id);
    summary.project = "-home-me-shop";
    summary.replies = replies;
    summary.maxContext = peak;
    summary.usd = usd;
    summary.firstPrompt = "Fix the checkout";
    return summary;
}

Finding finding(Finding::Kind kind, double saving) {
    Finding found;
    found.kind = kind;
    found.title = "Habit " + std::string(toRaw(kind));
    found.detail = "What happened.";
    found.suggestion = "Do " + std::string(toRaw(kind)) + " less";
    found.savingUSD = saving;
    found.costUSD = saving * 2;
    return found;
}

// Numbers as a rebuild would apply them, made by hand: an empty analysis whose period views hold two chats, and
// findings for the week (five, F2 first) and the month (none); no entry for 90 days or all time.
RebuiltNumbers handMadeNumbers(Instant now) {
    RebuiltNumbers numbers;
    auto analysis = std::make_shared<const Analysis>(std::vector<ChatLog>{});
    const std::vector<ChatSummary> chats = {chat("a.jsonl", 10, 50'000, 1.0), chat("b.jsonl", 400, 180'000, 6.0)};
    PeriodViews views;
    for (const Period period : kAllPeriods)
        views[period] = PeriodView{InsightsQuestions::comparison(*analysis, period, now), chats};
    FindingsByPeriod findings;
    findings[Period::week] = {finding(Finding::Kind::redLineOverrun, 12), finding(Finding::Kind::bigComeback, 9),
                              finding(Finding::Kind::runaway, 6), finding(Finding::Kind::heavyStart, 3),
                              finding(Finding::Kind::noisyContext, 1)};
    findings[Period::month] = {};
    numbers.analysis = std::move(analysis);
    numbers.chats = std::make_shared<const std::vector<ChatSummary>>(chats);
    numbers.weeks = std::make_shared<const std::vector<Analysis::Bucket>>();
    numbers.derived.findings = std::make_shared<const FindingsByPeriod>(std::move(findings));
    numbers.derived.views = std::make_shared<const PeriodViews>(std::move(views));
    return numbers;
}

// One window's models and its Dashboard over a home.
struct Window {
    explicit Window(const FixtureHome& home)
        : navigator(home.context().preferences()),
          library(home.context()),
          insights(home.context()),
          environment{home.context(), navigator, library, insights},
          view(environment) {}

    void show(int width, int height = 1100) {
        view.resize(width, height);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
    }
    // The library's reads and scans have ended and every queued redraw and navigation has run.
    void settle() {
        QVERIFY(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return !library.refreshing() && !library.scanning() && !view.settling();
            },
            60000));
        QCoreApplication::processEvents();
    }
    QString subtitle() const { return view.hero()->subtitleLabel()->text(); }

    Navigator navigator;
    LibraryModel library;
    InsightsModel insights;
    ScreenEnvironment environment;
    DashboardView view;
};

// The value of the chat map's horizontal rule; NaN without one.
double redLineOf(const ChatMapPanel& panel) {
    for (const charts::Mark& mark : panel.chart()->spec().marks)
        if (const auto* rule = std::get_if<charts::RuleMark>(&mark);
            rule && rule->orientation == charts::RuleOrientation::Horizontal)
            return rule->value;
    return std::nan("");
}

void click(QWidget* widget, QPoint at) {
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

void click(QWidget* widget) {
    QVERIFY(widget);
    click(widget, widget->rect().center());
}

// Calls `onPaint` with each widget it watches as that widget is painted.
class PaintWatch final : public QObject {
public:
    std::function<void(QObject*)> onPaint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && onPaint) onPaint(watched);
        return false;
    }
};

}  // namespace

class DashboardViewTest : public QObject {
    Q_OBJECT

private slots:
    // Wide from 1480 on: tiles in one row, advice in five columns, the trend beside the chat map; narrow below.
    // The period control stores its choice and the advice follows the period's entry in the findings.
    void numbersFollowTheWidthAndThePeriod() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.show(1480, 700);  // shorter than the numbers: the page's scroll bar shows and counts as page
        QCOMPARE(screen.view.body(), DashboardState::Body::progress);
        QCOMPARE(screen.subtitle(), QStringLiteral("Your habits at a glance."));
        QVERIFY(!screen.view.hero()->badge()->isVisible());

        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        screen.settle();
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        QVERIFY(!screen.view.progressCard());
        QCOMPARE(screen.subtitle(), screen.insights.periodView(Period::week)->comparison.title);

        const auto& tiles = screen.view.tiles();
        QCOMPARE(tiles[5]->y(), tiles[0]->y());
        QVERIFY(tiles[5]->x() > tiles[2]->x());
        AdvicePanel* advice = screen.view.advicePanel();
        QVERIFY(advice && advice->isVisible());
        QCOMPARE(advice->entries().size(), size_t{5});
        QCOMPARE(advice->grid()->columnCount(), 5);
        QCOMPARE(screen.view.chatMap()->chart()->height(), 300);
        QCOMPARE(screen.view.dollarTrend()->chart()->height(), 300);
        QCOMPARE(screen.view.dollarTrend()->y(), screen.view.chatMap()->y());
        QCOMPARE(screen.view.whereItWent()->width(), 360);
        QVERIFY(screen.view.dollarTrend()->x() > screen.view.whereItWent()->x());

        QVERIFY(screen.view.page()->verticalScrollBar()->isVisible());
        screen.view.resize(1479, 700);
        screen.settle();
        QVERIFY(!screen.view.numbersLayout().wide);
        QVERIFY(tiles[3]->y() > tiles[0]->y());
        QCOMPARE(tiles[3]->x(), tiles[0]->x());
        QCOMPARE(tiles[2]->y(), tiles[0]->y());
        advice = screen.view.advicePanel();
        QCOMPARE(advice->grid()->columnCount(), 2);
        QCOMPARE(screen.view.chatMap()->chart()->height(), 260);
        QCOMPARE(screen.view.dollarTrend()->chart()->height(), 180);
        QVERIFY(screen.view.dollarTrend()->y() > screen.view.chatMap()->y() + screen.view.chatMap()->height());
        QCOMPARE(screen.view.dollarTrend()->width(),
                 screen.view.whereItWent()->geometry().right() - screen.view.chatMap()->x() + 1);

        // The period control: a click stores the period; an empty list still shows the advice, with its headline.
        GlassSegmented* control = screen.view.periodControl();
        const QPointer<AdvicePanel> shownAdvice = screen.view.advicePanel();
        click(control, control->segments()[1].rect.center().toPoint());
        QCoreApplication::processEvents();  // the panels take the period on the turn after the switch
        QCOMPARE(screen.view.period(), Period::month);
        QCOMPARE(home.context().preferences().text(PreferenceKeys::dashboardPeriod), QStringLiteral("30 days"));
        // The panel shown takes the period's advice in place.
        QVERIFY(shownAdvice);
        QCOMPARE(screen.view.advicePanel(), shownAdvice.data());
        QVERIFY(screen.view.advicePanel()->entries().empty());
        QCOMPARE(screen.view.advicePanel()->headline()->text(),
                 QStringLiteral("Nothing to fix: no habit crossed a threshold in this period."));

        // No entry for the period: no advice panel at all.
        screen.view.setPeriod(Period::quarter);
        QCoreApplication::processEvents();
        QVERIFY(!screen.view.advicePanel());
        screen.view.setPeriod(Period::all);
        QCOMPARE(screen.subtitle(), QStringLiteral("Everything Plovik has read"));
        QCOMPARE(home.context().preferences().text(PreferenceKeys::dashboardPeriod), QStringLiteral("All time"));

        // A view built later starts on the stored period.
        DashboardView again(screen.environment);
        QCOMPARE(again.period(), Period::all);
    }

    // The first numbers are drawn over several turns of the event loop, the tiles before the panels; the parts not
    // yet shown hold their room, so the page's scroll bar is there from the first tile drawn and no tile moves after.
    void theFirstNumbersShowInTurnsWithoutMovingTheTiles() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.show(1480, 700);  // shorter than the numbers: the page scrolls
        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        QCoreApplication::sendPostedEvents();  // the refresh the numbers ask for
        DashboardView& view = screen.view;
        QVERIFY(view.chatMap() && view.advicePanel() && view.settling());

        std::vector<QWidget*> parts(view.tiles().begin(), view.tiles().end());
        parts.insert(parts.end(), {view.advicePanel(), view.chatMap(), view.whereItWent(), view.dollarTrend()});
        const auto shown = [&] {
            std::vector<bool> visible;
            for (const QWidget* part : parts) visible.push_back(part->isVisible());
            return visible;
        };
        const auto tilePlaces = [&] {
            QWidget* content = view.page()->widget();
            std::vector<QRect> rects{QRect(0, 0, content->width(), 1)};  // the panels' own heights may differ
            for (const MetricTile* tile : view.tiles())
                rects.emplace_back(tile->mapTo(content, QPoint()), tile->size());
            return rects;
        };
        // Each tile's first drawing notes how many tiles showed then and how many had been drawn before it: a turn
        // draws the tiles it shows, not those the next turns show as well.
        struct TileDrawing {
            int shownThen = 0;
            int drawnBefore = 0;
        };
        std::vector<TileDrawing> drawings;
        std::vector<int> timesDrawn(view.tiles().size());
        PaintWatch paints;
        for (MetricTile* tile : view.tiles()) tile->installEventFilter(&paints);
        paints.onPaint = [&](QObject* watched) {
            const auto& tiles = view.tiles();
            const auto at = static_cast<size_t>(std::find(tiles.begin(), tiles.end(), watched) - tiles.begin());
            if (timesDrawn[at]++ > 0) return;
            const auto count = [](auto begin, auto end, auto test) {
                return static_cast<int>(std::count_if(begin, end, test));
            };
            drawings.push_back(
                {count(tiles.begin(), tiles.end(), [](const MetricTile* tile) { return tile->isVisible(); }),
                 count(timesDrawn.begin(), timesDrawn.end(), [](int times) { return times > 0; }) - 1});
        };
        std::vector<std::vector<bool>> steps{shown()};
        std::optional<std::vector<QRect>> firstDrawn;
        while (view.settling()) {
            QTest::qWait(1);
            if (shown() != steps.back()) steps.push_back(shown());
            if (firstDrawn) {
                QCOMPARE(tilePlaces(), *firstDrawn);
            } else if (steps.back().front()) {
                firstDrawn = tilePlaces();
                QVERIFY(view.page()->verticalScrollBar()->isVisible());
            }
        }
        // Nothing at first, then the tiles a part at a time, the panels only once every tile shows, all in the end.
        const auto none = [](const std::vector<bool>& step) {
            return std::none_of(step.begin(), step.end(), [](bool visible) { return visible; });
        };
        const auto all = [](auto begin, auto end) {
            return std::all_of(begin, end, [](bool visible) { return visible; });
        };
        QVERIFY(steps.size() >= 4);
        QVERIFY(none(steps.front()));
        QVERIFY(!all(steps[1].begin(), steps[1].begin() + 6));
        for (const std::vector<bool>& step : steps)
            if (step.back()) QVERIFY(all(step.begin(), step.begin() + 6));
        QVERIFY(all(steps.back().begin(), steps.back().end()));
        QVERIFY(drawings.size() >= 2);
        for (const TileDrawing& drawing : drawings)
            QVERIFY2(drawing.shownThen - drawing.drawnBefore <= 2, "tiles of a later turn drawn with the first");
        for (const int times : timesDrawn) QVERIFY2(times <= 1, "a tile drawn twice");
    }

    // A switch of period shows its tiles and subtitle in its own turn of the event loop and the panels below in the
    // next, as a view made on that period shows them; another switch before then leaves no older period showing.
    void aSwitchShowsItsTilesAtOnceAndItsPanelsOnTheNextTurn() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.show(1480);
        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        screen.settle();
        QCOMPARE(screen.view.advicePanel()->entries().size(), size_t{5});

        const auto shown = [](const DashboardView& view) {
            QStringList texts;
            for (const MetricTile* tile : view.tiles()) texts << tile->spec().value << tile->spec().note;
            texts << view.hero()->subtitleLabel()->text();
            return texts;
        };
        const auto panels = [](const DashboardView& view) {
            QStringList texts;
            if (view.advicePanel()) texts << view.advicePanel()->headline()->text();
            for (const WhereItWent::LegendRow& row : view.whereItWent()->legendRows()) texts << row.amount;
            size_t dots = 0;
            for (const charts::Mark& mark : view.chatMap()->chart()->spec().marks)
                if (const auto* points = std::get_if<charts::PointMark>(&mark)) dots += points->points.size();
            texts << QString::number(dots);
            return texts;
        };
        const QStringList weekPanels = panels(screen.view);
        for (const std::vector<Period>& switches :
             {std::vector{Period::month}, std::vector{Period::all, Period::month}}) {
            screen.view.setPeriod(Period::week);
            QCoreApplication::processEvents();
            for (const Period period : switches) screen.view.setPeriod(period);
            const QStringList tilesAtOnce = shown(screen.view);
            const QStringList panelsAtOnce = panels(screen.view);
            QCoreApplication::processEvents();
            const QStringList panelsNext = panels(screen.view);

            DashboardView made(screen.environment);  // on the stored period
            made.resize(1480, 1100);
            made.show();
            QVERIFY(QTest::qWaitForWindowExposed(&made));
            QCoreApplication::processEvents();
            QCOMPARE(tilesAtOnce, shown(made));
            QCOMPARE(panelsAtOnce, weekPanels);
            QCOMPARE(panelsNext, panels(made));
            QVERIFY(panels(made) != weekPanels);
        }
    }

    // The advice, the chat map and the cost tile each take the user elsewhere.
    void actionsLeaveTheScreen() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        screen.show(1480);
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);

        QCOMPARE(screen.navigator.screen(), Screen::dashboard);
        click(screen.view.advicePanel()->entries()[0]);
        QCOMPARE(screen.navigator.focusFinding(), std::optional(QStringLiteral("F2")));
        QCOMPARE(screen.navigator.screen(), Screen::findings);
        // The Findings screen takes the code; an item opened while Findings shows sets it again without a switch.
        screen.navigator.setFocusFinding(std::nullopt);
        click(screen.view.advicePanel()->entries()[2]);
        QCOMPARE(screen.navigator.focusFinding(), std::optional(QStringLiteral("F3")));
        QCOMPARE(screen.navigator.screen(), Screen::findings);

        screen.navigator.setScreen(Screen::dashboard);
        charts::ChartWidget* chart = screen.view.chatMap()->chart();
        QWidget* plot = chart->findChild<QWidget*>();
        click(plot, plot->mapFrom(chart, chart->pixelForValue({400, 180'000}).toPoint()));
        QCOMPARE(screen.navigator.openChat(), std::optional(QStringLiteral("b.jsonl")));
        QCOMPARE(screen.navigator.screen(), Screen::chats);

        QVERIFY(!screen.navigator.showPlans());
        click(screen.view.tiles()[3]);
        QVERIFY(screen.navigator.showPlans());
    }

    // Without a main folder the card asks for one; with one out of reach and nothing read, the card names it and
    // asks again. Either button opens the folder dialog of the main folder.
    void folderCardsAskForTheMainFolder() {
        {
            FixtureHome home(FixtureHome::Contents::empty);
            Window screen(home);
            screen.show(1200);
            QCOMPARE(screen.view.body(), DashboardState::Body::noFolder);
            EmptyPanel* card = screen.view.folderCard();
            QVERIFY(card);
            QCOMPARE(card->titleLabel()->text(), QStringLiteral("Choose your Claude Code logs"));
            fs::create_directories(home.projectsFolder());
            home.platform().dialogs->folderAnswers.push_back(qs(home.projectsFolder()));
            // No chat in it yet: asked whether to keep it, the user does.
            home.platform().dialogs->alertAnswers.push_back(FolderAccess::kKeepFolder);
            click(card->actionButton());
            QCOMPARE(home.platform().dialogs->folderQuestions.size(), size_t{1});
            screen.settle();
            QVERIFY(screen.library.mainRow());
            QCOMPARE(screen.view.body(), DashboardState::Body::progress);
            QVERIFY(!screen.view.folderCard());
        }
        {
            FixtureHome home(FixtureHome::Contents::empty);
            const fs::path gone = home.home() / "old-projects";
            keepMainFolder(home, gone);
            fs::remove_all(gone);
            Window screen(home);
            screen.show(1200);  // its scan at start finds the folder out of reach
            QCOMPARE(screen.view.body(), DashboardState::Body::lockedOut);
            EmptyPanel* card = screen.view.folderCard();
            QVERIFY(card);
            QCOMPARE(card->titleLabel()->text(), QStringLiteral("Plovik can't open your logs folder"));
            QCOMPARE(card->textLabel()->text(),
                     DashboardState::lockedOutText(std::nullopt, QString::fromStdString(gone.string()), true));
            click(card->actionButton());  // cancelled
            QCOMPARE(home.platform().dialogs->folderQuestions.size(), size_t{1});
            QCOMPARE(screen.view.body(), DashboardState::Body::lockedOut);

            // The library's own error replaces the explanation.
            home.platform().dialogs->folderAnswers.push_back(qs(home.claudeFolder()));
            click(screen.view.folderCard()->actionButton());
            screen.settle();
            QCOMPARE(screen.view.folderCard()->textLabel()->text(),
                     QStringLiteral("That's the .claude folder. Open it and choose the projects folder inside."));
        }
    }

    // A home whose projects folder holds the real Claude Code logs, with the standard prices and the API plan: the
    // All-time cost tile shows the core's dollars for the period, and no reply is left unpriced.
    void realLogsShowTheirDollarsOnTheCostTile() {
        FixtureHome home(FixtureHome::Contents::empty);
        fs::create_directories(home.projectsFolder());
        fs::copy(PLOVIK_REALDATA, home.projectsFolder(), fs::copy_options::recursive);
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.insights.setPlan(Plan::api);
        screen.view.setPeriod(Period::all);
        screen.show(1480);  // its scan at start reads the logs
        // The window's root view rebuilds after a scan; here the test does.
        bool done = false;
        screen.insights.rebuild(screen.library.store(), screen.library.dataVersion(), [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        screen.settle();
        QVERIFY(screen.insights.hasNumbers());
        const std::shared_ptr<const PeriodView> all = screen.insights.periodView(Period::all);
        QVERIFY(all);
        const PeriodSummary& summary = all->comparison.current;
        QCOMPARE(summary.unpricedReplies, int64_t{0});
        QVERIFY(summary.usd.total() > 100);
        QCOMPARE(summary.usd.total(), screen.insights.analysis()->summary().usd.total());
        const MetricTile* cost = screen.view.tiles()[3];
        QCOMPARE(cost->spec().label, QStringLiteral("API-equivalent cost"));
        QCOMPARE(cost->spec().value, formatUSD(summary.usd.total()));
        QVERIFY2(cost->spec().value.startsWith(u'$'), qPrintable(cost->spec().value));
        QVERIFY(!cost->spec().note.contains(QStringLiteral("unpriced")));
    }

    // The nudges' thresholds file moves the red line without a rebuild: the chat map draws the new one.
    void chatMapFollowsTheRedLine() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        screen.show(1480);
        QCOMPARE(redLineOf(*screen.view.chatMap()), 150'000.0);

        const fs::path nudgeFile = home.claudeFolder() / "plovik" / "nudge.json";
        fs::create_directories(nudgeFile.parent_path());
        NudgeConfig config;
        config.redK = 120;
        config.save(nudgeFile);
        FolderAccess::saveBookmark(home.context().preferences(), qs(home.claudeFolder()),
                                   PreferenceKeys::claudeFolderBookmark);
        bool reloaded = false;
        screen.insights.reloadNudgeState([&] { reloaded = true; });
        QVERIFY(QTest::qWaitFor([&] { return reloaded; }, 60000));
        // The held chats are counted again with the new line, which shows with those counts. The hand-made chats
        // are no analysis's own, so the count has none of them: they are put back over it.
        QVERIFY(QTest::qWaitFor([&] { return screen.insights.thresholds().redK == 120; }, 60000));
        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        screen.settle();
        QCOMPARE(redLineOf(*screen.view.chatMap()), 120'000.0);
        QVERIFY(screen.view.chatMap()->isVisible());
        QCOMPARE(screen.view.chatMap()->chart()->height(), 300);
        QCOMPARE(screen.view.chatMap()->y(), screen.view.dollarTrend()->y());
    }

    // A failed rebuild shows its banner over the numbers it kept; the badge says a rebuild runs.
    void failedRebuildShowsItsBannerOverTheNumbers() {
        FixtureHome home(FixtureHome::Contents::empty);
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        keepMainFolder(home, home.projectsFolder());
        Window screen(home);
        screen.insights.applyRebuilt(handMadeNumbers(home.clock().now()), 1);
        screen.show(1300);
        QVERIFY(!screen.view.errorBanner()->isVisible());

        // The load fails once the test has looked at the screen during the rebuild.
        std::promise<void> fail;
        screen.insights.setChatLoader([failed = fail.get_future().share()](Store&) -> std::vector<ChatLog> {
            failed.wait();
            throw std::runtime_error("disk gone");
        });
        bool done = false;
        screen.insights.rebuild(screen.library.store(), 2, [&] { done = true; });
        QCoreApplication::processEvents();
        QCOMPARE(screen.view.hero()->badge()->text(), QStringLiteral("Updating\u2026"));
        QVERIFY(screen.view.hero()->badge()->isVisible());
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        fail.set_value();
        QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
        QCoreApplication::processEvents();

        QVERIFY(screen.view.errorBanner()->isVisible());
        QVERIFY2(screen.view.errorBanner()->text().startsWith(QStringLiteral("Plovik couldn't read its numbers: ")),
                 qPrintable(screen.view.errorBanner()->text()));
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        QVERIFY(screen.view.tiles()[0]->isVisible());
        QVERIFY(!screen.view.hero()->badge()->isVisible());
    }
    // A store that cannot be opened says why in the banner, in place of the first-run card; the folder button is
    // off with the reason as its tooltip, and the file is left as it was.
    void aStoreThatCannotOpenSaysWhy_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");  // what follows the database's path in the banner

        const QString damaged = QStringLiteral(
            " is damaged (%1). Plovik leaves it as it is; move it elsewhere or put back a copy, and "
            "Plovik starts a new one when it opens next.");
        QTest::newRow("garbage") << QStringLiteral("garbage") << damaged.arg(QStringLiteral("file is not a database"));
        QTest::newRow("header overwritten")
            << QStringLiteral("header") << damaged.arg(QStringLiteral("file is not a database"));
        QTest::newRow("truncated") << QStringLiteral("truncated")
                                   << damaged.arg(QStringLiteral("database disk image is malformed"));
        QTest::newRow("a folder in its place")
            << QStringLiteral("folder") << QStringLiteral(": unable to open database file");
        QTest::newRow("data folder through a file")
            << QStringLiteral("data folder is a file") << QStringLiteral(": unable to open database file");
    }
    void aStoreThatCannotOpenSaysWhy() {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        FixtureHome home(FixtureHome::Contents::empty);
        keepMainFolder(home, home.projectsFolder());
        const fs::path file = home.databaseFile();
        const std::string valid = readBytes(file);
        fs::path kept = file;  // what must stay as it was
        if (damage == QStringLiteral("garbage")) {
            writeBytes(file, std::string(20000, 'Z'));
        } else if (damage == QStringLiteral("header")) {
            writeBytes(file, std::string(100, '\0') + valid.substr(100));
        } else if (damage == QStringLiteral("truncated")) {
            writeBytes(file, valid.substr(0, 4096 + 100));
        } else if (damage == QStringLiteral("folder")) {
            fs::remove(file);
            fs::create_directories(file / "inside");
            kept = file / "inside";
        } else {
            fs::remove_all(file.parent_path());
            writeBytes(file.parent_path(), "notes");
            kept = file.parent_path();
        }
        const std::string before = fs::is_directory(kept) ? std::string() : readBytes(kept);

        Window screen(home);
        screen.show(1200);
        QVERIFY(!screen.library.hasStore());
        const QString message = QStringLiteral("Plovik couldn't open its database: ") + qs(file) + reason;
        QVERIFY(screen.view.errorBanner()->isVisible());
        QCOMPARE(screen.view.errorBanner()->text(), message);
        QCOMPARE(screen.view.body(), DashboardState::Body::noStore);
        EmptyPanel* card = screen.view.folderCard();
        QVERIFY(card);
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Plovik can't open its database"));
        QVERIFY(!card->actionButton()->isEnabled());
        QCOMPARE(card->actionButton()->toolTip(), TextLabels::toolTip(message));
        click(card->actionButton());
        QVERIFY(home.platform().dialogs->folderQuestions.empty());
        QCOMPARE(fs::is_directory(kept) ? std::string() : readBytes(kept), before);
    }

    // Another program holding the store: the window comes at once and says so, the model tries again later each
    // time, and once the store is let go the numbers come without a restart.
    void aStoreInUseIsTriedAgainUntilItOpens() {
        FixtureHome home;
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        SQLite::Database other(home.databaseFile().string(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        Window screen(home);
        screen.show(1300);
        const QString inUse = QStringLiteral("Plovik's database is in use by another program; trying again\u2026");
        QVERIFY(!screen.library.hasStore());
        QCOMPARE(screen.view.errorBanner()->text(), inUse);
        QVERIFY(screen.view.errorBanner()->isVisible());
        QCOMPARE(screen.view.body(), DashboardState::Body::noStore);
        QVERIFY(!screen.view.folderCard()->actionButton()->isEnabled());
        QCOMPARE(screen.view.folderCard()->actionButton()->toolTip(), TextLabels::toolTip(inUse));

        // Still held after a second: tried again, and the next attempt waits longer.
        home.clock().advance(std::chrono::milliseconds(1000));
        QVERIFY(screen.library.opening());
        screen.settle();
        QVERIFY(!screen.library.hasStore());
        home.clock().advance(std::chrono::milliseconds(1999));
        QVERIFY(!screen.library.opening());

        other.exec("ROLLBACK");
        home.clock().advance(std::chrono::milliseconds(1));
        screen.settle();
        QVERIFY(screen.library.hasStore());
        QVERIFY(!screen.library.error());
        bool rebuilt = false;
        screen.insights.rebuild(screen.library.store(), screen.library.dataVersion(), [&] { rebuilt = true; });
        QVERIFY(QTest::qWaitFor([&] { return rebuilt; }, 60000));
        screen.settle();
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        QVERIFY(!screen.view.errorBanner()->isVisible());
        QVERIFY(screen.view.tiles()[0]->isVisible());
    }

    // A scan stopped by the file-size limit leaves the numbers from before with a banner that counts the files it did
    // not read; the next scan that finishes takes the banner away.
    void aScanThatStoppedSaysSoUntilOneFinishes() {
        FixtureHome home;
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        Window screen(home);
        screen.show(1300);
        bool rebuilt = false;
        screen.insights.rebuild(screen.library.store(), screen.library.dataVersion(), [&] { rebuilt = true; });
        QVERIFY(QTest::qWaitFor([&] { return rebuilt; }, 60000));
        screen.settle();
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);

        // Every file changed since: the scan reads them all again, and the store may not grow far.
        home.touchLogs();
        {
            const test::FileSizeLimit limit(512 * 1024);  // far below what the logs' numbers take
            QVERIFY(screen.library.scan().isValid());
            screen.settle();
        }
        const std::optional<QString> stopped = screen.library.scanFailure();
        QVERIFY(stopped);
        const QRegularExpressionMatch counted =
            QRegularExpression(QStringLiteral("^The scan stopped: .+ \\((\\d+) files weren't read; the numbers below "
                                              "are from before it stopped\\)\\.$"))
                .match(*stopped);
        QVERIFY2(counted.hasMatch(), qPrintable(*stopped));
        const int notRead = counted.captured(1).toInt();
        QVERIFY(notRead > 0 && notRead < FixtureHome::kProjectFiles);
        QVERIFY(screen.view.errorBanner()->isVisible());
        QCOMPARE(screen.view.errorBanner()->text(), *stopped);
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        QVERIFY(screen.view.tiles()[0]->isVisible());

        // A scan under way keeps the banner; one that finishes clears it.
        screen.library.scan();
        QVERIFY(screen.library.scanning());
        QCoreApplication::processEvents();
        QVERIFY(screen.view.errorBanner()->isVisible());
        screen.settle();
        QVERIFY(!screen.library.scanFailure());
        QVERIFY(!screen.view.errorBanner()->isVisible());
    }

    // The projects folder removed while the app runs: the next scan finds it gone, and the locked-out card says so
    // over the numbers kept from it.
    void aMainFolderThatIsGoneShowsTheCardOverTheNumbers() {
        FixtureHome home;
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        Window screen(home);
        screen.show(1300);
        bool rebuilt = false;
        screen.insights.rebuild(screen.library.store(), screen.library.dataVersion(), [&] { rebuilt = true; });
        QVERIFY(QTest::qWaitFor([&] { return rebuilt; }, 60000));
        screen.settle();
        QVERIFY(!screen.view.folderCard());

        fs::remove_all(home.projectsFolder());
        screen.library.scan();
        screen.settle();
        QVERIFY(screen.library.mainRow() && screen.library.mainRow()->gone);
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        EmptyPanel* card = screen.view.folderCard();
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Plovik can't open your logs folder"));
        QCOMPARE(card->textLabel()->text(),
                 DashboardState::lockedOutText(std::nullopt, qs(home.projectsFolder()), true));
        QVERIFY(card->textLabel()->text().contains(QStringLiteral("it is no longer there")));
        QVERIFY(screen.view.tiles()[0]->isVisible());
        QVERIFY(card->mapTo(&screen.view, QPoint()).y() < screen.view.tiles()[0]->mapTo(&screen.view, QPoint()).y());
    }

    // From the least window width to a wide screen's, in every period, over the fixture home's summer of chats: every
    // tile's number, change line and note, every panel's amount and label shows whole, and nothing reaches past the
    // page's edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<Period>("period");
        for (const int width : {1000, 1180, 1300, 1480, 1600, 2600})
            for (const Period period : kAllPeriods)
                QTest::addRow("%d, %s", width, std::string(toRaw(period)).c_str()) << width << period;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        QFETCH(Period, period);
        if (!m_summer) {
            m_summer = std::make_unique<FixtureHome>();
            m_summer->context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
            m_summerScreen = std::make_unique<Window>(*m_summer);
            m_summerScreen->show(width);  // the store opens
            bool rebuilt = false;
            m_summerScreen->insights.rebuild(m_summerScreen->library.store(), m_summerScreen->library.dataVersion(),
                                             [&] { rebuilt = true; });
            QVERIFY(QTest::qWaitFor([&] { return rebuilt; }, 60000));
        }
        Window& screen = *m_summerScreen;
        screen.view.setPeriod(period);
        screen.show(width, 700);  // shorter than the numbers: the page's scroll bar takes its share of the width
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(screen.view.page()->verticalScrollBar()->isVisible());
        QCOMPARE(screen.view.body(), DashboardState::Body::numbers);
        const QStringList cut = test::cutParts(*screen.view.page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
    void cleanupTestCase() {
        m_summerScreen.reset();
        m_summer.reset();
    }

private:
    // The fixture home and a Dashboard over its numbers, made once for the table of widths and periods.
    std::unique_ptr<FixtureHome> m_summer;
    std::unique_ptr<Window> m_summerScreen;
};

PLOVIK_APP_TEST(DashboardViewTest);

}  // namespace plovik

#include "DashboardViewTest.moc"
