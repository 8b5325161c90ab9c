#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/PanelIf.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace plovik {

namespace {

// A view that counts the times it is asked for its size hint.
class CountingView final : public QWidget {
public:
    QSize sizeHint() const override {
        ++asked;
        return {200, 100};
    }
    mutable int asked = 0;
};

}  // namespace

class ScreenFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Screens choose their layout by the page's width, so every change must reach them, margins included.
    void screenPageReportsEachWidth() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new ScreenPage;
        layout->addWidget(page);
        QSignalSpy widths(page, &ScreenPage::widthChanged);
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const int width : {1299, 1300, 1480, 1100}) window.resize(width, 700);
        window.resize(1100, 500);  // only the height changed
        QList<int> reported;
        for (const QList<QVariant>& signal : widths) reported << signal.at(0).toInt();
        QCOMPARE(reported, (QList<int>{1000, 1299, 1300, 1480, 1100}));
        QCOMPARE(page->pageWidth(), 1100);
    }

    // The scroll bar comes only when the views are taller than the page, and the column keeps its margins.
    void screenPageScrollsOnlyWhenItOverflows() {
        ScreenPage page;
        auto* view = new QWidget;
        view->setFixedHeight(300);
        page.addWidget(view);
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!page.verticalScrollBar()->isVisible());
        QCOMPARE(view->geometry().topLeft(), QPoint(28, 8));
        QCOMPARE(view->width(), 900 - 2 * 28);
        view->setFixedHeight(900);
        QTRY_VERIFY(page.verticalScrollBar()->isVisible());
        QCOMPARE(page.verticalScrollBar()->maximum(), 8 + 900 + 28 - 600);
    }

    // A page's own hint never lays its views out: a screen of many views would be measured twice on every switch.
    void screenPageHintLeavesItsViewsAlone() {
        ScreenPage page;
        auto* view = new CountingView;
        page.addWidget(view);
        const int line = page.fontMetrics().height();
        QCOMPARE(page.sizeHint(), QSize(36 * line, 24 * line));
        QCOMPARE(view->asked, 0);
    }

    void screenHeroKeepsTrailingViewsAtTheRightEdge_data() {
        QTest::addColumn<bool>("badge");
        QTest::newRow("with a badge") << true;
        QTest::newRow("without") << false;
    }
    void screenHeroKeepsTrailingViewsAtTheRightEdge() {
        QFETCH(bool, badge);
        ScreenHero hero(
            QStringLiteral("Dashboard"), QStringLiteral("Last 7 days against the 7 before"),
            badge ? std::optional(ScreenHero::BadgeText{QStringLiteral("Live"), QColor(Qt::green)}) : std::nullopt);
        auto* trailing = new GlassPillButton(QStringLiteral("Export"));
        hero.addTrailing(trailing);
        hero.resize(1100, hero.sizeHint().height());
        hero.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hero));
        QCOMPARE(trailing->geometry().right(), hero.width() - 1);
        QCOMPARE(hero.badge() != nullptr, badge);
        QCOMPARE(hero.titleLabel()->font().pixelSize(), 34);
        if (badge) QVERIFY(hero.badge()->geometry().left() > hero.titleLabel()->geometry().right());
    }

    void emptyPanelRunsItsAction() {
        EmptyPanel withAction(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                              QStringLiteral("The numbers show once Plovik has read your logs."),
                              QStringLiteral("Scan now"));
        QSignalSpy actions(&withAction, &EmptyPanel::actionTriggered);
        QVERIFY(withAction.actionButton());
        withAction.actionButton()->click();
        QCOMPARE(actions.size(), 1);

        const EmptyPanel without(QStringLiteral("hourglass"), QStringLiteral("Nothing yet"), QStringLiteral("Text"));
        QVERIFY(!without.actionButton());
        QVERIFY(!without.findChild<GlassPillButton*>());
    }

    // A long text wraps within 460 pixels, centred in a wide panel.
    void emptyPanelWrapsItsTextCentred() {
        EmptyPanel panel(QStringLiteral("hourglass"), QStringLiteral("Nothing yet"),
                         QStringLiteral("The chats, their sizes and what they cost show here once Plovik has read "
                                        "your logs. Reading the first time takes a minute or two."));
        panel.resize(1100, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QRect text = panel.textLabel()->geometry();
        QVERIFY2(text.width() <= 460, qPrintable(QString::number(text.width())));
        const QPoint centre = panel.textLabel()->mapTo(&panel, text.center() - text.topLeft());
        QVERIFY2(qAbs(centre.x() - panel.width() / 2) <= 1, qPrintable(QString::number(centre.x())));
        QVERIFY(text.height() > 2 * panel.textLabel()->fontMetrics().height() - 2);
    }

    void panelIfWrapsAndUnwrapsItsContent() {
        auto* content = new PlainLabel(QStringLiteral("Content"));
        PanelIf panel(content, true);
        panel.resize(400, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.card());
        QCOMPARE(content->parentWidget(), panel.card());
        QVERIFY(content->isVisible());
        panel.setOn(false);
        QVERIFY(!panel.card());
        QVERIFY(!panel.findChild<GlassCard*>());
        QCOMPARE(content->parentWidget(), &panel);
        QTRY_VERIFY(content->isVisible());
        panel.setOn(true);
        QCOMPARE(content->parentWidget(), panel.card());
        QTRY_VERIFY(content->isVisible());
    }
};

PLOVIK_APP_TEST(ScreenFrameTest);

}  // namespace plovik

#include "ScreenFrameTest.moc"
