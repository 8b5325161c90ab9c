/*
 * Tests the finding and advice widgets: FindingPanel with its evidence rows, rule box and command
 * rows, and AdvicePanel with its cards and rows. Helpers build a Finding with a chosen number of
 * evidence rows and an Advice with a chosen number of items, count the rows a panel would show,
 * send synthetic enter events, and sample a widget's fill by rendering it over black. Every widget
 * is built from the shared FixtureHome's context, whose test clipboard records copies and whose
 * clock fires pending timers only when advanced, so the "Copied" timeout and its fade are driven
 * step by step without waiting.
 */
#include "app/dashboard/AdvicePanel.h"
#include "app/dashboard/FindingPanel.h"
#include "app/dashboard/IndicativeNote.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/UnknownText.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace plovik {

namespace {

using namespace std::chrono_literals;

// The flags let a test build rows that have no chat file or no time; the other fields come from i,
// so evidence(2) gives "chat-2.jsonl", "Chat 2" and id "e2".
Evidence evidence(int i, bool chat = true, bool time = true) {
    Evidence e;
    if (chat) e.chat = "chat-" + std::to_string(i) + ".jsonl";
    e.project = "-home-me-shop";
    e.name = "Chat " + std::to_string(i);
    if (time) e.t = Instant{1'785'000'000'000'000};
    e.detail = "detail";
    e.id = "e" + std::to_string(i);
    return e;
}

// Builds a red-line finding with a saving of 12 and a two-line rule; the tests use these to check
// the "$12.00" label and the copied rule text.
Finding comeback(int rows) {
    Finding f;
    f.kind = Finding::Kind::redLineOverrun;
    f.title = "Red-line chats";
    f.detail = "Chats ran past the red line.";
    f.suggestion = "Start a fresh chat.";
    f.savingUSD = 12;
    // The rule has no trailing newline, while the clipboard test expects one, so the copy adds it.
    f.rule = "Hand off at the red line.\nKeep it short.";
    for (int i = 0; i < rows; ++i) f.evidence.push_back(evidence(i));
    return f;
}

Advice advice(int items) {
    Advice a;
    a.headline = "Start fresh chats sooner.";
    // Kinds cycle through the first five entries of kAllFindingKinds by index, and only item 1 has
    // no saving (nullopt); every other item has 2.5, which puts the unknown mark on the second
    // entry.
    for (int i = 0; i < items; ++i)
        a.items.push_back({kAllFindingKinds[static_cast<size_t>(i) % 5], "Act " + std::to_string(i), "Because",
                           i == 1 ? std::nullopt : std::optional<double>(2.5)});
    return a;
}

int visibleRows(const FindingPanel& panel) {
    int shown = 0;
    // isVisibleTo(&panel) counts the rows the panel would show even though the panel is never put
    // on screen, and each bool adds 0 or 1.
    for (const EvidenceRow* row : panel.evidenceRows()) shown += row->isVisibleTo(&panel);
    return shown;
}

void enter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers the event synchronously, so the hover state is already set when the next
    // line renders the widget.
    QCoreApplication::sendEvent(widget, &event);
}

// The widget drawn over black, its top edge's middle pixel: the fill shows as its opacity times 255.
int fillProbe(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // With only DrawChildren, Qt paints no window background, so the black shows through wherever
    // the widget paints nothing.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The middle of the top edge, two pixels down, misses the child labels. A white fill at
    // opacity 0.035 over black reads as qRound(8.925) = 9.
    return qRed(image.pixel(widget->width() / 2, 2));
}

}  // namespace

class FindingPanelTest : public QObject {
    Q_OBJECT

private slots:
    void evidenceListsFiveUntilAllAreAskedFor() {
        // With zero or five rows, every row shows and there is no button; the button appears only
        // above five.
        for (int rows : {0, 5}) {
            FindingPanel panel(m_home.context(), comeback(rows), Money{}, {});
            QCOMPARE(visibleRows(panel), rows);
            QVERIFY(!panel.showButton());
        }
        FindingPanel panel(m_home.context(), comeback(6), Money{}, {});
        QCOMPARE(visibleRows(panel), 5);
        QCOMPARE(panel.showButton()->text(), QStringLiteral("Show all 6"));
        panel.showButton()->click();
        QCOMPARE(visibleRows(panel), 6);
        QCOMPARE(panel.showButton()->text(), QStringLiteral("Show fewer"));
        panel.showButton()->click();
        QCOMPARE(visibleRows(panel), 5);
        // Collapsing hides the sixth row again, the one that "Show all" added.
        QVERIFY(!panel.evidenceRows()[5]->isVisibleTo(&panel));
    }

    void anEvidenceRowOpensItsChatOnlyWhenItHasOne() {
        std::vector<QString> opened;
        Finding f = comeback(0);
        f.evidence = {evidence(1), evidence(2, false)};
        FindingPanel panel(m_home.context(), f, Money{}, [&opened](const QString& chat) { opened.push_back(chat); });
        panel.resize(900, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        EvidenceRow* withChat = panel.evidenceRows()[0];
        EvidenceRow* without = panel.evidenceRows()[1];
        // Clicked on a column's text, not only on the row's empty space.
        QTest::mouseClick(withChat, Qt::LeftButton, {}, QPoint(20, withChat->height() / 2));
        QTest::mouseClick(without, Qt::LeftButton, {}, QPoint(20, without->height() / 2));
        // Only the row with a chat calls the callback; the row without one is disabled and ignores
        // the click.
        QCOMPARE(opened, std::vector<QString>{QStringLiteral("chat-1.jsonl")});
        QVERIFY(!without->isEnabled());
        // Only a row that can open a chat gets the chevron icon.
        QVERIFY(withChat->findChild<SymbolIcon*>());
        QVERIFY(!without->findChild<SymbolIcon*>());

        enter(withChat);
        enter(without);
        // Hovering lights an enabled row, while the disabled row still reads 0 after its enter
        // event.
        QVERIFY(fillProbe(withChat) > 5);
        QCOMPARE(fillProbe(without), 0);
    }

    void longEvidenceTextsAreCutNotWidened() {
        Finding f = comeback(0);
        f.evidence = {evidence(1), evidence(2, true, false)};
        f.evidence[0].name = std::string(300, 'n');
        f.evidence[0].detail = std::string(300, 'd');
        FindingPanel panel(m_home.context(), f, Money{}, {});
        // A minimum size hint below 900 shows that 300-character texts don't widen the panel.
        QVERIFY(panel.minimumSizeHint().width() < 900);
        panel.resize(900, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The time column keeps its width without a time, so the columns of all rows line up.
        const auto detailLeft = [](EvidenceRow* row) {
            const QList<ElidedLabel*> columns = row->findChildren<ElidedLabel*>();
            // The tests rely on the order findChildren returns: 0 is the name, 1 the project, 2
            // the time and 3 the detail.
            return columns[3]->geometry().left();
        };
        // The row without a time still reserves kTimeColumn for its empty time label.
        QCOMPARE(panel.evidenceRows()[1]->findChildren<ElidedLabel*>()[2]->width(), EvidenceRow::kTimeColumn);
        QVERIFY(panel.evidenceRows()[1]->findChildren<ElidedLabel*>()[2]->text().isEmpty());
        QVERIFY(panel.evidenceRows()[0]->findChildren<ElidedLabel*>()[0]->shownText().endsWith(u'\u2026'));
        // After each row's own name width is taken away, the detail starts at the same offset in
        // both rows, so the long name is elided, not allowed to push the other columns.
        QCOMPARE(
            detailLeft(panel.evidenceRows()[0]) - panel.evidenceRows()[0]->findChildren<ElidedLabel*>()[0]->width(),
            detailLeft(panel.evidenceRows()[1]) - panel.evidenceRows()[1]->findChildren<ElidedLabel*>()[0]->width());
    }

    // A name's column follows neither its own text nor its own row's detail: the project column stays in one place.
    void evidenceColumnsLineUpWhateverTheNames() {
        Finding f = comeback(0);
        f.evidence = {evidence(1), evidence(2, false), evidence(3)};
        f.evidence[0].name = "A";
        f.evidence[2].name = "Refactor the checkout flow, part 3";
        // A long detail squeezes its row's name: the other rows' names give up as much.
        f.evidence[2].detail = std::string(60, 'd');
        FindingPanel panel(m_home.context(), f, Money{}, {});
        panel.resize(800, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto projectLeft = [&panel](size_t row) {
            return panel.evidenceRows()[row]->findChildren<ElidedLabel*>()[1]->geometry().left();
        };
        QCOMPARE(projectLeft(0), projectLeft(2));
        QCOMPARE(projectLeft(1), projectLeft(2));  // a row without a chat, so without a chevron, too
        // The project column must start more than 120 pixels in, so the name column doesn't shrink
        // to fit the one-letter name "A".
        QVERIFY(projectLeft(0) > 120);
    }

    void copyRulePutsTheRuleOnTheClipboardAndComesBackAfterTwoSeconds() {
        test::TestClipboard& clipboard = *m_home.platform().clipboard;
        // The clipboard comes from the shared home, so copies from earlier tests are cleared
        // before counting.
        clipboard.texts.clear();
        FindingPanel panel(m_home.context(), comeback(0), Money{}, {});
        RuleBox* box = panel.ruleBox();
        QVERIFY(box);
        QCOMPARE(box->ruleLabel()->textFormat(), Qt::PlainText);
        GlassPillButton* button = box->copyButton();
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));
        QCOMPARE(button->symbol(), QStringLiteral("doc.on.clipboard"));

        button->click();
        QCOMPARE(clipboard.texts, std::vector<QString>{QStringLiteral("Hand off at the red line.\nKeep it short.\n")});
        QCOMPARE(button->text(), QStringLiteral("Copied"));
        QCOMPARE(button->symbol(), QStringLiteral("checkmark"));
        // At 1999 ms the box still reports copied; one more millisecond reaches the two seconds
        // and restores the label.
        m_home.clock().advance(1999ms);
        QVERIFY(box->copied());
        m_home.clock().advance(1ms);
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));

        // A second press a second after the first does not stretch the first one's two seconds.
        button->click();
        m_home.clock().advance(1000ms);
        button->click();
        m_home.clock().advance(1000ms);
        // Two seconds after the first press, the label is back although the second press came only
        // one second ago, so a press does not restart a running timeout.
        QVERIFY(!box->copied());
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));
        // Each of the three presses put one text on the clipboard.
        QCOMPARE(clipboard.texts.size(), size_t(3));
    }

    // What the label says never waits on the fade: it changes at the press, and only the drawing eases.
    void theCopyLabelCrossFadesOnlyOnScreen() {
        FindingPanel hidden(m_home.context(), comeback(0), Money{}, {});
        hidden.ruleBox()->copyButton()->click();
        // A panel that was never shown gets no fade; the label just changes.
        QVERIFY(!hidden.ruleBox()->labelFade());

        auto panel = std::make_unique<FindingPanel>(m_home.context(), comeback(0), Money{},
                                                    std::function<void(const QString&)>{});
        panel->resize(900, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        RuleBox* box = panel->ruleBox();
        GlassPillButton* button = box->copyButton();
        // The widget count at rest lets the test see the one extra widget that holds the old label
        // during the fade.
        const int widgetsAtRest = static_cast<int>(box->findChildren<QWidget*>().size());
        button->click();
        QCOMPARE(button->text(), QStringLiteral("Copied"));
        QVariantAnimation* fade = box->labelFade();
        QVERIFY(fade);
        QCOMPARE(fade->state(), QAbstractAnimation::Running);
        QVERIFY(button->graphicsEffect());
        QCOMPARE(static_cast<int>(box->findChildren<QWidget*>().size()), widgetsAtRest + 1);  // the old label

        // A second press mid-fade changes nothing on screen: no new fade starts over the running one.
        button->click();
        QCOMPARE(box->labelFade(), fade);

        // Jumping the fade to its end must remove the fade, the graphics effect and the old label,
        // while the new text stays.
        fade->setCurrentTime(fade->duration());
        QVERIFY(!box->labelFade());
        QVERIFY(!button->graphicsEffect());
        QCOMPARE(static_cast<int>(box->findChildren<QWidget*>().size()), widgetsAtRest);
        QCOMPARE(button->text(), QStringLiteral("Copied"));

        // After kCopiedMs the label reverts and a second fade starts for the way back.
        m_home.clock().advance(std::chrono::milliseconds(RuleBox::kCopiedMs));
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));
        QVERIFY(box->labelFade());
        panel.reset();  // gone mid-fade
        // The panel is destroyed while that fade runs, and advancing the clock afterwards must not
        // reach the destroyed widgets.
        m_home.clock().advance(3s);
    }

    void aPanelGoneWithItsLabelPendingLeavesNothingToRun() {
        auto panel = std::make_unique<FindingPanel>(m_home.context(), comeback(0), Money{},
                                                    std::function<void(const QString&)>{});
        panel->ruleBox()->copyButton()->click();
        // A press leaves exactly one timer pending, the one that reverts the label, and destroying
        // the panel must cancel it.
        QCOMPARE(m_home.clock().pendingTimers(), 1);
        panel.reset();
        QCOMPARE(m_home.clock().pendingTimers(), 0);
        m_home.clock().advance(3s);
    }

    // A command's columns use two fonts and a code span: their first lines must still sit on one baseline, which
    // shows as the bottom of letters without descenders.
    void aCommandRowsColumnsShareTheirFirstBaseline() {
        // The name and figures are made of x's, which have no descenders, so the bottom of their
        // ink sits on the baseline.
        const CommandUse command{"xxx", 48000, 31, 0, "`xxx` then xxx and xxx again, on and on and on and on"};
        CommandRow row(command);
        QPalette palette = row.palette();
        // White text on the black fill below makes every lit pixel ink.
        palette.setColor(QPalette::WindowText, Qt::white);
        row.setPalette(palette);
        const int wide = row.sizeHint().width();
        const int narrow = row.minimumSizeHint().width();
        QVERIFY(narrow < wide);
        // At the minimum width the row grows taller instead of cutting text.
        QVERIFY(row.heightForWidth(narrow) > row.heightForWidth(wide));  // the fix wraps; nothing is cut

        row.resize(wide, row.heightForWidth(wide));
        QImage image(row.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const std::array<int, 3> left = CommandRow::columnLefts();
        // The lowest lit pixel row between two x positions.
        const auto inkBottom = [&image](int from, int to) {
            for (int y = image.height() - 1; y >= 0; --y)
                for (int x = from; x < to; ++x)
                    if (qGray(image.pixel(x, y)) > 60) return y;
            return -1;
        };
        const int name = inkBottom(left[0], left[1]);
        // "≈ 12K out" alone: the middle dot and the later words are left out.
        const int figures = inkBottom(left[1], left[1] + 40);
        const int fix = inkBottom(left[2], left[2] + 25);
        QVERIFY(name > 0);
        // The three columns' ink bottoms may differ by at most one pixel.
        QVERIFY2(std::abs(name - figures) <= 1 && std::abs(name - fix) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(name).arg(figures).arg(fix)));
        const std::array<qreal, 3> baselines = row.baselines();
        // The reported first baseline lies within 1.5 pixels of the measured ink bottom, and all
        // three baselines are equal.
        QVERIFY(std::abs(baselines[0] - name) <= 1.5);
        QCOMPARE(baselines[1], baselines[0]);
        QCOMPARE(baselines[2], baselines[0]);
    }

    void partsShowOnlyWhenTheFindingHasThem() {
        Finding f = comeback(0);
        f.rule.reset();
        FindingPanel bare(m_home.context(), f, Money{}, {});
        // Without a rule there is no rule box, and without commands there is no command list.
        QVERIFY(!bare.ruleBox());
        QVERIFY(!bare.commandList());
        QCOMPARE(bare.savingLabel()->text(), QStringLiteral("Save \u2248 $12.00"));

        f.kind = Finding::Kind::trend;
        f.title = "<b>not bold</b>";
        f.commands = {CommandUse{"npm test", 4000, 3, 0, "pipe through `| head -50`"}};
        FindingPanel trend(m_home.context(), f, Money{}, {});
        // The trend kind has no saving label, even though savingUSD is still 12.
        QVERIFY(!trend.savingLabel());
        QVERIFY(trend.commandList());
        bool titleAsTyped = false;
        for (const QLabel* label : trend.findChildren<QLabel*>())
            titleAsTyped |= label->text() == QStringLiteral("<b>not bold</b>") && label->textFormat() == Qt::PlainText;
        QVERIFY(titleAsTyped);
    }

    void adviceCardsFillTheirRowAndOpenTheirKind() {
        std::vector<Finding::Kind> opened;
        AdvicePanel panel(m_home.context(), advice(3), Money{}, 5, 1, std::nullopt,
                          [&opened](Finding::Kind kind) { opened.push_back(kind); });
        // The three items come out as cards filling one three-column row, with the fourth argument
        // at 5.
        QCOMPARE(panel.grid()->columnCount(), 3);
        QCOMPARE(panel.entries().size(), size_t(3));
        QVERIFY(qobject_cast<AdviceCard*>(panel.entries()[0]));
        panel.entries()[1]->click();
        // The second card's kind is kAllFindingKinds[1], which the assertion shows to be
        // redLineOverrun.
        QCOMPARE(opened, std::vector<Finding::Kind>{Finding::Kind::redLineOverrun});
        QCOMPARE(panel.note()->textLabel()->font().pixelSize(), 11);
        QVERIFY(panel.note()->textLabel()->text().endsWith(QStringLiteral("real results will differ.")));

        // The second item has no saving: the UNKNOWN mark with its reason.
        const UnknownText* unknown = panel.entries()[1]->findChild<UnknownText*>();
        QVERIFY(unknown);
        QCOMPARE(unknown->reason(), QStringLiteral("The logs can't tell how much this would save."));
        QVERIFY(!panel.entries()[0]->findChild<UnknownText*>());

        // Cards of one row share its height, however long their action.
        Advice longer = advice(2);
        // A long unbreakable word followed by many short words makes the first card's action wrap
        // to several lines.
        longer.items[0].action = std::string(400, 'w') + " a b c d e f g h i j k l m n o p q r s t";
        AdvicePanel pair(m_home.context(), longer, Money{}, 2, 1, std::nullopt, {});
        pair.resize(700, 500);
        pair.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pair));
        QCOMPARE(pair.entries()[0]->height(), pair.entries()[1]->height());
    }

    void hoveringACardDoublesItsFill() {
        AdvicePanel panel(m_home.context(), advice(2), Money{}, 2, 1, std::nullopt, {});
        panel.resize(700, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget* card = panel.entries()[0];
        // The card's rest fill is 0.035, which reads as qRound(8.925) = 9, and hovering doubles it
        // to 0.07, which reads as qRound(17.85) = 18.
        QCOMPARE(fillProbe(card), qRound(255 * 0.035));
        enter(card);
        QCOMPARE(fillProbe(card), qRound(255 * 0.07));
    }

    void adviceRowsStandInRowColumnsWithTheFindingsNote() {
        const QString extra = QStringLiteral("Savings overlap.");
        for (const auto& [rowColumns, expected] :
             {std::pair{2, 2}, std::pair{1, 1}, std::pair{0, 1}, std::pair{-1, 1}}) {
            AdvicePanel panel(m_home.context(), advice(5), Money{}, 1, rowColumns, extra, {});
            QCOMPARE(panel.grid()->columnCount(), expected);
            // With the fourth argument at 1, the fifth entry is drawn as a row, not a card.
            QVERIFY(qobject_cast<AdviceRow*>(panel.entries()[4]));
            QCOMPARE(panel.headline()->font().pixelSize(), 18);
            QCOMPARE(panel.note()->textLabel()->font().pixelSize(), 12);
            // The note is the standard indicative text plus a space and the extra sentence passed
            // to the panel.
            QCOMPARE(panel.note()->textLabel()->text(), IndicativeNote::text(std::nullopt) + u' ' + extra);
        }
        // With no items, the panel builds no grid and no entries.
        AdvicePanel empty(m_home.context(), Advice{"Nothing to fix.", {}}, Money{}, 5, 1, std::nullopt, {});
        QVERIFY(!empty.grid());
        QVERIFY(empty.entries().empty());
    }

private:
    // One empty-content home is built with the test object and shared by every slot, so its
    // clipboard and pending timers carry over between tests unless a test clears them.
    test::FixtureHome m_home{test::FixtureHome::Contents::empty};
};

PLOVIK_APP_TEST(FindingPanelTest);

}  // namespace plovik

#include "FindingPanelTest.moc"
