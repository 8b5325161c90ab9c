/*
 * Tests the help-navigation functions against the small fixed groups from helpTestGroups, with no
 * widgets involved. It covers search filtering with trimming and case folding, the flattened topic
 * order with its current topic and previous and next neighbours, the split of weighted parts into
 * two columns, and how much each part weighs in characters. Each test walks a table of rows and
 * compares whole results at once. The outline helper turns groups into "Title: ids" lines, and
 * idOf turns a topic pointer into its id, or "-" for none.
 */
#include "app/screens/help/HelpNavigation.h"
#include "tests/app/screens/help/HelpTestTopics.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <vector>

namespace plovik {

namespace {

// Each group as "Title: id id …", for comparing whole results at once.
QStringList outline(const std::vector<HelpGroup>& groups) {
    QStringList lines;
    for (const HelpGroup& group : groups) {
        QStringList ids;
        for (const HelpTopic& topic : group.topics) ids << topic.id;
        // A group with no topics would come out as "Title: " with nothing after it, so a result
        // that wrongly kept an empty group would show up in the comparison.
        lines << group.title + QStringLiteral(": ") + ids.join(QLatin1Char(' '));
    }
    return lines;
}

// The "-" lets the tables write a missing topic or neighbour as plain text beside the real ids.
QString idOf(const HelpTopic* topic) {
    return topic ? topic->id : QStringLiteral("-");
}

}  // namespace

class HelpNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void searchFiltersTopicsAndDropsEmptyGroups() {
        const std::vector<HelpGroup> groups = test::helpTestGroups();
        const QStringList everything = outline(groups);
        struct Row {
            QString query;
            QStringList listed;
            bool welcomeEntry;
        };
        // Only a truly empty query shows the welcome entry; spaces and tabs are trimmed to an
        // empty query but still hide it. Matching ignores case and looks through topic texts,
        // items and term meanings. A query matching several topics of one group lists them under a
        // single title in the group's order, as "cost" shows.
        const Row rows[] = {
            {QString(), everything, true},
            {QStringLiteral(" "), everything, false},  // nothing left after trimming: all of it, no entry
            {QStringLiteral(" \t "), everything, false},
            {QStringLiteral("dashboard"), {QStringLiteral("Your Numbers: dashboard")}, false},
            {QStringLiteral("  Dashboard "), {QStringLiteral("Your Numbers: dashboard")}, false},
            {QStringLiteral("\tDASHBOARD"), {QStringLiteral("Your Numbers: dashboard")}, false},
            {QStringLiteral("dashboard\n"), {}, false},  // line breaks are not trimmed
            {QStringLiteral("**f5"), {QStringLiteral("Your Numbers: findings")}, false},
            {QStringLiteral("zeppelin"), {QStringLiteral("Your Numbers: findings")}, false},  // in an item only
            {QStringLiteral("dollars"), {QStringLiteral("Your Numbers: dashboard")}, false},  // a term's meaning
            {QStringLiteral("chatmap"), {}, false},    // an id alone is not searched
            {QStringLiteral("lightbulb"), {}, false},  // nor a symbol
            {QStringLiteral("quick start"), {QStringLiteral("Getting Started: welcome")}, false},
            {QStringLiteral("cost"), {QStringLiteral("Your Numbers: dashboard findings chatMap")}, false},
            {QStringLiteral("nothing of the kind"), {}, false},
        };
        // Each row checks both the filtered groups and the welcome entry for the same query,
        // because the two are decided separately.
        for (const Row& row : rows) {
            QCOMPARE_EQ(outline(HelpNavigation::results(groups, row.query)), row.listed);
            QCOMPARE_EQ(HelpNavigation::showsWelcomeEntry(row.query), row.welcomeEntry);
        }
        // The shipped help: a blank query lists all of it.
        QCOMPARE_EQ(outline(HelpNavigation::results(HelpGroup::all(), QStringLiteral(" "))), outline(HelpGroup::all()));
    }

    void currentTopicAndNeighboursWalkTheWholeList() {
        const std::vector<HelpTopic> topics = HelpNavigation::flatten(test::helpTestGroups());
        struct Row {
            QString page;
            QString current;
            QString previous;
            QString next;
        };
        // An unknown or empty page falls back to welcome as the current topic. Its neighbours are
        // worked out as if it stood before the first topic, so previous is none and next is
        // welcome itself. The walk runs on the flattened list, so chatMap's previous comes from
        // the group before it.
        const Row rows[] = {
            {QStringLiteral("welcome"), QStringLiteral("welcome"), QStringLiteral("-"), QStringLiteral("dashboard")},
            {QStringLiteral("findings"), QStringLiteral("findings"), QStringLiteral("dashboard"),
             QStringLiteral("chatMap")},
            {QStringLiteral("chatMap"), QStringLiteral("chatMap"), QStringLiteral("findings"),  // across groups
             QStringLiteral("privacy")},
            {QStringLiteral("privacy"), QStringLiteral("privacy"), QStringLiteral("chatMap"), QStringLiteral("-")},
            {QStringLiteral("gone"), QStringLiteral("welcome"), QStringLiteral("-"), QStringLiteral("welcome")},
            {QString(), QStringLiteral("welcome"), QStringLiteral("-"), QStringLiteral("welcome")},
        };
        for (const Row& row : rows) {
            QCOMPARE_EQ(idOf(HelpNavigation::currentTopic(topics, row.page)), row.current);
            const HelpNavigation::Neighbours around = HelpNavigation::neighbours(topics, row.page);
            QCOMPARE_EQ(idOf(around.previous), row.previous);
            QCOMPARE_EQ(idOf(around.next), row.next);
        }
        // Without a welcome topic an unknown page shows the first one; without topics nothing.
        const std::vector<HelpTopic> later(topics.begin() + 1, topics.end());
        // Dropping welcome leaves dashboard first, and the unknown-page fallback takes that first
        // topic instead.
        QCOMPARE_EQ(idOf(HelpNavigation::currentTopic(later, QStringLiteral("welcome"))), QStringLiteral("dashboard"));
        QVERIFY(!HelpNavigation::currentTopic({}, QStringLiteral("welcome")));
        QVERIFY(!HelpNavigation::neighbours({}, QStringLiteral("welcome")).next);

        const HelpNavigation::Neighbours first = HelpNavigation::neighbours(topics, QStringLiteral("welcome"));
        // A missing neighbour gives an empty tool tip, while a present one names the topic's title
        // and its shortcut.
        QCOMPARE_EQ(HelpNavigation::previousToolTip(first.previous), QString());
        QCOMPARE_EQ(HelpNavigation::nextToolTip(first.next), QStringLiteral("Next: Dashboard (Ctrl+])"));
        QCOMPARE_EQ(HelpNavigation::previousToolTip(&topics.back()), QStringLiteral("Previous: Privacy (Ctrl+[)"));
    }

    void columnSplitBalancesTheWeights() {
        struct Row {
            std::vector<int> weights;
            std::size_t left;
        };
        // The split picks the left count whose two sums differ least, and a tie goes left. For
        // {120, 160, 1000, 400}, two on the left gives 280 against 1400, a gap of 1120, while
        // three gives 1280 against 400, a gap of 880, so the answer is 3.
        const Row rows[] = {
            {{120, 240, 120}, 2},  // the second part ties and goes left; the third would unbalance
            {{120, 160, 1000, 400}, 3},
            {{300, 100}, 1},  // exactly two parts: one per column, whatever they weigh
            {{100, 300}, 1},
            {{100, 100, 100, 100}, 2},
            {{1000, 100, 100}, 1},  // the walk stops at the first part that goes right
            {{160, 200, 900, 150, 150}, 2},
        };
        for (const Row& row : rows) QCOMPARE_EQ(HelpNavigation::leftColumnCount(row.weights), row.left);

        // Two columns start at a width of exactly 1100, and one part never makes two columns,
        // however wide the page.
        QVERIFY(HelpNavigation::twoColumns(1100, 2));
        QVERIFY(!HelpNavigation::twoColumns(1099.5, 2));
        QVERIFY(!HelpNavigation::twoColumns(3000, 1));
    }

    void partsWeighTheirTextsInCharacters() {
        using K = HelpPart::Kind;
        struct Row {
            HelpPart part;
            int weight;
        };
        // A block weighs a fixed amount by its kind. A list part starts at 160, an absent or empty
        // heading counts 60, and each text counts 60 plus its characters: "Head" is 64, "abc" is
        // 63.
        const Row rows[] = {
            {test::block(K::about), 120},
            {test::block(K::welcomeButton), 160},
            {test::bullets(std::nullopt, {QStringLiteral("abc")}), 160 + 60 + 63},  // the missing heading counts 60
            {test::bullets(QStringLiteral("Head"), {}), 160 + 64},
            {test::terms(QString(), {{QStringLiteral("ab"), QStringLiteral("cde")}}), 160 + 60 + 62 + 63},
            // An accent written as its own mark belongs to the letter before it.
            {test::bullets(std::nullopt, {QStringLiteral("cafe\u0301")}), 160 + 60 + 64},
        };
        for (const Row& row : rows) QCOMPARE_EQ(HelpNavigation::partWeight(row.part), row.weight);
    }
};

PLOVIK_APP_TEST(HelpNavigationTest);

}  // namespace plovik

#include "HelpNavigationTest.moc"
