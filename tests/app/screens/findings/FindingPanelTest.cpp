#include "app/screens/findings/AdvicePanel.h"
#include "app/screens/findings/FindingLook.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/screens/findings/IndicativeNote.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/UnknownText.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace plovik {

namespace {

using namespace std::chrono_literals;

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

Finding comeback(int rows) {
    Finding f;
    f.kind = Finding::Kind::redLineOverrun;
    f.title = "Red-line chats";
    f.detail = "Chats ran past the red line.";
    f.suggestion = "Start a fresh chat.";
    f.savingUSD = 12;
    f.rule = "Hand off at the red line.\nKeep it short.";
    for (int i = 0; i < rows; ++i) f.evidence.push_back(evidence(i));
    return f;
}

Advice advice(int items) {
    Advice a;
    a.headline = "Start fresh chats sooner.";
    for (int i = 0; i < items; ++i)
        a.items.push_back({kAllFindingKinds[static_cast<size_t>(i) % 5], "Act " + std::to_string(i), "Because",
                           i == 1 ? std::nullopt : std::optional<double>(2.5)});
    return a;
}

int visibleRows(const FindingPanel& panel) {
    const EvidenceList* list = panel.evidenceList();
    if (!list) return 0;
    // The list is only as tall as its listed rows.
    const int tall = list->sizeHint().height() / list->rowHeight();
    return tall == list->listed() ? tall : -1;
}

void enter(QWidget* widget, QPoint at = QPoint(5, 5)) {
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

void moveTo(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

QImage picture(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The brightest pixel in a rectangle of a picture.
int brightest(const QImage& image, const QRect& rect) {
    int most = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

// Widgets under `root` whose right edge passes `right` (in root's coordinates), named for the failure message. A
// shadow's halo reaches past its owner on purpose, clipped by whatever holds it.
QStringList pastRightEdge(QWidget* root, int right) {
    QStringList past;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(root) || qobject_cast<ShadowHalo*>(child)) continue;
        const int edge = child->mapTo(root, QPoint(child->width(), 0)).x();
        if (edge > right)
            past
                << QStringLiteral("%1 ends at %2").arg(QString::fromLatin1(child->metaObject()->className())).arg(edge);
    }
    return past;
}

// The widget drawn over black, its top edge's middle pixel: the fill shows as its opacity times 255.
int fillProbe(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qRed(image.pixel(widget->width() / 2, 2));
}

}  // namespace

class FindingPanelTest : public QObject {
    Q_OBJECT

private slots:
    void evidenceListsFiveUntilAllAreAskedFor() {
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
        const EvidenceList* list = panel.evidenceList();
        QCOMPARE(list->rowAt(list->rowRect(5).center()), -1);
    }

    // However many rows a finding holds, the panel's widgets are as many as with six, and only what is drawn gets
    // formatted: a year of evidence must not cost a widget, or a formatted date, per row.
    void rowsBeyondTheListedAreNeitherBuiltNorFormatted() {
        FindingPanel six(m_home.context(), comeback(6), Money{}, {});
        FindingPanel many(m_home.context(), comeback(20'000), Money{}, {});
        const auto widgets = [](const QWidget& panel) { return panel.findChildren<QWidget*>().size(); };
        QCOMPARE(widgets(many), widgets(six));
        EvidenceList* list = many.evidenceList();
        many.resize(900, 700);
        many.show();
        QVERIFY(QTest::qWaitForWindowExposed(&many));
        QCOMPARE(list->formattedRows(), 5);

        many.showButton()->click();
        QCOMPARE(list->listed(), 20'000);
        QCOMPARE(widgets(many), widgets(six));
        QCOMPARE(list->formattedRows(), 5);
        // Drawing a stretch far down formats that stretch alone.
        QImage part(list->width(), 2 * list->rowHeight(), QImage::Format_ARGB32);
        list->render(&part, QPoint(), QRegion(list->rowRect(15'000).united(list->rowRect(15'001))),
                     QWidget::DrawChildren);
        QCOMPARE(list->formattedRows(), 7);
        QCOMPARE(list->shownText(15'000, EvidenceList::Column::name), QStringLiteral("Chat 15000"));
    }

    void evidenceFromTheLogsIsDrawnWithoutBidiControls() {
        Finding f = comeback(1);
        f.evidence[0].name = "RTL \u202eevil.exe\u202c";
        f.evidence[0].project = "-home-me-\u2067shop\u2069";
        f.evidence[0].detail = "\u202bdetail\u202c";
        FindingPanel panel(m_home.context(), f, Money{}, {});
        panel.resize(900, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const EvidenceList* list = panel.evidenceList();
        QCOMPARE(list->shownText(0, EvidenceList::Column::name), QStringLiteral("RTL evil.exe"));
        QCOMPARE(list->shownText(0, EvidenceList::Column::project), QStringLiteral("shop"));
        QCOMPARE(list->shownText(0, EvidenceList::Column::detail), QStringLiteral("detail"));
    }

    // Side by side on a wide page, a panel gets a column of about 700: the long texts are cut or wrap inside it.
    void aPanelFitsASevenHundredColumn() {
        Finding f = comeback(8);
        f.kind = Finding::Kind::noisyContext;
        f.title = "Noisy shell output fills the context of many chats in this project";
        f.savingUSD = 12345.67;
        f.commands = {CommandUse{std::string(80, 'c'), 4'800'000, 31'000, 4, std::string(400, 'f') + " `| head`"}};
        f.evidence[0].name = std::string(300, 'n');
        f.evidence[1].detail = std::string(300, 'd');
        f.evidence[2].chat.reset();
        FindingPanel panel(m_home.context(), f, Money{}, {});
        QVERIFY(panel.minimumSizeHint().width() <= 700);
        panel.resize(700, 1400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.width(), 700);
        const QStringList past = pastRightEdge(&panel, 700);
        QVERIFY2(past.isEmpty(), qPrintable(past.join(QStringLiteral("; "))));

        const EvidenceList* list = panel.evidenceList();
        for (const auto column : {EvidenceList::Column::name, EvidenceList::Column::project, EvidenceList::Column::time,
                                  EvidenceList::Column::detail, EvidenceList::Column::chevron})
            QVERIFY(list->columnRect(1, column).right() < list->width() - EvidenceList::kPaddingX);
        QVERIFY(list->columnRect(1, EvidenceList::Column::name).width() >= EvidenceList::kNameMinimum);
        QVERIFY(list->shownText(0, EvidenceList::Column::name).endsWith(u'\u2026'));
        QVERIFY(list->shownText(1, EvidenceList::Column::detail).endsWith(u'\u2026'));
    }

    // A title that wraps keeps its code (and icon and saving) beside its first line.
    void theCodeSitsOnTheTitlesFirstLine() {
        Finding f = comeback(1);
        f.title = "A title long enough to wrap onto a second and maybe a third line in a narrow panel, as some do";
        f.savingUSD = 12.5;
        FindingPanel panel(m_home.context(), f, Money{}, {});
        panel.resize(420, 900);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLabel* title = nullptr;
        QLabel* code = nullptr;
        for (QLabel* label : panel.findChildren<QLabel*>()) {
            if (label->text() == QString::fromStdString(f.title)) title = label;
            if (label->text() == FindingLook::code(f.kind)) code = label;
        }
        QVERIFY(title && code);
        const int line = QFontMetrics(title->font()).height();
        const QRect titleBox(title->mapTo(&panel, QPoint(0, 0)), title->size());
        QVERIFY2(titleBox.height() >= 2 * line, "the title does not wrap");
        const int codeMiddle = code->mapTo(&panel, QPoint(0, code->height() / 2)).y();
        QVERIFY2(codeMiddle >= titleBox.top() && codeMiddle <= titleBox.top() + line,
                 qPrintable(QStringLiteral("code at %1, title from %2").arg(codeMiddle).arg(titleBox.top())));
    }

    void anEvidenceRowOpensItsChatOnlyWhenItHasOne() {
        std::vector<QString> opened;
        Finding f = comeback(0);
        f.evidence = {evidence(1), evidence(2, false)};
        FindingPanel panel(m_home.context(), f, Money{}, [&opened](const QString& chat) { opened.push_back(chat); });
        panel.resize(900, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        EvidenceList* list = panel.evidenceList();
        // Clicked on a column's text, not only on the row's empty space.
        for (int row : {0, 1})
            QTest::mouseClick(list, Qt::LeftButton, {}, list->columnRect(row, EvidenceList::Column::name).center());
        QCOMPARE(opened, std::vector<QString>{QStringLiteral("chat-1.jsonl")});
        // A press that ends on another row opens neither.
        QTest::mousePress(list, Qt::LeftButton, {}, list->rowRect(0).center());
        QTest::mouseRelease(list, Qt::LeftButton, {}, list->rowRect(1).center());
        QCOMPARE(opened.size(), size_t(1));
        list->activate(1);
        QCOMPARE(opened.size(), size_t(1));

        // The chevron only on the row that opens; the highlight only under the pointer, and only there.
        const QRect chevron0 = list->columnRect(0, EvidenceList::Column::chevron);
        const QRect chevron1 = list->columnRect(1, EvidenceList::Column::chevron);
        QVERIFY(brightest(picture(list), chevron0) > 60);
        QCOMPARE(brightest(picture(list), chevron1), 0);
        const auto fill = [list](int row) { return qRed(picture(list).pixel(2, list->rowRect(row).center().y())); };
        QCOMPARE(fill(0), 0);
        enter(list, list->rowRect(0).center());
        QCOMPARE(list->hoveredRow(), 0);
        QVERIFY(fill(0) > 5);
        QCOMPARE(list->cursor().shape(), Qt::PointingHandCursor);
        moveTo(list, list->rowRect(1).center());
        QCOMPARE(fill(0), 0);
        QCOMPARE(fill(1), 0);
        QCOMPARE(list->cursor().shape(), Qt::ArrowCursor);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list, &leave);
        QCOMPARE(list->hoveredRow(), -1);
    }

    void longEvidenceTextsAreCutNotWidened() {
        Finding f = comeback(0);
        f.evidence = {evidence(1), evidence(2, true, false)};
        f.evidence[0].name = std::string(300, 'n');
        f.evidence[0].detail = std::string(300, 'd');
        FindingPanel panel(m_home.context(), f, Money{}, {});
        QVERIFY(panel.minimumSizeHint().width() < 900);
        panel.resize(900, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const EvidenceList* list = panel.evidenceList();
        using Column = EvidenceList::Column;
        // The time column keeps its width without a time, so the columns of all rows line up.
        QCOMPARE(list->columnRect(1, Column::time).width(), EvidenceList::kTimeColumn);
        QVERIFY(list->shownText(1, Column::time).isEmpty());
        QCOMPARE(list->shownText(0, Column::time), list->shownText(0, Column::time).trimmed());
        QVERIFY(!list->shownText(0, Column::time).isEmpty());
        // A long detail keeps its room up to the cap, the name takes what is left: both are cut, neither widens its
        // row.
        QCOMPARE(list->detailRoom(), EvidenceList::kDetailRoomCap);
        QVERIFY(list->columnRect(0, Column::name).width() >= EvidenceList::kNameMinimum);
        QVERIFY(list->columnRect(0, Column::chevron).right() < list->width());
        QVERIFY(list->shownText(0, Column::name).endsWith(u'\u2026'));
        QVERIFY(list->shownText(0, Column::detail).endsWith(u'\u2026'));
        QCOMPARE(list->shownText(1, Column::detail), QStringLiteral("detail"));
    }

    // The rows share one detail room, the widest listed detail's: a long detail squeezes the names of every row
    // alike, so the project column stays in one place.
    void evidenceColumnsLineUpWhateverTheNames() {
        Finding f = comeback(0);
        f.evidence = {evidence(1), evidence(2, false), evidence(3)};
        f.evidence[0].name = "A";
        f.evidence[2].name = "Refactor the checkout flow, part 3";
        f.evidence[2].detail = std::string(30, 'd');
        FindingPanel panel(m_home.context(), f, Money{}, {});
        panel.resize(800, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const EvidenceList* list = panel.evidenceList();
        const int room = qCeil(QFontMetricsF(list->font()).horizontalAdvance(QString(30, u'd')));
        QCOMPARE(list->detailRoom(), room);
        QCOMPARE(list->columnRect(0, EvidenceList::Column::detail).width(), room);
        QCOMPARE(list->shownText(2, EvidenceList::Column::detail), QString(30, u'd'));
        QVERIFY(list->columnRect(0, EvidenceList::Column::project).left() > 120);
    }

    void copyRulePutsTheRuleOnTheClipboardAndComesBackAfterTwoSeconds() {
        test::TestClipboard& clipboard = *m_home.platform().clipboard;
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
        m_home.clock().advance(1999ms);
        QVERIFY(box->copied());
        m_home.clock().advance(1ms);
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));

        // A second press a second after the first does not stretch the first one's two seconds.
        button->click();
        m_home.clock().advance(1000ms);
        button->click();
        m_home.clock().advance(1000ms);
        QVERIFY(!box->copied());
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));
        QCOMPARE(clipboard.texts.size(), size_t(3));
    }

    // What the label says never waits on the fade: it changes at the press, and only the drawing eases.
    void theCopyLabelCrossFadesOnlyOnScreen() {
        FindingPanel hidden(m_home.context(), comeback(0), Money{}, {});
        hidden.ruleBox()->copyButton()->click();
        QVERIFY(!hidden.ruleBox()->labelFade());

        auto panel = std::make_unique<FindingPanel>(m_home.context(), comeback(0), Money{},
                                                    std::function<void(const QString&)>{});
        panel->resize(900, 400);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        RuleBox* box = panel->ruleBox();
        GlassPillButton* button = box->copyButton();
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

        fade->setCurrentTime(fade->duration());
        QVERIFY(!box->labelFade());
        QVERIFY(!button->graphicsEffect());
        QCOMPARE(static_cast<int>(box->findChildren<QWidget*>().size()), widgetsAtRest);
        QCOMPARE(button->text(), QStringLiteral("Copied"));

        m_home.clock().advance(std::chrono::milliseconds(RuleBox::kCopiedMs));
        QCOMPARE(button->text(), QStringLiteral("Copy rule"));
        QVERIFY(box->labelFade());
        panel.reset();  // gone mid-fade
        m_home.clock().advance(3s);
    }

    void aPanelGoneWithItsLabelPendingLeavesNothingToRun() {
        auto panel = std::make_unique<FindingPanel>(m_home.context(), comeback(0), Money{},
                                                    std::function<void(const QString&)>{});
        panel->ruleBox()->copyButton()->click();
        QCOMPARE(m_home.clock().pendingTimers(), 1);
        panel.reset();
        QCOMPARE(m_home.clock().pendingTimers(), 0);
        m_home.clock().advance(3s);
    }

    // A command's columns use two fonts and a code span: their first lines must still sit on one baseline, which
    // shows as the bottom of letters without descenders.
    void aCommandRowsColumnsShareTheirFirstBaseline() {
        const CommandUse command{"xxx", 48000, 31, 0, "`xxx` then xxx and xxx again, on and on and on and on"};
        CommandRow row(command);
        QPalette palette = row.palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        row.setPalette(palette);
        const int wide = row.sizeHint().width();
        const int narrow = row.minimumSizeHint().width();
        QVERIFY(narrow < wide);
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
        QVERIFY2(std::abs(name - figures) <= 1 && std::abs(name - fix) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(name).arg(figures).arg(fix)));
        const std::array<qreal, 3> baselines = row.baselines();
        QVERIFY(std::abs(baselines[0] - name) <= 1.5);
        QCOMPARE(baselines[1], baselines[0]);
        QCOMPARE(baselines[2], baselines[0]);
    }

    void partsShowOnlyWhenTheFindingHasThem() {
        Finding f = comeback(0);
        f.rule.reset();
        FindingPanel bare(m_home.context(), f, Money{}, {});
        QVERIFY(!bare.ruleBox());
        QVERIFY(!bare.commandList());
        QCOMPARE(bare.savingLabel()->text(), QStringLiteral("Save \u2248 $12.00"));
        QVERIFY(!bare.moneyNote());
        // Without a rate the saving stays a dash and the panel says why, once.
        const Money noRate{Plan::max20, {}};
        FindingPanel dashed(m_home.context(), f, noRate, {});
        QCOMPARE(dashed.savingLabel()->text(), QStringLiteral("Save \u2248 \u2014"));
        QVERIFY(dashed.moneyNote());
        QCOMPARE(dashed.moneyNote()->text(), *noRate.noRateText());
        FindingPanel rated(m_home.context(), f, Money{Plan::max20, 0.5}, {});
        QVERIFY(!rated.moneyNote());

        f.kind = Finding::Kind::trend;
        f.title = "<b>not bold</b>";
        f.commands = {CommandUse{"npm test", 4000, 3, 0, "pipe through `| head -50`"}};
        FindingPanel trend(m_home.context(), f, Money{}, {});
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
        QCOMPARE(panel.grid()->columnCount(), 3);
        QCOMPARE(panel.entries().size(), size_t(3));
        QVERIFY(qobject_cast<AdviceCard*>(panel.entries()[0]));
        panel.entries()[1]->click();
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
        longer.items[0].action = std::string(400, 'w') + " a b c d e f g h i j k l m n o p q r s t";
        AdvicePanel pair(m_home.context(), longer, Money{}, 2, 1, std::nullopt, {});
        pair.resize(700, 500);
        pair.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pair));
        QCOMPARE(pair.entries()[0]->height(), pair.entries()[1]->height());
    }

    // Another period's advice: the items take the cards already made, with their texts, savings and kinds at once;
    // another count lays the same cards out in a new grid, shown at once too, and makes only the cards it lacks.
    void anotherAdviceShowsInTheCardsItHas() {
        std::vector<Finding::Kind> opened;
        AdvicePanel panel(m_home.context(), advice(3), Money{}, 5, 1, std::nullopt,
                          [&opened](Finding::Kind kind) { opened.push_back(kind); });
        panel.resize(1400, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        Advice swapped = advice(3);
        swapped.headline = "Keep the cache warm.";
        std::swap(swapped.items[0], swapped.items[1]);  // the first saving unknown, the second known
        swapped.items[2].action = "Act later";
        for (const Advice& next : {swapped, advice(2), Advice{"Nothing to fix.", {}}, advice(4), swapped}) {
            panel.set(next, Money{});
            QCOMPARE(panel.headline()->text(), QString::fromStdString(next.headline));
            QCOMPARE(panel.entries().size(), next.items.size());
            QCOMPARE(panel.grid() != nullptr, !next.items.empty());
            if (panel.grid()) QCOMPARE(panel.grid()->columnCount(), static_cast<int>(next.items.size()));
            for (size_t i = 0; i < next.items.size(); ++i) {
                QAbstractButton* entry = panel.entries()[i];
                QVERIFY(entry->isVisible());
                QCOMPARE(entry->findChild<ClampedLabel*>()->text(), QString::fromStdString(next.items[i].action));
                const UnknownText* unknown = entry->findChild<UnknownText*>();
                QCOMPARE(unknown != nullptr, !next.items[i].savingUSD);
                if (unknown) QVERIFY(!unknown->testAttribute(Qt::WA_TransparentForMouseEvents));
                opened.clear();
                entry->click();
                QCOMPARE(opened, std::vector<Finding::Kind>{next.items[i].kind});
            }
        }
        // As many items as before, fewer or more up to the most shown: the same cards, each in its place.
        const std::vector<QPointer<QAbstractButton>> kept(panel.entries().begin(), panel.entries().end());
        const auto keptFirst = [&panel, &kept](size_t count) {
            for (size_t i = 0; i < count; ++i)
                if (!kept[i] || panel.entries()[i] != kept[i].data()) return false;
            return true;
        };
        panel.set(advice(3), Money{});
        QVERIFY(keptFirst(3));
        panel.set(advice(2), Money{});
        QVERIFY(keptFirst(2));
        QVERIFY(kept[2] && !kept[2]->isVisible());
        panel.set(Advice{"Nothing to fix.", {}}, Money{});
        panel.set(advice(4), Money{});
        QVERIFY(keptFirst(3));
        QVERIFY(panel.entries()[3]->isVisible());

        // Another plan's money: the note of why savings read "—" comes and goes with it.
        QVERIFY(!panel.moneyNote()->isVisible());
        const Money noRate{Plan::pro, {}};
        panel.set(advice(2), noRate);
        QVERIFY(panel.moneyNote()->isVisible());
        QCOMPARE(panel.moneyNote()->text(), *noRate.noRateText());
        panel.set(advice(2), Money{});
        QVERIFY(!panel.moneyNote()->isVisible());
    }

    // Cards given another item in place look as cards made for it, the saving's mark swapped either way, and a
    // grid of another count (cards hidden, shown again or made) as one made for that count.
    void anAdviceSetInPlaceLooksAsOneMadeForIt() {
        Advice swapped = advice(3);
        std::swap(swapped.items[0], swapped.items[1]);
        swapped.items[2].action = std::string(120, 'w') + " a b c";
        swapped.headline = std::string(60, 'h') + " " + std::string(60, 'h') + " " + std::string(60, 'h');
        const Advice none{"Nothing to fix.", {}};
        const std::vector<std::vector<Advice>> cases = {
            {advice(3), swapped},
            {advice(4), advice(2)},
            {advice(2), swapped},
            {none, swapped},
            {advice(4), none, advice(2), swapped},
        };
        for (const std::vector<Advice>& steps : cases) {
            AdvicePanel made(m_home.context(), steps.back(), Money{}, 5, 1, std::nullopt, {});
            AdvicePanel reused(m_home.context(), steps.front(), Money{}, 5, 1, std::nullopt, {});
            for (AdvicePanel* panel : {&made, &reused}) {
                panel->resize(1200, 300);
                panel->show();
                QVERIFY(QTest::qWaitForWindowExposed(panel));
            }
            for (size_t i = 1; i < steps.size(); ++i) reused.set(steps[i], Money{});
            QCoreApplication::sendPostedEvents();  // the layouts' requests
            QCOMPARE(reused.grab().toImage(), made.grab().toImage());
        }
    }

    void hoveringACardDoublesItsFill() {
        AdvicePanel panel(m_home.context(), advice(2), Money{}, 2, 1, std::nullopt, {});
        panel.resize(700, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget* card = panel.entries()[0];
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
            QVERIFY(qobject_cast<AdviceRow*>(panel.entries()[4]));
            QCOMPARE(panel.headline()->font().pixelSize(), 18);
            QCOMPARE(panel.note()->textLabel()->font().pixelSize(), 12);
            QCOMPARE(panel.note()->textLabel()->text(), IndicativeNote::text(std::nullopt) + u' ' + extra);
        }
        AdvicePanel empty(m_home.context(), Advice{"Nothing to fix.", {}}, Money{}, 5, 1, std::nullopt, {});
        QVERIFY(!empty.grid());
        QVERIFY(empty.entries().empty());
    }

private:
    test::FixtureHome m_home{test::FixtureHome::Contents::empty};
};

PLOVIK_APP_TEST(FindingPanelTest);

}  // namespace plovik

#include "FindingPanelTest.moc"
