#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/models/HelpTopic.h"
#include "core/common/Errors.h"
#include "tests/app/support/AppTest.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>
#include <string>

namespace plovik {
namespace {

struct Expected {
    const char* id;
    const char* title;
    const char* icon;
    QColor colour;
    const char* related;  // ids joined by ", "
    // The parts in page order: "about", "welcome", "B:<heading>" (bullets; "B:" without one), "T:<heading>".
    const char* parts;
};

using namespace Palette;

// The help pages as the help window is meant to list them.
const Expected kTopics[] = {
    {"welcome", "Plovik at a Glance", "gauge.with.dots.needle.33percent", accentGreen, "start, whyExpensive",
     "about|welcome|B:What it does|B:Finding your way|B:What's ready now"},
    {"start", "First Steps", "play.circle.fill", accentBlue, "sources, thresholds, statusLine",
     "welcome|B:The quick start|B:Point Plovik at your chats|B:Set up the nudges|B:The main window"},
    {"dashboard", "Dashboard", "gauge.with.dots.needle.33percent", accentGreen,
     "chatMap, whereItWent, trend, thresholds",
     "B:Reading it|T:The habit tiles|T:The money tiles|B:Money on your plan|B:Below the tiles"},
    {"advice", "Advice", "lightbulb.fill", accentMint, "findings, dashboard", "B:Reading it|B:Indicative only"},
    {"findings", "Findings", "lightbulb.fill", accentAmber, "dashboard, chatDetail, whyExpensive, commentary",
     "B:How to read a finding|B:The six findings|B:How savings are worked out|B:Export a report|"
     "B:Ask Claude about it"},
    {"plans", "Compare Plans", "square.split.2x1.fill", accentMint, "dashboard, settings, advice",
     "B:Opening it|B:How Plovik knows your limits|T:The rows|B:The recommendation|B:Assumptions"},
    {"whatIf", "What-if", "wand.and.stars", accentPurple, "findings, advice, breaks",
     "B:Using it|B:How it works|B:Indicative only"},
    {"chatMap", "Chat Map", "circle.grid.cross.fill", accentRed, "dashboard, chatDetail",
     "B:Reading the map|B:What to look for"},
    {"whereItWent", "Where It Went", "chart.bar.fill", accentBlue, "dashboard, whyExpensive, glossary",
     "T:The parts|B:Plus background Haiku"},
    {"trend", "Trend", "chart.line.uptrend.xyaxis", accentMint, "dashboard, breaks", "B:Using it|B:Markers"},
    {"breaks", "Breaks Before a Reply", "clock.arrow.circlepath", accentAmber, "trend, comebackGuard",
     "B:Reading the table"},
    {"chats", "Chats", "bubble.left.and.bubble.right.fill", accentBlue, "chatDetail, chatMap",
     "B:How chats are named|B:Using the table"},
    {"chatDetail", "Chat Detail", "doc.text.magnifyingglass", accentMint, "chats, whyExpensive, glossary",
     "B:At the top|B:Size over the chat|B:The panels"},
    {"startingWeight", "Starting Weight", "scalemass.fill", accentPurple, "glossary, whyExpensive, findings",
     "B:What it is|B:When it grows|B:What's inside"},
    {"sources", "Sources", "folder.fill", accentMint, "extraFolders, formatHealth, privacy",
     "B:Normal use|B:Scanning|B:Your history is kept"},
    {"extraFolders", "Extra Folders", "folder.badge.plus", textSecondary, "sources",
     "B:When to use one|B:How they count"},
    {"formatHealth", "Format Health", "stethoscope", accentGreen, "sources",
     "T:What the numbers mean|B:Healthy or Check"},
    {"statusLine", "Status Line", "text.line.last.and.arrowtriangle.forward", accentAmber,
     "thresholds, comebackGuard, whyExpensive", "B:What it shows|B:Why the size matters"},
    {"comebackGuard", "Comeback Guard", "hand.raised.fill", accentRed, "thresholds, whyExpensive",
     "B:When it acts|B:What you can do"},
    {"commentary", "Claude Commentary", "sparkles", accentPurple, "findings, advice, settings, privacy",
     "B:How it works|B:Getting the command|B:What Claude sees|B:Tokens"},
    {"thresholds", "Installing and Thresholds", "slider.horizontal.3", accentGreen,
     "statusLine, comebackGuard, overrides", "B:Install, update, uninstall|T:Thresholds|B:When changes apply"},
    {"overrides", "Project Overrides", "square.stack.3d.up.slash", accentPurple, "thresholds, nudgeSafety",
     "B:Find and remove"},
    {"nudgeSafety", "Safety and Backups", "lock.shield.fill", accentBlue, "thresholds, privacy",
     "B:What Plovik changes|B:Backups and undo"},
    {"whyExpensive", "Why Chats Get Expensive", "chart.line.uptrend.xyaxis", accentAmber,
     "glossary, statusLine, comebackGuard", "B:What the audit found|B:The three habits"},
    {"glossary", "Glossary", "character.book.closed.fill", textSecondary, "whyExpensive", "T:Terms"},
    {"settings", "Settings", "gearshape.fill", textSecondary, "statusLine, comebackGuard, privacy",
     "B:Opening it|B:Reading a row|B:Scheduled scans|B:What /plovik adds to your chats|B:Findings and prices|"
     "B:The features|B:Does Plovik add tokens?"},
    {"privacy", "Privacy", "hand.raised.square.fill", accentGreen, "nudgeSafety", "B:"},
};

const std::pair<const char*, int> kGroups[] = {
    {"Getting Started", 2},          {"Your Numbers", 12}, {"Your Logs", 3}, {"Nudges", 6},
    {"Understanding Your Usage", 2}, {"More", 2},
};

QString outline(const HelpPart& part) {
    switch (part.kind) {
        case HelpPart::Kind::about:
            return QStringLiteral("about");
        case HelpPart::Kind::welcomeButton:
            return QStringLiteral("welcome");
        case HelpPart::Kind::bullets:
            return QStringLiteral("B:") + part.heading.value_or(QString());
        case HelpPart::Kind::terms:
            return QStringLiteral("T:") + part.heading.value_or(QStringLiteral("(none)"));
    }
    return {};
}

HelpPart bullets(std::optional<QString> heading, QStringList items) {
    HelpPart part;
    part.heading = std::move(heading);
    part.items = std::move(items);
    return part;
}

}  // namespace

class HelpTopicsTest : public QObject {
    Q_OBJECT

private slots:
    void groupsHoldEveryTopicOnceInSidebarOrder() {
        const std::vector<HelpGroup>& groups = HelpGroup::all();
        QCOMPARE(groups.size(), std::size(kGroups));
        QStringList flat;
        for (size_t g = 0; g < groups.size(); ++g) {
            QCOMPARE(groups[g].title, QString::fromUtf8(kGroups[g].first));
            QCOMPARE(static_cast<int>(groups[g].topics.size()), kGroups[g].second);
            for (const HelpTopic& topic : groups[g].topics) flat << topic.id;
        }
        QStringList expected;
        for (const Expected& topic : kTopics) expected << QString::fromUtf8(topic.id);
        QCOMPARE(flat, expected);
        QStringList all;
        for (const HelpTopic& topic : HelpTopic::all()) all << topic.id;
        QCOMPARE(all, expected);
        QCOMPARE(static_cast<int>(std::set<QString>(all.begin(), all.end()).size()), 27);
    }

    void topicsMatchTheirOutline() {
        for (const Expected& expected : kTopics) {
            const QString id = QString::fromUtf8(expected.id);
            const HelpTopic* topic = HelpTopic::find(id);
            QVERIFY2(topic, expected.id);
            QCOMPARE(topic->title, QString::fromUtf8(expected.title));
            QCOMPARE(topic->icon, QString::fromUtf8(expected.icon));
            QVERIFY2(Symbols::find(topic->icon), expected.icon);
            QCOMPARE(topic->color, expected.colour);
            QVERIFY2(!topic->summary.isEmpty(), expected.id);
            QCOMPARE(topic->related.join(QStringLiteral(", ")), QString::fromUtf8(expected.related));
            for (const QString& related : topic->related) {
                QVERIFY2(HelpTopic::find(related), qPrintable(id + QStringLiteral(" -> ") + related));
                QVERIFY2(related != id, expected.id);
            }
            QStringList parts;
            for (const HelpPart& part : topic->parts) parts << outline(part);
            QCOMPARE(parts.join(QLatin1Char('|')), QString::fromUtf8(expected.parts));
        }
        QVERIFY(!HelpTopic::find(u"Welcome"));
        QVERIFY(!HelpTopic::find(u""));
    }

    // The summaries that would name the Mac name this computer instead.
    void summariesSayThisComputer() {
        QCOMPARE(HelpTopic::find(u"privacy")->summary, QStringLiteral("Everything stays on this computer."));
        const QRegularExpression mac(QStringLiteral("\\b(Mac|macOS|Finder)\\b"));
        for (const HelpTopic& topic : HelpTopic::all()) QVERIFY2(!topic.summary.contains(mac), qPrintable(topic.id));
    }

    void searchTextJoinsTitleSummaryAndPartTexts() {
        QVERIFY(HelpTopic::find(u"privacy")
                    ->searchText()
                    .startsWith(QStringLiteral("privacy everything stays on this computer. ")));
        const QString welcome = HelpTopic::find(u"welcome")->searchText();
        QVERIFY(welcome.startsWith(QStringLiteral("plovik at a glance plovik shows where")));
        // The about block adds nothing, so the button's label follows the summary after one space.
        QVERIFY(welcome.contains(QStringLiteral("while you work. welcome screen quick start what it does")));

        HelpTopic topic;
        topic.id = QStringLiteral("idNotSearched");
        topic.title = QStringLiteral("Title");
        topic.summary = QStringLiteral("Summary.");
        HelpPart terms;
        terms.kind = HelpPart::Kind::terms;
        terms.heading = QStringLiteral("Terms");
        terms.pairs = {{QStringLiteral("Re-save"), QStringLiteral("A **write** of the *whole* chat.")}};
        HelpPart about;
        about.kind = HelpPart::Kind::about;
        topic.parts = {bullets(std::nullopt, {QStringLiteral("One"), QStringLiteral("`Two` \u0130")}), about, terms};
        topic.related = {QStringLiteral("glossary")};
        // The empty heading stands between two spaces; marks stay; the dotted capital I lower-cases the same in
        // every locale.
        const QString expected = QStringLiteral(
            "title summary.  one `two` i\u0307 terms re-save a **write** of the "
            "*whole* chat.");
        QCOMPARE(topic.searchText(), expected);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const QString turkish = topic.searchText();
        QLocale::setDefault(before);
        QCOMPARE(turkish, expected);
    }

    // A broken help file names what is wrong instead of giving a half-read help.
    void parseRejectsMalformedFiles_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        const auto topicWith = [](const char* fields) -> QByteArray {
            return QByteArray(R"({"groups":[{"title":"G","topics":[{"id":"t","title":"T","icon":"folder.fill",)") +
                   fields + "}]}]}";
        };
        QTest::newRow("not json") << QByteArray("{\"groups\": [") << QStringLiteral("is not valid JSON");
        QTest::newRow("no groups") << QByteArray("{}") << QStringLiteral("no list \"groups\"");
        QTest::newRow("colour outside the palette")
            << topicWith(R"("color":"hotPink","summary":"S","parts":[],"related":[])")
            << QStringLiteral("topic \"t\" has no palette colour");
        QTest::newRow("unknown part kind")
            << topicWith(R"("color":"accentMint","summary":"S","parts":[{"kind":"table"}],"related":[])")
            << QStringLiteral("part 1, has an unknown kind");
        QTest::newRow("terms without heading")
            << topicWith(R"("color":"accentMint","summary":"S","parts":[{"kind":"terms","pairs":[]}],"related":[])")
            << QStringLiteral("no text \"heading\"");
        QTest::newRow("pair of three")
            << topicWith(
                   R"("color":"accentMint","summary":"S","parts":[{"kind":"terms","heading":"H","pairs":[["a","b","c"]]}],"related":[])")
            << QStringLiteral("not a term and a meaning");
        QTest::newRow("related id not a text")
            << topicWith(R"("color":"accentMint","summary":"S","parts":[],"related":[3])")
            << QStringLiteral("not a text");
    }
    void parseRejectsMalformedFiles() {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            HelpTopics::parse(std::string_view(json.constData(), static_cast<size_t>(json.size())));
            QFAIL("parsed");
        } catch (const Error& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
    }
};

PLOVIK_APP_TEST(HelpTopicsTest);

}  // namespace plovik

#include "HelpTopicsTest.moc"
