/*
 * Drives a shown ChatMapPanel with real mouse, key and focus events and checks what it shows and
 * which chats it opens. Each case builds a Shown, which owns the panel and records each chat id
 * the panel's open callback receives. Shown then moves, clicks or types at pixel positions that
 * Shown::dot works out from chart values, so the checks follow the chart's own scale. After each
 * step the case reads back the panel's hovered chat, caption labels, keyboard chat and chart spec.
 * Large lists are charted on the work pool, so those cases wait for the pool before comparing dot
 * counts.
 */
#include "app/charts/ChartWidget.h"
#include "app/platform/PoolWork.h"
#include "app/screens/dashboard/ChatMap.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/FocusProbe.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace plovik {

namespace {

// Builds a summary whose id doubles as its chat id, all in one project folder, so the hover title
// is expected to read "shop-api · " and then the prompt. replies and peak place the dot; usd may
// be empty for an unpriced chat.
ChatSummary chat(std::string id, int64_t replies, int64_t peak, std::optional<double> usd, std::string prompt) {
    ChatSummary summary;
    summary.id = std::move(id);
    summary.chatID = summary.id;
    summary.project = "-home-me-Projects-shop-api";
    summary.replies = replies;
    summary.maxContext = peak;
    summary.usd = usd;
    summary.firstPrompt = std::move(prompt);
    return summary;
}

std::vector<ChatSummary> twoChats() {
    // a sits at 10 replies and a 50K peak. b sits at 1,000 replies and 180K, above the 150'000 the
    // panel is given, so the two dots are far apart on both axes.
    return {chat("a.jsonl", 10, 50'000, 1.0, "<b>bold</b>"), chat("b.jsonl", 1000, 180'000, 0.25, "the other one")};
}

// `count` chats named `prefix` and a number, spread across the chart.
std::vector<ChatSummary> manyChats(const std::string& prefix, size_t count) {
    // Replies cycle through 1 to 500, and peaks through 1,000 to 200,999 in steps of 97. For i = 3
    // that gives 4 replies, a 1,291 peak and $0.03. Callers only count the dots.
    std::vector<ChatSummary> chats;
    for (size_t i = 0; i < count; ++i)
        chats.push_back(chat(prefix + std::to_string(i) + ".jsonl", static_cast<int64_t>(1 + i % 500),
                             static_cast<int64_t>(1000 + (i * 97) % 200'000), 0.01 * static_cast<double>(i % 50), "x"));
    return chats;
}

// Counts the points of the first point mark in the panel's current chart spec, or 0 when the spec
// has none. The pool case uses this to tell which list is charted.
size_t dotsOf(const ChatMapPanel& panel) {
    for (const charts::Mark& mark : panel.chart()->spec().marks)
        if (const auto* points = std::get_if<charts::PointMark>(&mark)) return points->points.size();
    return 0;
}

// A shown panel whose opened chats are recorded.
class Shown {
public:
    // Every chat is priced on the API plan with no rate, and each chat the panel opens is appended
    // to opened.
    Shown(AppContext& context, std::vector<ChatSummary> chats)
        : panel(
              context, std::move(chats), 150'000, 300,
              [](const std::string&) {
                  return Money{Plan::api, {}};
              },
              [this](const QString& chat) { opened << chat; }) {
        // Showing the panel and waiting until it is exposed gives the chart real geometry, so
        // pixelForValue maps to where the dots are drawn.
        panel.resize(700, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
    }

    // Gives the pixel, in chart coordinates, for a chat's replies and peak.
    QPoint dot(double replies, double peak) const { return panel.chart()->pixelForValue({replies, peak}).toPoint(); }
    void move(QPoint at) { QTest::mouseMove(panel.chart(), at); }
    void click(QPoint at) {
        // Sent to the plot inside the chart, as a real click is.
        QWidget* plot = panel.chart()->findChild<QWidget*>();
        // The point is given in chart coordinates and mapped into the plot's own, so the press
        // lands where dot says.
        QTest::mouseClick(plot, Qt::LeftButton, {}, plot->mapFrom(panel.chart(), at));
    }
    void leave() {
        // Sent straight to the plot, the same widget that receives the clicks, this stands for the
        // pointer leaving the chart.
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(panel.chart()->findChild<QWidget*>(), &event);
    }

    // Declared before panel, so it is built first and destroyed last; the panel's open callback
    // appends to it.
    QStringList opened;
    ChatMapPanel panel;
};

}  // namespace

class ChatMapPanelTest : public QObject {
    Q_OBJECT

private slots:
    void hoverNamesTheChatAndLeavingRestoresTheExplanation() {
        Shown shown(m_home.context(), twoChats());
        QVERIFY(shown.panel.explanationLabel()->isVisible());
        QCOMPARE(shown.panel.explanationLabel()->text(), ChatMap::explanation());
        QCOMPARE(shown.panel.captionRow()->height(), ChatMap::kCaptionHeight);
        QCOMPARE(shown.panel.chart()->height(), 300);

        // Three pixels right and two down from a's dot is still close enough to hover a.
        shown.move(shown.dot(10, 50'000) + QPoint(3, 2));
        QVERIFY(shown.panel.hovered());
        QCOMPARE(shown.panel.hovered()->id, std::string("a.jsonl"));
        QVERIFY(!shown.panel.explanationLabel()->isVisible());
        // The title comes from the log: its markup shows as the characters it is.
        QCOMPARE(shown.panel.hoverTitle()->text(), QStringLiteral("shop-api · <b>bold</b>"));
        QCOMPARE(shown.panel.hoverNumbers()->text(), QStringLiteral("10 replies · peak 50K · $1.00"));
        // The numbers label is set to plain text, so nothing in it is read as markup either.
        QCOMPARE(shown.panel.hoverNumbers()->textFormat(), Qt::PlainText);

        // Leaving the plot clears the hover and brings the explanation back in the caption row.
        shown.leave();
        QVERIFY(!shown.panel.hovered());
        QVERIFY(shown.panel.explanationLabel()->isVisible());
    }

    // From the keyboard: Tab puts the focus ring round the first dot by replies (then peak), which the caption names
    // as a hover does; the arrows walk the dots, held at the ends, and Space or Return opens the dot's chat as a
    // click does. Focus from a click shows no ring; leaving lets the caption go.
    void theKeyboardWalksTheDotsAndOpensOne() {
        // c ties a on 10 replies but has the lower peak, so the keyboard order is c, a, b.
        std::vector<ChatSummary> chats = twoChats();
        chats.push_back(chat("c.jsonl", 10, 20'000, 0.5, "as many replies, a lower peak"));
        Shown shown(m_home.context(), chats);
        // Wide enough for a named chat's caption, which would widen a narrower window.
        shown.panel.resize(1000, 420);
        // Focus only reaches the chart in an active window, and posted events are flushed so the
        // activation has settled before focus is set.
        QApplication::setActiveWindow(&shown.panel);
        QVERIFY(QTest::qWaitForWindowActive(&shown.panel));
        QCoreApplication::sendPostedEvents();
        charts::ChartWidget* chart = shown.panel.chart();
        const test::FocusLook look = test::focusLook(*chart);
        // ringAdded counts the pixels the focus ring adds and changedByClick those that focus from
        // a click changes. The ring must show for Tab and not for a click.
        QVERIFY(look.ringAdded > 40);
        QCOMPARE(look.changedByClick, 0);
        // Counts ring pixels in a 60 by 60 square of the window centred on a dot.
        const auto ringAt = [&](double replies, double peak) {
            return test::ringPixels(
                chart->window()
                    ->grab(
                        QRect(chart->mapTo(chart->window(), shown.dot(replies, peak)) - QPoint(30, 30), QSize(60, 60)))
                    .toImage());
        };
        // b's square before any focus is the baseline, since its own colour may already count. The
        // later check asks for 40 ring pixels more than this.
        const int ringlessB = ringAt(1000, 180'000);

        // Tab focus starts on the first dot in order, c, and the caption names it as a hover
        // would.
        chart->setFocus(Qt::TabFocusReason);
        QCOMPARE(shown.panel.keyboardChat(), std::optional<std::string>("c.jsonl"));
        QCOMPARE(shown.panel.hovered()->id, std::string("c.jsonl"));
        QVERIFY(ringAt(10, 20'000) > 40);
        const struct {
            Qt::Key key;
            const char* chat;
        } walk[] = {{Qt::Key_Right, "a.jsonl"}, {Qt::Key_Right, "b.jsonl"}, {Qt::Key_Right, "b.jsonl"},
                    {Qt::Key_Home, "c.jsonl"},  {Qt::Key_Left, "c.jsonl"},  {Qt::Key_End, "b.jsonl"}};
        // Right on b stays on b, and Left on c stays on c. Home and End jump to the first and last
        // dot. Each step also moves the hover.
        for (const auto& step : walk) {
            QTest::keyClick(chart, step.key);
            QCOMPARE(shown.panel.keyboardChat(), std::optional<std::string>(step.chat));
            QCOMPARE(shown.panel.hovered()->id, std::string(step.chat));
        }
        QCOMPARE(shown.panel.hoverNumbers()->text(), QStringLiteral("1,000 replies · peak 180K · $0.25"));
        QVERIFY(ringAt(1000, 180'000) > ringlessB + 40);
        // Walking alone opens nothing. Space, and later Return, each open the dot under the ring,
        // once.
        QVERIFY(shown.opened.isEmpty());
        QTest::keyClick(chart, Qt::Key_Space);
        QCOMPARE(shown.opened, QStringList({QStringLiteral("b.jsonl")}));
        // Left from b goes back to a, so Return opens a.
        QTest::keyClick(chart, Qt::Key_Left);
        QTest::keyClick(chart, Qt::Key_Return);
        QCOMPARE(shown.opened, QStringList({QStringLiteral("b.jsonl"), QStringLiteral("a.jsonl")}));

        // Losing focus drops the keyboard hover, and the explanation comes back.
        chart->clearFocus();
        QVERIFY(!shown.panel.hovered());
        QVERIFY(shown.panel.explanationLabel()->isVisible());
    }

    void clickOpensTheNearestChatOnlyAndKeepsTheHover() {
        Shown shown(m_home.context(), twoChats());
        const QPoint second = shown.dot(1000, 180'000);
        // 30 px right and down is about 42 px from b, beyond the 24 px reach ChatMap::nearestDot
        // allows. So nothing is hovered, and a click there opens nothing.
        shown.move(second + QPoint(30, 30));
        QVERIFY(!shown.panel.hovered());
        shown.click(second + QPoint(30, 30));
        QVERIFY(shown.opened.isEmpty());
        // About 3.6 px from b, the click opens b and nothing else. The click sends no move, so the
        // hover stays as it was: none.
        shown.click(second + QPoint(2, -3));
        QCOMPARE(shown.opened, QStringList({QStringLiteral("b.jsonl")}));
        QVERIFY(!shown.panel.hovered());
    }

    void hoverOutlivesANewListUntilThePointerMoves() {
        Shown shown(m_home.context(), twoChats());
        const QPoint first = shown.dot(10, 50'000);
        shown.move(first);
        QCOMPARE(shown.panel.hovered()->id, std::string("a.jsonl"));

        // The same place now holds another chat.
        std::vector<ChatSummary> replaced = twoChats();
        // c takes a's exact replies and peak, so the same pixel now lands on c.
        replaced.front() = chat("c.jsonl", 10, 50'000, 1.0, "a new chat in its place");
        shown.panel.setChats(replaced);
        // A new list alone doesn't pick the hover again. The old chat and its title stay until the
        // pointer moves.
        QCOMPARE(shown.panel.hovered()->id, std::string("a.jsonl"));
        QCOMPARE(shown.panel.hoverTitle()->text(), QStringLiteral("shop-api · <b>bold</b>"));
        // A one-pixel move is enough for the panel to look again and find c.
        shown.move(first + QPoint(1, 0));
        QCOMPARE(shown.panel.hovered()->id, std::string("c.jsonl"));
    }

    void aLargeListIsChartedOnThePoolTheNewestWinning() {
        Shown shown(m_home.context(), twoChats());
        // A list of kChatsOnPool chats is charted on the work pool, so the panel reports that it
        // is updating.
        shown.panel.setChats(manyChats("a", ChatMapPanel::kChatsOnPool));
        QVERIFY(shown.panel.updating());
        // Meanwhile the previous list shows, and its dots open its own chats.
        QCOMPARE(dotsOf(shown.panel), size_t(2));
        shown.click(shown.dot(1000, 180'000));
        QCOMPARE(shown.opened, QStringList({QStringLiteral("b.jsonl")}));

        // A larger list given before the first one finishes is the one that must end up charted.
        shown.panel.setChats(manyChats("b", ChatMapPanel::kChatsOnPool + 500));
        QTRY_VERIFY(!shown.panel.updating());
        QCOMPARE(dotsOf(shown.panel), ChatMapPanel::kChatsOnPool + 500);
        // Waiting for the pool and delivering its events lets any earlier job report back. The
        // count still matching the newest list shows that the first list's late result was
        // dropped.
        workPool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(dotsOf(shown.panel), ChatMapPanel::kChatsOnPool + 500);

        // A small list given while a large one is worked out shows at once and stays.
        shown.panel.setChats(manyChats("c", ChatMapPanel::kChatsOnPool));
        // The two-chat list replaces the pending large one at once, and the large job finishing
        // afterwards must not replace it.
        shown.panel.setChats(twoChats());
        QVERIFY(!shown.panel.updating());
        QCOMPARE(dotsOf(shown.panel), size_t(2));
        workPool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(dotsOf(shown.panel), size_t(2));
    }

    void noChatsShowsTheEmptyText() {
        // With no chats, the empty text takes the place of both the chart and the caption row and
        // keeps at least 240 px of height.
        Shown shown(m_home.context(), {});
        QVERIFY(shown.panel.emptyLabel()->isVisible());
        QCOMPARE(shown.panel.emptyLabel()->text(), QStringLiteral("No chats in this period."));
        QVERIFY(shown.panel.emptyLabel()->height() >= 240);
        QVERIFY(!shown.panel.chart()->isVisible());
        QVERIFY(!shown.panel.captionRow()->isVisible());
    }

private:
    // An empty fixture home supplies the app context each panel is built with.
    test::FixtureHome m_home{test::FixtureHome::Contents::empty};
};

PLOVIK_APP_TEST(ChatMapPanelTest);

}  // namespace plovik

#include "ChatMapPanelTest.moc"
