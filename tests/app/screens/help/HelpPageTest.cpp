/*
 * Tests HelpPage and HelpPartView on topics built on the spot. It checks how parts fill one or two
 * columns as the width crosses 1100, which texts go through inline markdown and which stay as
 * written, and which "See also" links appear along with when their callback fires. It also checks
 * how the about card shows the application's name and version. The helpers topicWith, weighing,
 * labelTexts and linkTexts make a topic, make a part of an exact weight, and gather shown texts
 * for contains checks.
 */
#include "app/screens/help/HelpNavigation.h"
#include "app/screens/help/HelpPage.h"
#include "app/screens/help/HelpPartView.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/SectionLabel.h"
#include "tests/app/screens/help/HelpTestTopics.h"
#include "tests/app/support/AppTest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <vector>

namespace plovik {

namespace {

HelpTopic topicWith(std::vector<HelpPart> parts, QStringList related = {}) {
    // The title and summary hold markdown marks on purpose, so the tests can see that these texts
    // are kept as written.
    return {QStringLiteral("made"), QStringLiteral("**Made** up"),    QStringLiteral("folder.fill"),
            Palette::accentBlue,    QStringLiteral("A *test* page."), std::move(parts),
            std::move(related)};
}

// A bullets part of the given weight: 160, 60 for the missing heading, and one item of weight - 280 characters + 60,
// in words that wrap.
HelpPart weighing(int weight) {
    // For a weight of 1000 the item needs 720 characters: "word " repeated 145 times is 725
    // characters, cut down to 720. That gives 160 + 60 + 60 + 720 = 1000.
    QString item = QStringLiteral("word ").repeated((weight - 280) / 5 + 1).left(weight - 280);
    return test::bullets(std::nullopt, {item});
}

QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

QStringList linkTexts(const HelpPage& page) {
    QStringList texts;
    for (const QAbstractButton* button : page.findChildren<QAbstractButton*>()) texts << button->text();
    return texts;
}

}  // namespace

class HelpPageTest : public QObject {
    Q_OBJECT

private slots:
    void partsGoIntoTwoBalancedColumnsFromAWidthOf1100() {
        const std::vector<HelpTopic> topics = HelpNavigation::flatten(test::helpTestGroups());
        // The weights are 280, 1000, 400 and 300. Split after two parts, the sums are 1280 against
        // 700, a closer balance than 280 against 1700 or 1680 against 300.
        const HelpTopic topic = topicWith({weighing(120 + 160), weighing(1000), weighing(400), weighing(300)});
        HelpPage page(topic, topics, {}, {});
        QCOMPARE(page.measuredWidth(), 800.0);  // until it is first laid out: one column
        QCOMPARE(page.leftColumn().size(), 4);
        QVERIFY(page.rightColumn().isEmpty());

        // The width 1099 sits one below the two-column threshold, so the split must not happen
        // yet.
        page.resize(1099, 700);
        page.show();
        QCOMPARE(page.measuredWidth(), 1099.0);
        QCOMPARE(page.rightColumn().size(), 0);
        page.resize(1100, 700);
        const QList<HelpPartView*> left = page.leftColumn();
        const QList<HelpPartView*> right = page.rightColumn();
        QCOMPARE(left.size(), 2);  // 280 + 1000 against 400 + 300
        QCOMPARE(right.size(), 2);
        // The column geometry settles only after a layout pass, so this check waits for it instead
        // of reading positions right away.
        QTRY_VERIFY(right[0]->mapTo(&page, QPoint()).x() > left[0]->mapTo(&page, QPoint()).x() + left[0]->width());

        QVERIFY(left[1]->geometry().top() > left[0]->geometry().bottom());  // in order, one under the other
        QCOMPARE(left[0]->width(), right[0]->width());                      // columns of equal width
        // Both columns are narrower than half the page, and the right one starts past the left
        // one's edge, so a gap always stands between them.
        QVERIFY(left[0]->width() < 1100 / 2);

        // Shrinking back below 1100 puts all four parts back into the left column.
        page.resize(900, 700);
        QCOMPARE(page.leftColumn().size(), 4);
        QVERIFY(page.rightColumn().isEmpty());

        // A lone part stays in one column even at 3000, as twoColumns returns false for a single
        // part.
        HelpPage single(topicWith({weighing(400)}), topics, {}, {});
        single.resize(3000, 700);
        single.show();
        QCOMPARE(single.leftColumn().size(), 1);
        QVERIFY(single.rightColumn().isEmpty());
    }

    void itemsAndMeaningsRenderMarkdownHeadingsTermsAndTitlesDoNot() {
        const HelpTopic topic = topicWith({
            test::bullets(QStringLiteral("**Head**"), {QStringLiteral("**F5** re-saves.")}),
            test::terms(QString(), {{QStringLiteral("**Term**"), QStringLiteral("It *means* this.")}}),
        });
        HelpPage page(topic, {}, {}, {});
        const QStringList texts = labelTexts(page);
        QVERIFY(texts.contains(QStringLiteral("**Made** up")));
        QVERIFY(texts.contains(QStringLiteral("A *test* page.")));
        QVERIFY(texts.contains(QStringLiteral("**HEAD**")));  // a section caption, in capitals, marks kept
        QVERIFY(texts.contains(QStringLiteral("**Term**")));
        QVERIFY(texts.contains(InlineMarkdown::toRichText(QStringLiteral("**F5** re-saves."))));
        QVERIFY(texts.contains(InlineMarkdown::toRichText(QStringLiteral("It *means* this."))));
        // This shows that toRichText really removes the stars, so the two checks above cannot pass
        // just because the raw text was shown.
        QVERIFY(!InlineMarkdown::toRichText(QStringLiteral("**F5** re-saves.")).contains(QStringLiteral("**")));

        // The terms card draws its caption line even when the heading is empty.
        page.resize(900, 600);
        page.show();
        // One caption comes from the bullets heading and one from the terms card with its empty
        // heading. A height of at least 12 shows that each caption takes up space once laid out.
        QList<SectionLabel*> captions = page.findChildren<SectionLabel*>();
        QCOMPARE(captions.size(), 2);
        for (const SectionLabel* caption : captions) QTRY_VERIFY(caption->height() >= 12);
    }

    void seeAlsoLinksTheRelatedTopicsThatExist() {
        const std::vector<HelpTopic> topics = HelpNavigation::flatten(test::helpTestGroups());
        QStringList went;
        // "gone" names no topic: left out.
        HelpPage page(topics.front(), topics, [&went](const QString& id) { went << id; }, {});
        const QStringList links = linkTexts(page);
        QVERIFY(links.contains(QStringLiteral("Dashboard")));
        QVERIFY(labelTexts(page).contains(QStringLiteral("See also")));
        QAbstractButton* dashboard = nullptr;
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Dashboard")) dashboard = button;
        QVERIFY(dashboard);
        dashboard->click();
        QVERIFY(went.isEmpty());  // after the click, when the link may go with its page
        // The callback fires on a later turn of the event loop, so the test waits for it rather
        // than checking right after the click.
        QTRY_COMPARE(went, QStringList{QStringLiteral("dashboard")});

        // Only unknown ids: the caption alone.
        HelpPage lone(topics[3], topics, {}, {});
        QCOMPARE(lone.topicId(), QStringLiteral("chatMap"));
        QVERIFY(labelTexts(lone).contains(QStringLiteral("See also")));
        QVERIFY(linkTexts(lone).isEmpty());
        // No related ids: no caption.
        HelpPage none(topics[2], topics, {}, {});
        QVERIFY(!labelTexts(none).contains(QStringLiteral("See also")));
    }

    void aboutCardNamesTheApplicationAndItsVersion() {
        // The application version is kept so it can be put back and later tests see the value they
        // started with.
        const QString version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        QCOMPARE(HelpPartView::aboutVersion(), QStringLiteral("Version 1.2.3"));
        HelpPartView card(test::block(HelpPart::Kind::about), Palette::accentGreen, {});
        QVERIFY(labelTexts(card).contains(QStringLiteral("Version 1.2.3")));

        QGuiApplication::setApplicationDisplayName(QStringLiteral("Plovik Test"));
        QCoreApplication::setApplicationVersion(QString());
        const QString shownName = HelpPartView::aboutName();
        const QString shownVersion = HelpPartView::aboutVersion();
        // The name and version are restored before comparing, because a failed QCOMPARE returns at
        // once and would otherwise leave them changed.
        QGuiApplication::setApplicationDisplayName(QString());
        QCoreApplication::setApplicationVersion(version);
        QCOMPARE(shownName, QStringLiteral("Plovik Test"));
        // With no version set, the card shows "?" in place of a number.
        QCOMPARE(shownVersion, QStringLiteral("Version ?"));
    }
};

PLOVIK_APP_TEST(HelpPageTest);

}  // namespace plovik

#include "HelpPageTest.moc"
