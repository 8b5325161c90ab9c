/*
 * Checks the chat detail page as a widget, over real models on an empty fixture home. Each test
 * builds Models and puts numbers in by hand with apply() or through rebuild(). It opens a
 * ChatDetailView on one of the fixture's chats and waits with QTRY_* for the page's runs on the
 * work pool to answer. A test Gate inside the detail function holds one chat's run, so a test can
 * act while that run works. drainPool lets held runs end and hands their answers to the GUI thread
 * before the test goes on.
 */
#include "app/charts/ChartWidget.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/chats/ChatSidePanels.h"
#include "app/screens/chats/TimelinePanel.h"
#include "app/shell/Screens.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "core/store/Store.h"
#include "tests/app/screens/chats/ChatsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/ParseGate.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace plovik {

namespace {

using namespace test::chatsfixture;
using test::FixtureHome;
using Body = ChatDetailText::Body;

// One window's models over an empty home that is never scanned; numbers go in by hand or through a rebuild of the
// fixture's chats.
struct Models {
    // Order matters: scanning on open is switched off before the library exists, so the empty home
    // is never scanned. The navigator and library are made before the environment that refers to
    // them.
    Models() {
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        navigator = std::make_unique<Navigator>(home.context().preferences());
        library = std::make_unique<LibraryModel>(home.context());
        // The library makes the data folder and opens the store on the work pool; the rebuild below opens the
        // same file, so it waits for that first.
        if (!QTest::qWaitFor([this] { return !library->refreshing(); }, 10'000))
            qWarning("the library did not open its store in time");
        // Made only after the library has opened its store.
        insights = std::make_unique<InsightsModel>(home.context());
        environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{home.context(), *navigator, *library, *insights});
    }

    // Hands an analysis to the insights model as a rebuild's result under version 1, the library's
    // data version.
    void apply(std::shared_ptr<const Analysis> analysis) {
        RebuiltNumbers numbers;
        numbers.analysis = std::move(analysis);
        insights->applyRebuilt(std::move(numbers), 1);
    }

    // A rebuild as the window runs one: the fixture's chats priced with the model's prices, its numbers version
    // raised; the library's data version stays 1.
    void rebuild() {
        // The store and chat loader are set once and reused by later rebuilds. The loader returns
        // the fixture's chats rather than anything read from the store.
        if (!store) {
            store = Store::init(home.databaseFile());
            insights->setChatLoader([](Store&) { return chats(); });
        }
        // done is set by the rebuild's callback. QTRY waits up to 20 seconds, running events so
        // the callback can arrive.
        bool done = false;
        insights->rebuild(store, 1, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    }

    // Members are destroyed in reverse order: the store and environment go before the models they
    // use, and the home folder goes last.
    FixtureHome home{FixtureHome::Contents::empty};
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<LibraryModel> library;
    std::unique_ptr<InsightsModel> insights;
    std::unique_ptr<ScreenEnvironment> environment;
    std::shared_ptr<Store> store;
};

// Every run of the work pool has ended and its answer has been handed to the GUI thread.
void drainPool() {
    // Waiting on the pool only ends the runs; their answers come back as queued calls. Events are
    // processed twice so those answers, and one further round of events, reach the GUI thread.
    workPool().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}  // namespace

class ChatDetailViewTest : public QObject {
    Q_OBJECT

private slots:
    // The page opens on the marked chat, whose run the gate holds. Switching to the plain chat
    // starts a second run that answers first. When the held run is let go afterwards, its late
    // answer must not replace the plain chat.
    void theNewerChatWinsWhenTheOlderRunEndsLast() {
        Models models;
        models.apply(analysis());
        test::Gate gate;
        ChatDetailView view(*models.environment, QString::fromLatin1(kMarked),
                            [&gate](const Analysis& analysis, const std::string& file) {
                                if (file == kMarked) gate.pass();
                                return analysis.chatDetail(file);
                            });
        // The first run has reached the gate and is waiting on a pool thread.
        QTRY_COMPARE(gate.entered(), 1);
        QCOMPARE(view.body(), Body::loading);  // the page says it is reading while the first run works
        QVERIFY(view.loadingPanel());
        QVERIFY(!view.notFoundPanel());

        view.setFile(QString::fromLatin1(kPlain));
        QTRY_VERIFY(view.detail());
        QCOMPARE(view.detail()->summary.id, std::string(kPlain));
        gate.open();
        // Lets the old run end and deliver its answer, then checks that answer changed nothing.
        drainPool();
        QCOMPARE(view.detail()->summary.id, std::string(kPlain));
        QCOMPARE(view.body(), Body::detail);
    }

    // Another chat opened in the page shows that it is being read until its own detail arrives: the tiles and chart
    // of the chat before never stand in for it.
    void anotherChatIsReadUntilItsDetailArrives() {
        Models models;
        models.apply(analysis());
        test::Gate gate;
        // Declared after the gate, so it runs before the gate is destroyed, however the test
        // leaves, and no run stays blocked.
        const auto release = qScopeGuard([&gate] {
            gate.open();
            drainPool();
        });
        ChatDetailView view(*models.environment, QString::fromLatin1(kPlain),
                            [&gate](const Analysis& analysis, const std::string& file) {
                                if (file == kMarked) gate.pass();
                                return analysis.chatDetail(file);
                            });
        view.resize(1400, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.body(), Body::detail);
        QVERIFY(view.tiles()[0] && view.timeline());

        // The marked chat's run blocks at the gate. Meanwhile the page must drop the plain chat's
        // tiles and timeline and show the loading panel.
        view.setFile(QString::fromLatin1(kMarked));
        QTRY_COMPARE(gate.entered(), 1);
        QTRY_COMPARE(view.body(), Body::loading);
        QVERIFY(view.loadingPanel());
        QTRY_VERIFY(view.loadingPanel()->isVisible());
        QCOMPARE(view.loadingPanel()->titleLabel()->text(), QStringLiteral("Reading this chat\u2026"));
        QVERIFY(!view.tiles()[0] && !view.timeline());
        QVERIFY(!view.detail());

        // Once the run passes, the detail is the marked chat's and the loading panel is gone.
        gate.open();
        QTRY_COMPARE(view.body(), Body::detail);
        QCOMPARE(view.detail()->summary.id, std::string(kMarked));
        QVERIFY(!view.loadingPanel());
    }

    // With no numbers the page stays loading even after the pool drains. Once an analysis arrives,
    // the run for the unknown file answers without a detail and the not-found panel shows.
    void anUnknownChatIsNotFoundOnceItsRunAnswers() {
        Models models;
        ChatDetailView view(*models.environment, QStringLiteral("-home-me-shop/gone.jsonl"));
        drainPool();
        QCOMPARE(view.body(), Body::loading);  // no numbers yet: the page reads the chat once they come
        QVERIFY(view.loadingPanel());
        models.apply(analysis());
        QTRY_COMPARE(view.body(), Body::notFound);
        QVERIFY(view.notFoundPanel());
        QCOMPARE(view.notFoundPanel()->titleLabel()->text(), QStringLiteral("Chat not found"));
    }

    // Input and cache-read rates are raised tenfold, then rebuilt over the same chats. The cost
    // tile must show new dollars.
    void aPriceEditRefreshesTheDollars() {
        Models models;
        models.rebuild();
        ChatDetailView view(*models.environment, QString::fromLatin1(kPlain));
        QTRY_VERIFY(view.detail());
        const QString before = view.tiles()[2]->spec().value;
        const int64_t built = models.insights->builtVersion();

        PriceTable prices = models.insights->prices();
        for (PriceTable::Entry& entry : prices.entries) {
            entry.rate.input *= 10;
            entry.rate.cacheRead *= 10;
        }
        models.insights->setPrices(prices);
        models.rebuild();
        QCOMPARE(models.insights->builtVersion(), built);  // the same logs: only the numbers are new
        QTRY_VERIFY(view.tiles()[2] && view.tiles()[2]->spec().value != before);
    }

    // A user's own name on the price entry for this model must not reach the header: the span
    // keeps the built-in label.
    void theHeaderKeepsTheBuiltInModelNameWhateverTheUserCallsIt() {
        Models models;
        PriceTable prices = PriceTable::standard();
        for (PriceTable::Entry& entry : prices.entries)
            if (entry.modelPrefix == testing::kSonnet) entry.name = "My own Sonnet";
        models.insights->setPrices(prices);
        models.apply(analysis(prices));
        ChatDetailView view(*models.environment, QString::fromLatin1(kPlain));
        QTRY_VERIFY(view.spanLabel());
        QVERIFY(view.spanLabel()->text().contains(QStringLiteral(" · Sonnet 5 / 5.5 · ")));
    }

    // Back clears the open chat only after the click has returned, so it is still set right after
    // click() and gone once events run.
    void backClearsTheOpenChatOnceTheClickHasReturned() {
        Models models;
        models.apply(analysis());
        models.navigator->goToChat(QString::fromLatin1(kPlain));
        ChatDetailView view(*models.environment, QString::fromLatin1(kPlain));
        view.backButton()->click();
        QVERIFY(models.navigator->openChat());
        QTRY_VERIFY(!models.navigator->openChat());
        QCOMPARE(models.navigator->screen(), Screen::chats);
    }

    // The marked chat has both images and helpers. Before it is shown, the view lays out at its
    // initial width. At 1299 the helpers panel sits below the images; at 1300 it sits to their
    // right at equal width.
    void imagesAndHelpersStandSideBySideFrom1300() {
        Models models;
        models.apply(analysis());
        ChatDetailView view(*models.environment, QString::fromLatin1(kMarked));
        QTRY_VERIFY(view.detail());
        QCOMPARE(view.layoutWidth(), ChatDetailText::kInitialWidth);
        QVERIFY(view.imagesPanel() && view.helpersPanel());
        view.resize(1299, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.helpersPanel()->y() > view.imagesPanel()->y());
        view.resize(1300, 900);
        QTRY_COMPARE(view.helpersPanel()->y(), view.imagesPanel()->y());
        QVERIFY(view.helpersPanel()->x() > view.imagesPanel()->x());
        QCOMPARE(view.imagesPanel()->width(), view.helpersPanel()->width());

        // The plain chat has neither: no panel at any width.
        view.setFile(QString::fromLatin1(kPlain));
        // Waits for the plain chat's detail before checking that both panels are gone.
        QTRY_VERIFY(view.detail());
        QCOMPARE(view.detail()->summary.id, std::string(kPlain));
        QVERIFY(!view.imagesPanel() && !view.helpersPanel());
    }

    // A first prompt of one unbroken token, as a pasted hash or path is, wraps where it must at the narrowest
    // window: the header, tiles, chart and panels all stay inside the page.
    void anUnbrokenPromptKeepsThePageInsideTheWindow() {
        // Repeats a chunk of letters, digits and a slash until it has at least 200 characters,
        // turns the slashes into underscores and keeps 200, so no character offers a break. It
        // becomes the first fixture chat's first prompt.
        std::vector<ChatLog> logs = chats();
        QString token;
        while (token.size() < 200) token += QStringLiteral("a1b2c3d4e5f6/");
        token.replace(u'/', u'_');
        token.truncate(200);
        logs.front().firstPrompt = token.toStdString();
        Models models;
        // The analysis is built by hand from the changed logs, since the fixture's analysis()
        // would not carry the new prompt.
        Analysis::Settings settings = testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200});
        models.apply(std::make_shared<const Analysis>(std::move(logs), settings));
        ChatDetailView view(*models.environment, QString::fromLatin1(kMarked));
        // 1000 is the narrowest window width checked here.
        view.resize(1000, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.timeline());
        QTRY_VERIFY(view.promptLabel()->isVisible());
        QCoreApplication::processEvents();

        // The right edge of the scroll area's visible part, in the view's coordinates; every part
        // must end at or before it.
        const int right = view.page()->viewport()->mapTo(&view, view.page()->viewport()->rect().topRight()).x();
        std::vector<QWidget*> parts = {view.projectLabel(),    view.promptLabel(), view.workedOnLabel(),
                                       view.spanLabel(),       view.timeline(),    view.resavesPanel(),
                                       view.compositionPanel()};
        for (MetricTile* tile : view.tiles()) parts.push_back(tile);
        for (QWidget* part : parts) {
            QVERIFY(part);
            const QRect box(part->mapTo(&view, QPoint(0, 0)), part->size());
            QVERIFY2(box.right() <= right, qPrintable(QStringLiteral("%1 ends at %2, past %3")
                                                          .arg(QString::fromLatin1(part->metaObject()->className()))
                                                          .arg(box.right())
                                                          .arg(right)));
        }
        // Nor may anything widen the page enough to need horizontal scrolling.
        QCOMPARE(view.page()->horizontalScrollBar()->maximum(), 0);
        // The prompt takes its two lines and ends in an ellipsis inside its closing quote.
        QVERIFY(view.promptLabel()->text().contains(u'\n'));
        QVERIFY(view.promptLabel()->text().endsWith(QStringLiteral("\u2026\u201D")));
    }

    // Moving over reply index 4, the fifth reply, shows its read-out in place of the legend, with
    // its cause and the gap before it. Moving left of the first reply clears the hover and brings
    // the legend back.
    void hoveringAReplyShowsItsReadOutAndLeavingRestoresTheLegend() {
        Models models;
        models.apply(analysis());
        ChatDetailView view(*models.environment, QString::fromLatin1(kMarked));
        view.resize(1400, 1200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.timeline());
        TimelinePanel& timeline = *view.timeline();
        QTRY_VERIFY(timeline.chart()->isVisible());
        QVERIFY(timeline.legend()->isVisible());
        // The chart's first child widget is taken as the plot. Moves are mapped from the chart's
        // pixel for a data point at reply x and value 50,000.
        auto* plot = timeline.chart()->findChild<QWidget*>();
        QVERIFY(plot);
        const auto moveTo = [&](double x) {
            QTest::mouseMove(plot,
                             plot->mapFrom(timeline.chart(), timeline.chart()->pixelForValue({x, 50'000}).toPoint()));
        };
        moveTo(4);
        QTRY_COMPARE(timeline.hover(), std::optional<size_t>(4));
        QVERIFY(timeline.readOut()->isVisible());
        QVERIFY(!timeline.legend()->isVisible());
        QCOMPARE(timeline.readOutReply()->text(), QStringLiteral("Reply 5"));
        QCOMPARE(timeline.readOutCause()->text(), QStringLiteral("Comeback (expired)"));
        QVERIFY(timeline.readOutDetails()->text().contains(QStringLiteral(" · after 7.0 h")));
        moveTo(-0.4);  // left of the first reply
        QTRY_COMPARE(timeline.hover(), std::nullopt);
        QVERIFY(timeline.legend()->isVisible());
    }

    // The chats screen holds a detail page only while the navigator has an open chat. Opening a
    // second chat reuses the same page, and clearing the open chat removes it and leaves an empty
    // panel.
    void theChatsScreenShowsThePageWhileAChatIsOpen() {
        Models models;
        models.apply(analysis());
        const std::unique_ptr<QWidget> screen = makeScreen(Screen::chats, *models.environment);
        QVERIFY(!screen->findChild<ChatDetailView*>());
        models.navigator->goToChat(QString::fromLatin1(kMarked));
        ChatDetailView* page = screen->findChild<ChatDetailView*>();
        QVERIFY(page);
        models.navigator->goToChat(QString::fromLatin1(kPlain));
        QCOMPARE(screen->findChild<ChatDetailView*>(), page);  // the same page, on another chat
        QCOMPARE(page->file(), QString::fromLatin1(kPlain));
        models.navigator->setOpenChat(std::nullopt);
        QVERIFY(!screen->findChild<ChatDetailView*>());
        QVERIFY(screen->findChild<EmptyPanel*>());
    }
};

PLOVIK_APP_TEST(ChatDetailViewTest);

}  // namespace plovik

#include "ChatDetailViewTest.moc"
