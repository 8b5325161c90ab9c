/*
 * Qt Test cases for the chats screen: the row texts, the table model, the loading and empty
 * panels, sorting by header click and by keyboard, the project chips, hover help, painting, and
 * layout at many widths. Most GUI cases build a `Models` bundle and feed it chat logs through
 * `apply`, which hands rebuilt numbers to the insights model under a data version. They then build
 * a `ChatsView` on the bundle's environment and use `QTRY_*` to wait for its listing, which
 * arrives later. The pure cases call `ChatRowTexts`, `ChatsSort` and `growthSpec` directly with
 * tables of rows. `manyChats` and `manyProjects` make logs in bulk, and `shownIds` reads back the
 * row order.
 */
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/chats/ChatRowDelegate.h"
#include "app/screens/chats/ChatsTableModel.h"
#include "app/screens/chats/ChatsView.h"
#include "app/shell/Screens.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/screens/chats/ChatsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FocusProbe.h"
#include "tests/app/support/NothingCut.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include <atomic>
#include <memory>

namespace plovik {

namespace {

using namespace test::chatsfixture;
using ChatsSort::SortKey;
using test::FixtureHome;

// Makes one chat summary whose only variable is the peak context. The counts of 12345 let the
// row-text test check that replies get a thousands comma and typed messages do not. The 2.4 and
// 0.6 dollars add up to the $3.00 the tooltips name.
ChatSummary summary(int64_t peak) {
    ChatSummary chat;
    chat.id = "-home-me-shop/cccc3333.jsonl";
    chat.chatID = "cccc3333";
    chat.project = "-home-me-shop";
    chat.maxContext = peak;
    chat.replies = 12345;
    chat.typedMessages = 12345;
    chat.usd = 2.4;
    chat.helperUSD = 0.6;
    return chat;
}

// Owns everything a `ChatsView` needs. The members are destroyed in reverse order of declaration.
// So `environment`, which holds references to the navigator, library and insights models, goes
// first, and `home`, whose context they were all built from, goes last.
struct Models {
    Models() {
        // The key is written before the navigator, library and insights models are made from the
        // same context, so a model that reads it while being built already sees false.
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        navigator = std::make_unique<Navigator>(home.context().preferences());
        library = std::make_unique<LibraryModel>(home.context());
        insights = std::make_unique<InsightsModel>(home.context());
        environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{home.context(), *navigator, *library, *insights});
    }

    // Numbers built for the library's data version `at`, else for the next version of the test's own.
    void apply(std::vector<ChatLog> logs, std::optional<int64_t> at = std::nullopt) {
        auto analysis = std::make_shared<const Analysis>(
            std::move(logs), testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));
        RebuiltNumbers numbers;
        // The summaries are copied out before the next line moves `analysis` away; after the move
        // the local pointer is empty, so swapping these two lines would call `chatSummaries`
        // through a null pointer.
        numbers.chats = std::make_shared<const std::vector<ChatSummary>>(analysis->chatSummaries());
        numbers.analysis = std::move(analysis);
        // Without `at`, the counter is raised before use, so repeated calls send 1, 2, 3; an
        // explicit `at` leaves the counter alone. For example, `apply(a)`, `apply(b, 10)`,
        // `apply(c)` send versions 1, 10 and 2.
        insights->applyRebuilt(std::move(numbers), at ? *at : ++version);
    }

    FixtureHome home{FixtureHome::Contents::empty};
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<LibraryModel> library;
    std::unique_ptr<InsightsModel> insights;
    std::unique_ptr<ScreenEnvironment> environment;
    // The last version `apply` chose by itself; 0 means none yet, so the first is 1.
    int64_t version = 0;
};

// A chat in each of `count` projects: more chips than one row holds at any width.
std::vector<ChatLog> manyProjects(int count) {
    std::vector<ChatLog> logs;
    // Each log gets its own project directory and its own file number, so i = 3 gives
    // "-home-me-side-project-3/dddd1003.jsonl", and 45 logs make 45 project chips plus the
    // all-projects chip.
    for (int i = 0; i < count; ++i) {
        std::vector<Reply> replies;
        // Five replies each, built with arguments 50 down to 46 and 10,000 up to 14,000.
        for (int r = 0; r < 5; ++r) replies.push_back(reply(50 - r, 10'000 + r * 1'000));
        logs.push_back(testing::chatAt(
            "-home-me-side-project-" + std::to_string(i) + "/dddd" + std::to_string(1000 + i) + ".jsonl",
            std::move(replies)));
    }
    return logs;
}

// `count` plain chats of one project, five replies each.
std::vector<ChatLog> manyChats(int count) {
    std::vector<ChatLog> many;
    for (int i = 0; i < count; ++i) {
        std::vector<Reply> replies;
        for (int r = 0; r < 5; ++r) replies.push_back(reply(100 - r, 10'000 + r * 1'000));
        // The file names start at 10,000,000, so i = 0 gives "10000000.jsonl" and every name has
        // the same eight digits. All logs share one project, so only one project chip joins the
        // all-projects chip.
        many.push_back(
            testing::chatAt("-home-me-shop/" + std::to_string(10'000'000 + i) + ".jsonl", std::move(replies)));
    }
    return many;
}

// Reads each row's chat id in the model's current row order, so a sort can be checked by comparing
// against an expected list.
std::vector<std::string> shownIds(const ChatsView& view) {
    std::vector<std::string> ids;
    for (int row = 0; row < view.model()->rowCount(); ++row) ids.push_back(view.model()->row(row).chat->id);
    return ids;
}

}  // namespace

class ChatsViewTest : public QObject {
    Q_OBJECT

private slots:
    // Every row is judged against a red line of 150,000. A peak of exactly 150,000 is not over and
    // 150,001 is, so the line itself counts as within. The Pro row with a rate of 0.5 expects
    // $1.50 from the $3.00 total, and its tooltip still quotes the $3.00 API-equivalent. Without a
    // rate, Pro shows a dash and a help sentence instead.
    void rowTextsFollowTheRedLineThePlanAndTheCounts() {
        struct Row {
            const char* name;
            int64_t peak;
            int64_t helpers;
            Money money;
            bool over;
            QString dollars;
            QString tip;
            std::optional<QString> helperText;
        };
        const std::vector<Row> rows = {
            {"at the red line, api", 150'000, 0, Money{Plan::api, std::nullopt}, false, QStringLiteral("$3.00"),
             QStringLiteral("API-equivalent"), std::nullopt},
            {"one over, Pro with a rate", 150'001, 1, Money{Plan::pro, 0.5}, true, QStringLiteral("$1.50"),
             QStringLiteral("7.5% of your Pro month · $3.00 API-equivalent"), QStringLiteral("+1 helper")},
            {"three helpers, Pro without a rate", 10, 3, Money{Plan::pro, std::nullopt}, false, QStringLiteral("—"),
             QStringLiteral(
                 "No use in the last 90 days to measure your Pro month by, so its $ can't be shown. To see them, "
                 "show money as API equivalent in Settings \u203a Money and prices."),
             QStringLiteral("+3 helpers")},
        };
        for (const Row& row : rows) {
            ChatSummary chat = summary(row.peak);
            chat.helpers = row.helpers;
            const ChatRowTexts t = ChatRowTexts::of(chat, 150'000, row.money);
            // `QVERIFY2` carries the row's name, so a failing flag or optional says which row
            // broke.
            QVERIFY2(t.over == row.over, row.name);
            QCOMPARE(t.dollars, row.dollars);
            QCOMPARE(t.dollarsToolTip, row.tip);
            QVERIFY2(t.helpers == row.helperText, row.name);
            QCOMPARE(t.replies, QStringLiteral("12,345"));
            QCOMPARE(t.typed, QStringLiteral("12345"));
        }
        // A chat with no price shows the dash even in API mode, yet its tooltip still names the
        // mode.
        ChatSummary unpriced = summary(1);
        unpriced.usd.reset();
        const ChatRowTexts t = ChatRowTexts::of(unpriced, 150'000, Money{Plan::api, std::nullopt});
        QCOMPARE(t.dollars, QStringLiteral("—"));
        QCOMPARE(t.dollarsToolTip, QStringLiteral("API-equivalent"));
        QCOMPARE(t.titleToolTip, t.title);  // no first prompt: the title is its own tooltip
    }

    // Each text that comes from the logs is checked with its explicit direction controls removed.
    // That covers the title, chat id, project display name and edited file, and also the chip
    // titles that `ChatsSort::chips` builds.
    void textsFromTheLogsAreDrawnWithoutBidiControls() {
        // A right-to-left override would draw "RTL \u202eevil.exe\u202c" as "RTL exe.live", and reverse what follows.
        ChatSummary chat = summary(1);
        chat.chatID = "cc\u202ecc";
        chat.project = "-home-me-Projects-\u2067sync\u2069";
        chat.firstPrompt = "RTL \u202eevil.exe\u202c runs in here";
        chat.editedFiles = {"src/\u202dcart.ts"};
        const ChatRowTexts t = ChatRowTexts::of(chat, 150'000, Money{});
        QCOMPARE(t.title, QStringLiteral("RTL evil.exe runs in here"));
        QCOMPARE(t.chatID, QStringLiteral("cccc"));
        QCOMPARE(t.project, QStringLiteral("sync"));
        // The edited file shows as its base name without directory or extension, after a middle
        // dot: "src/cart.ts" gives "· cart".
        QCOMPARE(t.edited, std::optional<QString>(QStringLiteral("\u00b7 cart")));
        // No project is chosen here; the expected chip is last, after the all-projects chip.
        const std::vector<ChatsSort::Chip> chips = ChatsSort::chips({&chat}, std::nullopt);
        QCOMPARE(chips.back().title, QStringLiteral("sync"));
    }

    void eachCellShowsItsOwnHoverHelp() {
        // Two projects with the same display name are told apart by the project cell's help, the raw key.
        std::vector<ChatLog> logs = chats();
        std::vector<Reply> replies;
        for (int r = 0; r < 5; ++r) replies.push_back(reply(3 - r / 2, 10'000 + r * 1'000));
        // This chat has the same file name as the one `summary` builds, but under a different
        // path, so it joins the fixture's two rows as a third.
        logs.push_back(testing::chatAt("-work-Projects-shop/cccc3333.jsonl", std::move(replies)));
        Models models;
        models.apply(std::move(logs));
        ChatsView view(*models.environment);
        view.resize(1400, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.model()->rowCount(), 3);
        QWidget* viewport = view.table()->viewport();
        for (int row = 0; row < view.model()->rowCount(); ++row) {
            const ChatRowTexts& t = view.model()->texts(row);
            // The cell rectangles are derived from the row's on-screen rectangle, so each cell's
            // centre is a point inside that cell.
            const auto cells = ChatRowGeometry::cells(QRectF(view.table()->visualRect(view.model()->index(row, 0))));
            struct Case {
                ChatsTableModel::Column column;
                QString tip;  // none: no help
            };
            // The replies and last-reply cells expect no help. The project cell shows the raw
            // project key, which tells apart two projects whose display names match.
            const std::vector<Case> cases = {
                {ChatsTableModel::replies, QString()},
                {ChatsTableModel::project,
                 TextLabels::toolTip(QString::fromStdString(view.model()->row(row).chat->project))},
                {ChatsTableModel::usd, TextLabels::toolTip(t.dollarsToolTip)},
                {ChatsTableModel::last, QString()},
                {ChatsTableModel::chat, TextLabels::toolTip(t.titleToolTip)},
            };
            for (const Case& c : cases) {
                // Hiding the previous tooltip and waiting until it is gone keeps a leftover from
                // the last cell from passing or failing this one.
                QToolTip::hideText();
                QTRY_VERIFY(!QToolTip::isVisible());
                const QPoint at = cells[c.column].center().toPoint();
                // The help event is sent straight to the viewport, so no hover delay or real
                // pointer is involved.
                QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
                QCoreApplication::sendEvent(viewport, &help);
                if (c.tip.isEmpty()) {
                    QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
                } else {
                    QTRY_VERIFY(QToolTip::isVisible());
                    QCOMPARE(QToolTip::text(), c.tip);
                }
            }
        }
    }

    void theHighlightFollowsTheRowUnderThePointerWhenThePageScrolls() {
        Models models;
        // Forty rows in a 700-pixel-high window are more than fit, so the page can scroll.
        models.apply(manyChats(40));
        ChatsView view(*models.environment);
        view.resize(1400, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.model()->rowCount(), 40);
        QWidget* viewport = view.table()->viewport();
        // The highlight is the only thing drawn at the left edge of a row.
        const auto highlighted = [&](int row) {
            // A strip 4 pixels wide at the row's left edge is rendered onto a transparent image.
            // Any alpha at x = 1 and half the row's height means the highlight was drawn there.
            const QRect rect = view.table()->visualRect(view.model()->index(row, 0));
            QImage image(4, rect.height(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            viewport->render(&image, {}, QRegion(rect.left(), rect.top(), 4, rect.height()), QWidget::DrawChildren);
            return image.pixelColor(1, rect.height() / 2).alpha() > 0;
        };
        const QPoint at = view.table()->visualRect(view.model()->index(2, 0)).center();
        QTest::mouseMove(viewport, at);
        QTRY_VERIFY(highlighted(2));
        // A wheel turn scrolls the page three rows; the pointer stays where it was on the screen.
        QScrollBar* bar = view.page()->verticalScrollBar();
        // Moving the scroll bar by three row heights leaves the pointer still, so the row under it
        // goes from 2 to 5 without a mouse event.
        bar->setValue(bar->value() + 3 * ChatRowGeometry::kRowHeight);
        QTRY_VERIFY(highlighted(5));
        QVERIFY(!highlighted(2));
    }

    void beforeTheNumbersOnlyTheLoadingPanelThenNoChatsYet() {
        Models models;
        ChatsView view(*models.environment);
        // With no numbers yet, only the loading panel is visible and the table's container is
        // hidden.
        QVERIFY(!view.loadingPanel()->isHidden());
        QVERIFY(view.table()->parentWidget()->isHidden());
        models.apply({});
        QTRY_VERIFY(view.loadingPanel()->isHidden());
        QTRY_VERIFY(!view.refreshing());
        // Empty logs still make the all-projects chip, with a count of 0.
        QCOMPARE(view.chipButtons().size(), size_t(1));
        QCOMPARE(view.chipButtons()[0]->chip().count, int64_t(0));
        QVERIFY(!view.emptyLabel()->isHidden());
    }

    void theLoadingPanelStaysUntilNumbersCanTellThereAreNoChats() {
        struct Row {
            const char* name;
            ChatsSort::Reading in;
            bool reading;
        };
        const std::vector<Row> rows = {
            {"no numbers yet", {}, true},
            {"chats, while a scan and a build run", {true, true, true, true, true, true, false}, false},
            {"no chats, the store still opening", {true, false, true}, true},
            {"no chats, a scan running", {true, false, false, true}, true},
            {"no chats, numbers being built", {true, false, false, false, true}, true},
            {"no chats, numbers older than the stored data", {true, false, false, false, false, true}, true},
            {"no chats and nothing coming", {true}, false},
            {"no chats, the build failed", {true, false, false, false, false, true, true}, false},
        };
        // Each `Reading` is filled by position in the order its struct declares its fields; a
        // default `Reading` counts as still reading.
        for (const Row& row : rows) QVERIFY2(ChatsSort::stillReading(row.in) == row.reading, row.name);

        // The window's first numbers come before the store has loaded its chats: empty, and older than its data.
        Models models;
        ChatsView view(*models.environment);
        // Waiting until the store is open and idle makes `dataVersion` final before the test sends
        // versions relative to it.
        QTRY_VERIFY(models.library->hasStore() && !models.library->refreshing());
        const int64_t stored = models.library->dataVersion();
        // Numbers one version older than the store's data say nothing yet about there being no
        // chats, so the loading panel stays and the empty label's container stays hidden.
        models.apply({}, stored - 1);
        QTRY_VERIFY(!view.refreshing());
        QVERIFY(!view.loadingPanel()->isHidden());
        QVERIFY(view.emptyLabel()->parentWidget()->isHidden());
        // At the store's own version, empty numbers mean no chats, and the empty label replaces
        // the loading panel.
        models.apply({}, stored);
        QTRY_VERIFY(view.loadingPanel()->isHidden());
        QVERIFY(!view.emptyLabel()->isHidden());
    }

    void clickingRowsAndHeadersOpensAndSorts() {
        Models models;
        models.apply(chats());
        ChatsView view(*models.environment);
        view.resize(1400, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Last reply, newest first: the plain chat, then the marked one; the helper chat is no row.
        QTRY_COMPARE(shownIds(view), (std::vector<std::string>{kPlain, kMarked}));
        // Clicks the centre of the column title for `key`, as a user would.
        const auto clickHeader = [&](SortKey key) {
            QTest::mouseClick(view.header(), Qt::LeftButton, {}, view.header()->cellRect(key).center().toPoint());
        };
        // The `QPointer` becomes null if the chip widget is deleted, which tells whether the chips
        // were made again or kept.
        const QPointer<FilterChip> allProjects = view.chipButtons().front();
        // A first click on replies sorts it descending, `false` in `Sort`; the second click on the
        // same title reverses it.
        clickHeader(SortKey::replies);
        QCOMPARE(view.sort(), (ChatsSort::Sort{SortKey::replies, false}));
        QTRY_COMPARE(shownIds(view), (std::vector<std::string>{kMarked, kPlain}));
        QVERIFY(allProjects);  // a sort leaves the chips as they are
        clickHeader(SortKey::replies);
        QTRY_COMPARE(shownIds(view), (std::vector<std::string>{kPlain, kMarked}));
        // The chat column's first click sorts ascending instead.
        clickHeader(SortKey::chat);
        QCOMPARE(view.sort(), (ChatsSort::Sort{SortKey::chat, true}));

        view.chooseProject(std::string("-home-me-shop"));
        QTRY_VERIFY(!allProjects);  // the chips are made again, the chosen one with its check
        QTRY_VERIFY(!view.refreshing());
        const QRect first = view.table()->visualRect(view.model()->index(0, 0));
        const std::string opened = view.model()->row(0).chat->id;
        // A click on the first row opens its chat page. The navigator holds that chat's id while
        // the screen stays on chats.
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, first.center());
        QTRY_VERIFY(view.chatPage());
        QCOMPARE(*models.navigator->openChat(), QString::fromStdString(opened));
        QCOMPARE(models.navigator->screen(), Screen::chats);
        // Clearing the open chat closes the page but keeps the chosen project and sort. The sort
        // is also stored in preferences.
        models.navigator->setOpenChat(std::nullopt);
        QVERIFY(!view.chatPage());
        QCOMPARE(view.project(), std::optional<std::string>("-home-me-shop"));
        QCOMPARE(view.sort(), (ChatsSort::Sort{SortKey::chat, true}));
        QCOMPARE(ChatsSort::storedSort(models.home.context().preferences()), (ChatsSort::Sort{SortKey::chat, true}));

        // A fresh screen, as entering it again makes: all projects.
        ChatsView again(*models.environment);
        QVERIFY(!again.project());
    }

    // Tab reaches the rows, the chips and the column titles with the focus ring (a click shows none); the arrows
    // walk the rows and Return opens the one the keyboard is on.
    void theKeyboardWalksTheRowsAndOpensOne() {
        Models models;
        models.apply(chats());
        ChatsView view(*models.environment);
        view.resize(1400, 900);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_COMPARE(shownIds(view), (std::vector<std::string>{kPlain, kMarked}));
        QTRY_VERIFY(!view.refreshing());
        // `focusLook` must find the Tab focus ring visibly added (more than 40 on its measure) and
        // find no change after a click.
        const std::vector<QWidget*> controls = {view.table(), view.chipButtons()[0], view.header()};
        for (QWidget* control : controls) {
            const test::FocusLook look = test::focusLook(*control);
            QVERIFY2(look.ringAdded > 40, control->metaObject()->className());
            QCOMPARE(look.changedByClick, 0);
        }
        // Focusing by Tab makes row 0 current, so one Down moves to the second row, `kMarked`,
        // which Return then opens.
        view.table()->setFocus(Qt::TabFocusReason);
        QCOMPARE(view.table()->currentIndex().row(), 0);
        QTest::keyClick(view.table(), Qt::Key_Down);
        QTest::keyClick(view.table(), Qt::Key_Return);
        QTRY_VERIFY(view.chatPage());
        QCOMPARE(*models.navigator->openChat(), QString::fromStdString(kMarked));
    }

    // The column titles from the keyboard: Tab lands on the sort column's title, the arrows move the ring from title
    // to title, and Space or Return sorts by the one it is on, as a click on it does.
    void theKeyboardSortsByAColumnTitle() {
        Models models;
        models.apply(chats());
        ChatsView view(*models.environment);
        view.resize(1400, 900);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTRY_VERIFY(!view.refreshing());
        ChatsHeader* header = view.header();
        const ChatsSort::Sort first = view.sort();
        header->setFocus(Qt::TabFocusReason);
        QCOMPARE(header->keyboardKey(), first.key);
        // The header as drawn on the sorted column's title, kept to compare after the ring has
        // moved.
        const QImage onSorted = test::around(*header);

        // Home goes to the first column, chat, and Right to the next, project. Moving the ring
        // alone leaves the sort unchanged.
        QTest::keyClick(header, Qt::Key_Home);
        QCOMPARE(header->keyboardKey(), SortKey::chat);
        QTest::keyClick(header, Qt::Key_Right);
        QCOMPARE(header->keyboardKey(), SortKey::project);
        QVERIFY(test::visiblyDifferent(onSorted, test::around(*header)) > 40);  // the ring moved with the keyboard
        QCOMPARE(view.sort(), first);
        // Space and Return must each match what `chooseSort` gives for a click. The second press
        // is applied to the sort the first press made, as a second click would be.
        QTest::keyClick(header, Qt::Key_Space);
        const ChatsSort::Sort byProject = ChatsSort::chooseSort(first, SortKey::project);
        QCOMPARE(view.sort(), byProject);
        QTest::keyClick(header, Qt::Key_Return);
        QCOMPARE(view.sort(), ChatsSort::chooseSort(byProject, SortKey::project));
        QCOMPARE(ChatsSort::storedSort(models.home.context().preferences()), view.sort());
        QTest::keyClick(header, Qt::Key_End);
        QCOMPARE(header->keyboardKey(), ChatsSort::columns().back().key);
        // Waits for the last listing to finish before the view and models are destroyed.
        QTRY_VERIFY(!view.refreshing());
    }

    void theModelStaysConsistentWhileARebuildReplacesItsRows() {
        Models models;
        models.apply(chats());
        ChatsView view(*models.environment);
        // The tester checks the model after every change and reports a broken one as a QtTest
        // failure while the rows go from 2 to 1 and back.
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(view.model()->rowCount(), 2);
        std::vector<ChatLog> fewer = chats();
        // Dropping the fixture's last log is expected to leave a single row.
        fewer.pop_back();
        models.apply(std::move(fewer));
        QTRY_COMPARE(view.model()->rowCount(), 1);
        models.apply(chats());
        QTRY_COMPARE(view.model()->rowCount(), 2);
    }

    void aRepaintPaintsOnlyTheRowsInView() {
        Models models;
        models.apply(manyChats(300));
        ChatsView view(*models.environment);
        view.resize(1400, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.model()->rowCount(), 300);
        // The delegate's count of painted rows is read before and after a synchronous repaint, so
        // the difference is exactly what that repaint drew.
        const int before = view.delegate()->paintedRows();
        view.table()->viewport()->repaint();
        const int painted = view.delegate()->paintedRows() - before;
        QVERIFY(painted > 0);
        // The bound is the rows that fit the window's 900-pixel height plus one partly shown row;
        // the viewport is shorter still, so painting all 300 rows would fail.
        QVERIFY2(painted <= 900 / ChatRowGeometry::kRowHeight + 1, qPrintable(QString::number(painted)));
    }

    void anOvertakenListingIsDroppedAndTheLastOneShown() {
        Models models;
        models.apply(chats());
        ChatsView view(*models.environment);
        QTRY_VERIFY(!view.refreshing());
        QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
        // Two clicks before the event loop turns: the first listing comes back after the second was asked for.
        view.chooseSort(SortKey::replies);
        view.chooseSort(SortKey::replies);
        QVERIFY(view.refreshing());
        QTRY_VERIFY(!view.refreshing());
        QCOMPARE(shownIds(view), (std::vector<std::string>{kPlain, kMarked}));
        // A single reset shows that the first, overtaken listing was dropped and not shown.
        QCOMPARE(resets.size(), 1);
    }

    void newCountsRedrawTheChipsAndANewProjectMakesThemAgain() {
        const auto chatOf = [](const std::string& file) {
            std::vector<Reply> replies;
            for (int r = 0; r < 5; ++r) replies.push_back(reply(8 - r, 10'000 + r * 1'000));
            return testing::chatAt(file, std::move(replies));
        };
        Models models;
        models.apply(chats());
        ChatsView view(*models.environment);
        QTRY_VERIFY(!view.refreshing());
        // Kept across rebuilds to tell whether the all-projects chip was updated in place or
        // replaced.
        const QPointer<FilterChip> all = view.chipButtons().front();
        QCOMPARE(all->chip().count, int64_t(2));
        std::vector<ChatLog> more = chats();
        more.push_back(chatOf("-home-me-shop/cccc3333.jsonl"));
        // A third chat in an existing project updates the counts on the same chip widgets.
        models.apply(more);
        QTRY_COMPARE(view.model()->rowCount(), 3);
        QVERIFY(all);
        QCOMPARE(all->chip().count, int64_t(3));
        QCOMPARE(view.chipButtons().size(), size_t(2));
        more.push_back(chatOf("-home-me-blog/dddd4444.jsonl"));
        // A chat in a new project makes the chips again, so the old all-projects chip is deleted
        // and the new one counts 4.
        models.apply(more);
        QTRY_COMPARE(view.chipButtons().size(), size_t(3));
        QVERIFY(!all);
        QCOMPARE(view.chipButtons().front()->chip().count, int64_t(4));
    }

    void theChatsTheRowsLeaveAreFreedOffTheGuiThread() {
        ChatsTableModel model;
        std::atomic<bool> freed = false;
        std::atomic<bool> onGui = false;
        // The row holder here is a shared `int` whose deleter records which thread ran it, so the
        // release of the old rows can be observed.
        model.setRows(std::shared_ptr<const int>(new int(0),
                                                 [&freed, &onGui](const int* held) {
                                                     onGui = QThread::currentThread() == qApp->thread();
                                                     delete held;
                                                     freed = true;
                                                 }),
                      {}, 0);
        // Replacing the rows drops the model's last reference to the old holder. The deleter must
        // then run, and not on the GUI thread.
        model.setRows(nullptr, {}, 0);
        QTRY_VERIFY(freed);
        QVERIFY(!onGui);
    }

    // From the least window width to a wide screen's, over 45 projects: every chip, the column titles and the
    // rows stay within the page, which never scrolls sideways.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        // The widths run from 1000, the least window width, to 2600.
        for (const int width : {1000, 1180, 1300, 1480, 1600, 2600}) QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        Models models;
        models.apply(manyProjects(45));
        ChatsView view(*models.environment);
        view.resize(width, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(view.model()->rowCount(), 45);
        // Forty-five projects give 45 project chips plus the all-projects chip.
        QCOMPARE(view.chipButtons().size(), size_t{46});
        // Flushing pending layout requests settles every geometry before `cutParts` measures it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = test::cutParts(*view.page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        // The rows of chips stand above the table, not over it.
        const auto top = [&](const QWidget* widget) { return widget->mapTo(view.page(), QPoint()).y(); };
        const FilterChip* last = view.chipButtons().back();
        QVERIFY(last->isVisible());
        // The last chip's bottom edge must be at or above the header's top edge.
        QVERIFY(top(last) + last->height() <= top(view.header()));
    }

    void growthGraphHoldsTheRedLine() {
        struct Row {
            const char* name;
            std::vector<int64_t> values;
            int64_t redLine;
            double top;
        };
        // The top is the larger of the highest value and the red line. When neither is above 0,
        // the top is 1, so the axis still has height.
        const std::vector<Row> rows = {
            {"no values: the red line at the top", {}, 150'000, 150'000},
            {"below the line", {10, 20}, 150'000, 150'000},
            {"above the line", {10, 200'000}, 150'000, 200'000},
            {"red line of 0, nothing above", {0}, 0, 1},
            {"negative red line", {}, -5, 1},
        };
        for (const Row& row : rows) {
            const charts::ChartSpec spec = growthSpec(row.values, row.redLine);
            QVERIFY2(spec.y.min == 0.0 && spec.y.max == row.top, row.name);
        }
    }
};

PLOVIK_APP_TEST(ChatsViewTest);

}  // namespace plovik

#include "ChatsViewTest.moc"
