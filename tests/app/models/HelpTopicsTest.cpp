/*
 * Checks the help topics that HelpTopic and HelpGroup load against the hand-written kTopics and
 * kGroups tables. It covers the sidebar grouping and order, each topic's title, icon, colour,
 * related links and part outline, exact and partial wording of chosen texts, how search text is
 * built and matched, and the parser's error messages for malformed JSON. outline flattens each
 * part to a short code, so a whole topic's structure compares as one string, and textAt finds a
 * single bullet item or term meaning by topic id and heading. Several expected fragments are built
 * from the program's own defaults for nudges, findings, prices and plan fees, so a changed default
 * fails here until the help text follows it.
 */
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/models/HelpTopic.h"
#include "app/platform/PreferenceKeys.h"
#include "core/analysis/Plan.h"
#include "core/analysis/PriceTable.h"
#include "core/common/Errors.h"
#include "core/findings/Finding.h"
#include "core/nudges/NudgeConfig.h"
#include "tests/app/support/AppTest.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace plovik {
namespace {

// One row of the expected help; related and parts are compared as joined strings, so the order
// inside them matters as much as their content.
struct Expected {
    const char* id;
    const char* title;
    const char* icon;
    QColor colour;
    const char* related;  // ids joined by ", "
    // The parts in page order: "about", "welcome", "B:<heading>#<items>" (bullets; "B:#<items>" without a heading),
    // "T:<heading>#<pairs>".
    const char* parts;
};

using namespace Palette;

// The help pages as the help window is meant to list them.
const Expected kTopics[] = {
    {"welcome", "Plovik at a Glance", "gauge.with.dots.needle.33percent", accentGreen, "start, whyExpensive",
     "about|welcome|B:What it does#4|B:Finding your way#3|B:What's ready now#18"},
    {"start", "First Steps", "play.circle.fill", accentBlue, "sources, thresholds, statusLine",
     "welcome|B:The quick start#6|B:Point Plovik at your chats#3|B:Set up the nudges#5|B:The main window#4"},
    {"dashboard", "Dashboard", "gauge.with.dots.needle.33percent", accentGreen,
     "chatMap, whereItWent, trend, thresholds",
     "B:Reading it#6|T:The habit tiles#3|T:The money tiles#4|B:Money on your plan#6|B:Below the tiles#4"},
    {"advice", "Advice", "lightbulb.fill", accentMint, "findings, dashboard", "B:Reading it#4|B:Indicative only#3"},
    {"findings", "Findings", "lightbulb.fill", accentAmber, "dashboard, chatDetail, whyExpensive, commentary",
     "B:How to read a finding#7|B:The six findings#6|B:How savings are worked out#3|B:Export a report#3|"
     "B:Ask Claude about it#1"},
    {"plans", "Compare Plans", "square.split.2x1.fill", accentMint, "dashboard, settings, advice",
     "B:Opening it#3|B:How Plovik knows your limits#4|T:The rows#6|B:The recommendation#2|B:Assumptions#4"},
    {"whatIf", "What-if", "wand.and.stars", accentPurple, "findings, advice, breaks",
     "B:Using it#6|B:How it works#5|B:Indicative only#1"},
    {"chatMap", "Chat Map", "circle.grid.cross.fill", accentRed, "dashboard, chatDetail",
     "B:Reading the map#5|B:What to look for#2"},
    {"whereItWent", "Where It Went", "chart.bar.fill", accentBlue, "dashboard, whyExpensive, glossary",
     "T:The parts#7|B:Plus background Haiku#3"},
    {"trend", "Trend", "chart.line.uptrend.xyaxis", accentMint, "dashboard, breaks", "B:Using it#3|B:Markers#3"},
    {"breaks", "Breaks Before a Reply", "clock.arrow.circlepath", accentAmber, "trend, comebackGuard",
     "B:Reading the table#3"},
    {"chats", "Chats", "bubble.left.and.bubble.right.fill", accentBlue, "chatDetail, chatMap",
     "B:How chats are named#4|B:Using the table#6"},
    {"chatDetail", "Chat Detail", "doc.text.magnifyingglass", accentMint, "chats, whyExpensive, glossary",
     "B:At the top#1|B:Size over the chat#4|B:The panels#5"},
    {"startingWeight", "Starting Weight", "scalemass.fill", accentPurple, "glossary, whyExpensive, findings",
     "B:What it is#3|B:When it grows#2|B:What's inside#5"},
    {"sources", "Sources", "folder.fill", accentMint, "extraFolders, formatHealth, privacy",
     "B:Normal use#6|B:Scanning#4|B:Your history is kept#3"},
    {"extraFolders", "Extra Folders", "folder.badge.plus", textSecondary, "sources",
     "B:When to use one#3|B:How they count#4"},
    {"formatHealth", "Format Health", "stethoscope", accentGreen, "sources",
     "T:What the numbers mean#5|B:Healthy or Check#2"},
    {"statusLine", "Status Line", "text.line.last.and.arrowtriangle.forward", accentAmber,
     "thresholds, comebackGuard, whyExpensive", "B:What it shows#3|B:Why the size matters#2"},
    {"comebackGuard", "Comeback Guard", "hand.raised.fill", accentRed, "thresholds, whyExpensive",
     "B:When it acts#3|B:What you can do#3"},
    {"commentary", "Claude Commentary", "sparkles", accentPurple, "findings, advice, settings, privacy",
     "B:How it works#4|B:Getting the command#2|B:What Claude sees#3|B:Tokens#2"},
    {"thresholds", "Installing and Thresholds", "slider.horizontal.3", accentGreen,
     "statusLine, comebackGuard, overrides", "B:Install, update, uninstall#5|T:Thresholds#6|B:When changes apply#2"},
    {"overrides", "Project Overrides", "square.stack.3d.up.slash", accentPurple, "thresholds, nudgeSafety",
     "B:Find and remove#3"},
    {"nudgeSafety", "Safety and Backups", "lock.shield.fill", accentBlue, "thresholds, privacy",
     "B:What Plovik changes#3|B:Backups and undo#3"},
    {"whyExpensive", "Why Chats Get Expensive", "chart.line.uptrend.xyaxis", accentAmber,
     "glossary, statusLine, comebackGuard", "B:What the audit found#4|B:The three habits#3"},
    {"glossary", "Glossary", "character.book.closed.fill", textSecondary, "whyExpensive", "T:Terms#16"},
    {"settings", "Settings", "gearshape.fill", textSecondary, "statusLine, comebackGuard, privacy",
     "B:Opening it#3|B:Reading a row#4|B:Scheduled scans#2|B:What /plovik adds to your chats#2|B:Findings and prices#3|"
     "B:The features#5|B:Does Plovik add tokens?#3"},
    {"privacy", "Privacy", "hand.raised.square.fill", accentGreen, "nudgeSafety", "B:#5"},
};

// Group titles with the number of topics each holds, in sidebar order; the groups take kTopics
// rows in sequence, and the counts 2+12+3+6+2+2 sum to the 27 rows.
const std::pair<const char*, int> kGroups[] = {
    {"Getting Started", 2},          {"Your Numbers", 12}, {"Your Logs", 3}, {"Nudges", 6},
    {"Understanding Your Usage", 2}, {"More", 2},
};

// Produces the codes used in Expected::parts, e.g. privacy's unheaded bullets part with five items
// gives "B:#5", while a terms part without a heading gives "T:(none)#n", which no row expects, so
// such a part fails the outline comparison.
QString outline(const HelpPart& part) {
    switch (part.kind) {
        case HelpPart::Kind::about:
            return QStringLiteral("about");
        case HelpPart::Kind::welcomeButton:
            return QStringLiteral("welcome");
        case HelpPart::Kind::bullets:
            return QStringLiteral("B:") + part.heading.value_or(QString()) + QLatin1Char('#') +
                   QString::number(part.items.size());
        case HelpPart::Kind::terms:
            return QStringLiteral("T:") + part.heading.value_or(QStringLiteral("(none)")) + QLatin1Char('#') +
                   QString::number(part.pairs.size());
    }
    // Only reached for a kind outside the four cases; the empty code then makes the outline
    // comparison fail.
    return {};
}

// Every text of a topic that the reader sees.
QStringList shownTexts(const HelpTopic& topic) {
    QStringList texts{topic.title, topic.summary};
    // Part texts come from searchTexts, the same texts the search uses; the id and the related
    // links are left out because the reader does not see them.
    for (const HelpPart& part : topic.parts) texts += part.searchTexts();
    return texts;
}

// One text of the help: an item of a bullets part, or the meaning of a term of a terms part.
struct Where {
    // When term is set, the location names a meaning in a terms part; otherwise index names a
    // bullet item, counted from 0.
    const char* id;
    const char* heading;  // empty for the bullets part without one
    int index;            // the item's place in a bullets part
    const char* term = nullptr;

    // Labels a case in failure messages, e.g. "glossary / Terms / Red line", or "privacy /  / 2"
    // for the unheaded part.
    QString name() const {
        return QStringLiteral("%1 / %2 / %3")
            .arg(QString::fromUtf8(id), QString::fromUtf8(heading),
                 term ? QString::fromUtf8(term) : QString::number(index));
    }
};

// The text at `where`, or an empty text when there is none.
QString textAt(const Where& where) {
    const HelpTopic* topic = HelpTopic::find(QString::fromUtf8(where.id));
    if (!topic) return {};
    for (const HelpPart& part : topic->parts) {
        // A part without a heading compares as empty text, so a heading of "" selects privacy's
        // unheaded bullets part.
        if (part.heading.value_or(QString()) != QString::fromUtf8(where.heading)) continue;
        // A part with the right heading but the wrong kind is skipped and the search goes on, so
        // the first part that has both the heading and the kind and holds the term or index gives
        // the text.
        if (where.term && part.kind == HelpPart::Kind::terms) {
            for (const auto& [term, meaning] : part.pairs)
                if (term == QString::fromUtf8(where.term)) return meaning;
        } else if (!where.term && part.kind == HelpPart::Kind::bullets && where.index < part.items.size()) {
            return part.items[where.index];
        }
    }
    // Callers either compare this with the expected text or look for a fragment in it, and an
    // empty text contains no non-empty fragment, so a missing location always fails.
    return {};
}

// Converts the plan titles returned as views, using their explicit length.
QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Builds a part with only a heading and items; its kind stays at HelpPart's default.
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
    // The topics, flattened group by group, and HelpTopic::all() must both match kTopics' order
    // exactly, so groups and the full list cannot drift apart.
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
        // Counting distinct ids catches a duplicate, which would make the set smaller than 27.
        QCOMPARE(static_cast<int>(std::set<QString>(all.begin(), all.end()).size()), 27);
    }

    void topicsMatchTheirOutline() {
        for (const Expected& expected : kTopics) {
            const QString id = QString::fromUtf8(expected.id);
            const HelpTopic* topic = HelpTopic::find(id);
            QVERIFY2(topic, expected.id);
            QCOMPARE(topic->title, QString::fromUtf8(expected.title));
            QCOMPARE(topic->icon, QString::fromUtf8(expected.icon));
            // Each help icon must be a known symbol, or the help window would have nothing to draw
            // for the topic.
            QVERIFY2(Symbols::find(topic->icon), expected.icon);
            QCOMPARE(topic->color, expected.colour);
            QVERIFY2(!topic->summary.isEmpty(), expected.id);
            QCOMPARE(topic->related.join(QStringLiteral(", ")), QString::fromUtf8(expected.related));
            for (const QString& related : topic->related) {
                QVERIFY2(HelpTopic::find(related), qPrintable(id + QStringLiteral(" -> ") + related));
                // Related links must name existing topics, and a topic must not link to itself.
                QVERIFY2(related != id, expected.id);
            }
            QStringList parts;
            for (const HelpPart& part : topic->parts) parts << outline(part);
            // The outline of every part is joined with "|" and compared in one go, so an added,
            // removed, reordered or resized part fails here.
            QCOMPARE(parts.join(QLatin1Char('|')), QString::fromUtf8(expected.parts));
            for (const HelpPart& part : topic->parts) {
                // Blank bullet items, terms or meanings are rejected even when the outline counts
                // match.
                for (const QString& item : part.items) QVERIFY2(!item.trimmed().isEmpty(), expected.id);
                for (const auto& [term, meaning] : part.pairs)
                    QVERIFY2(!term.trimmed().isEmpty() && !meaning.trimmed().isEmpty(), expected.id);
            }
        }
        // An id differing only in case finds nothing, and neither does the empty id.
        QVERIFY(!HelpTopic::find(u"Welcome"));
        QVERIFY(!HelpTopic::find(u""));
    }

    // The texts that would name the Mac name this computer, its keys and its menus instead; an ellipsis is one
    // character, as the buttons write it.
    void textsSayThisComputer() {
        QCOMPARE(HelpTopic::find(u"privacy")->summary, QStringLiteral("Everything stays on this computer."));
        // The word boundaries keep words such as "machine" from matching "Mac"; the pattern also
        // catches the command-key sign, a "Help ›" menu path and three typed dots in place of the
        // single ellipsis character.
        const QRegularExpression mac(QStringLiteral("\\b(Mac|macOS|Finder)\\b|\u2318|Help \u203A|\\.\\.\\."));
        for (const HelpTopic& topic : HelpTopic::all())
            for (const QString& text : shownTexts(topic))
                QVERIFY2(!text.contains(mac), qPrintable(topic.id + QStringLiteral(": ") + text));
    }

    // Texts the help quotes word for word, with their marks: those that name this computer's keys, menus and
    // notifications, the privacy page, and a few more.
    void itemsReadExactly() {
        // Each case pairs a location with its complete expected text; e.g. index 11 of "What's
        // ready now" is the twelfth of that part's 18 items.
        const std::pair<Where, const char*> cases[] = {
            {{"welcome", "What it does", 0},
             "**Measures** your Claude Code usage from the chat logs on this computer: tokens, API-equivalent $, chat "
             "sizes, breaks and comebacks."},
            {{"welcome", "What's ready now", 11},
             "**Scheduled scans**: weekly on Friday at 07:00 by default (Settings \u203A Scan on a schedule), with a "
             "notification of the week's numbers."},
            {{"start", "The quick start", 0},
             "**Welcome Screen** at the top of this window's sidebar (or **Welcome to Plovik** in the menu of the "
             "Plovik name at the top left) opens the quick start again. It shows four steps and ticks each one off as "
             "you do it:"},
            {{"start", "The main window", 1},
             "**Double-click the top bar** to fill the screen, and again to go back. Drag it to move the window."},
            {{"start", "The main window", 3},
             "**?** at the top right opens this Help at the page for the screen you're on (also **Plovik Help** in the "
             "menu of the Plovik name at the top left, F1). Panels have their own small **?** for their page."},
            {{"findings", "The six findings", 4},
             "**F5 Mostly tool output**: over half of a chat is command output, file reads and automatic add-ons. It "
             "comes with a **rule for CLAUDE.md** (click **Copy rule** and paste it into the project's CLAUDE.md, or "
             "~/.claude/CLAUDE.md for every project), so Claude keeps output short without being asked each time. "
             "**Noisiest commands** lists the programs behind it (only their names, never their output), how often "
             "they ran, how many runs were already trimmed (for example with `| tail`), and a quieter way to run each. "
             "The saving assumes tool output half as long. Plovik never edits CLAUDE.md itself."},
            {{"chats", "How chats are named", 3},
             "Names stay on this computer. They never go into the summary for Claude unless you switch chat titles "
             "on."},
            {{"sources", "Normal use", 2},
             "Plovik **only reads** the folder: it never changes, moves or deletes anything there."},
            {{"statusLine", "What it shows", 0},
             "The model, then the chat size with a flag: **green** below amber, **amber** (*finish this task, then "
             "hand off*), **red** (*write a hand-off, then /clear*)."},
            {{"thresholds", "Install, update, uninstall", 0},
             "**Install\u2026** copies three small scripts into **.claude/plovik** and adds them to your Claude Code "
             "settings, for every project."},
            {{"settings", "Opening it", 0}, "Click the **gear** at the top right, or press **Ctrl+,**."},
            {{"settings", "Reading a row", 1},
             "**No tokens** (green) means it runs on this computer and adds nothing to your chats. **Saves tokens** "
             "means it can stop a costly message. **Tokens only when you run it** (amber) is for the /plovik command, "
             "and **Tokens only when you paste it** for the copied summary."},
            {{"settings", "Scheduled scans", 1},
             "**Notify after a scheduled scan** posts a desktop notification with the last 7 days' cost, red-line "
             "share and big comebacks."},
            {{"settings", "Does Plovik add tokens?", 0},
             "Not on its own. The status line's text is shown to you only, the guard either warns you or stops a "
             "message before it is sent, and the app works entirely on this computer."},
            {{"privacy", "", 0}, "Plovik has **no network access**. Your logs and numbers never leave this computer."},
            {{"privacy", "", 1},
             "It only reads the folders you choose, and only writes its own nudge files, the /plovik command, the "
             "summary file and its settings entries in your Claude Code folder."},
            {{"privacy", "", 2},
             "The summary for Claude holds numbers, findings and project names only. Chat titles (your first message) "
             "go in only if you switch that on in Settings. Claude reads it only when you run /plovik or paste it."},
            {{"privacy", "", 3},
             "Its own database (numbers, times and sizes, not your chat text) lives in Plovik's private folder on "
             "this computer. Removing a source deletes what was read from it."},
            {{"privacy", "", 4},
             "Folder access is granted by you through the standard folder picker, and can be removed by deleting "
             "Plovik."},
            {{"glossary", "Terms", 0, "Saved copy expiry"},
             "Claude Code keeps the saved chat for 1 hour (sometimes 5 minutes). After that, the next reply re-saves "
             "it all."},
        };
        // The comparison is exact, so any change to wording, emphasis marks or the one-character
        // ellipsis breaks the case.
        for (const auto& [where, expected] : cases) QCOMPARE(textAt(where), QString::fromUtf8(expected));
    }

    // The items written in the help's own words still carry the labels, messages and facts the screens show.
    void ownWordsKeepTheirLabels() {
        // Each location lists fragments that must all appear somewhere in its text; their order is
        // not checked.
        const std::pair<Where, std::vector<const char*>> cases[] = {
            {{"welcome", "What's ready now", 0}, {"**While Plovik reads**", "**Choose it again\u2026**"}},
            {{"welcome", "What's ready now", 2},
             {"**Welcome and quick start**", "**Welcome to Plovik** in the menu of the Plovik name at the top left",
              "four steps", "**Show at launch**"}},
            {{"welcome", "What's ready now", 8}, {"**Settings**", "Ctrl+,"}},
            {{"start", "Point Plovik at your chats", 1}, {"**Choose projects folder\u2026**", "**.claude**"}},
            {{"start", "Set up the nudges", 1}, {"**Choose .claude folder\u2026**"}},
            {{"start", "Set up the nudges", 2}, {"**Install\u2026**", "then **Install**"}},
            {{"start", "Set up the nudges", 3}, {"**Project overrides**"}},
            {{"dashboard", "The money tiles", 0, "Plan limit reached"},
             {"\"You've hit your weekly limit\"", "weekly and 5-hour", "Retries before the same reset count once"}},
            {{"plans", "How Plovik knows your limits", 0},
             {"**the times a limit stopped you**", "\"You've hit your weekly limit \u00B7 resets \u2026\""}},
            {{"plans", "Assumptions", 1}, {"this computer", "another computer"}},
            {{"chats", "How chats are named", 1}, {"\"next?\"", "**files the chat changed**", "most-changed first"}},
            {{"chatDetail", "The panels", 2}, {"**Images**", "\"carried\""}},
            {{"sources", "Normal use", 3},
             {"**\"Plovik can't open your logs folder\"**", "**Choose it again\u2026**", "can no longer read"}},
            {{"extraFolders", "When to use one", 1}, {"another computer"}},
            {{"extraFolders", "When to use one", 2}, {"**Add extra folder\u2026**"}},
            {{"glossary", "Terms", 0, "Typed message"}, {"\"$ per typed message\""}},
        };
        // A failure names both the location and the first label it lacks.
        for (const auto& [where, labels] : cases) {
            const QString text = textAt(where);
            for (const char* label : labels)
                QVERIFY2(text.contains(QString::fromUtf8(label)),
                         qPrintable(where.name() + QStringLiteral(" lacks ") + QString::fromUtf8(label)));
        }
    }

    // The help window finds a page by its texts, emphasis marks and one-character ellipses included.
    void searchesFindTheirPages() {
        // Each query maps to the comma-joined ids, in HelpTopic::all() order, of the topics whose
        // search text contains it. Queries are written in lower case because search text is
        // lower-cased and the match below is case-sensitive, so "**F5" would find nothing.
        const std::pair<const char*, const char*> cases[] = {
            {"**f5", "findings"},
            {"extra", "extraFolders, glossary, settings"},
            {"choose it again\u2026", "welcome, sources"},
            {"ctrl+,", "welcome, settings"},
        };
        for (const auto& [query, ids] : cases) {
            QStringList found;
            for (const HelpTopic& topic : HelpTopic::all())
                if (topic.searchText().contains(QString::fromUtf8(query))) found << topic.id;
            QCOMPARE(found.join(QStringLiteral(", ")), QString::fromUtf8(ids));
        }
    }

    // The numbers the help states are the ones the program uses, so changing a default shows here.
    void textsStateTheProgramsNumbers() {
        // Default-constructed settings hold the program's defaults, which the help text must
        // quote.
        const NudgeConfig nudges;
        const FindingSettings findings;
        const PriceTable prices = PriceTable::standard();
        const auto number = [](double value) { return QString::number(value); };
        // A plan with no monthly fee yields "-1", which the help never states, so a missing fee
        // fails the match instead of silently passing.
        const auto fee = [&](Plan plan) { return number(monthlyFee(plan).value_or(-1)); };
        // The default plan comes from the stored preference's default text, falling back to the
        // API plan when that text does not parse.
        const Plan byDefault = planFromRaw(PreferenceKeys::moneyPlan.defaultText()).value_or(Plan::api);
        // Fragments use QString::number, which drops trailing zeros. For example, a
        // handoffOutputTokens of 2000 would give "(2K of output", and a webSearchUSD of 0.01 would
        // give "$10 per 1,000".
        const std::pair<Where, QString> cases[] = {
            {{"dashboard", "The habit tiles", 0, "Red-line replies"}, QStringLiteral("default %1K").arg(nudges.redK)},
            {{"thresholds", "Thresholds", 0, "Red line"}, QStringLiteral("Default %1K.").arg(nudges.redK)},
            {{"glossary", "Terms", 0, "Red line"}, QStringLiteral("(default %1K)").arg(nudges.redK)},
            {{"thresholds", "Thresholds", 0, "Amber"}, QStringLiteral("Default %1K.").arg(nudges.amberK)},
            {{"thresholds", "Thresholds", 0, "Comeback"}, QStringLiteral("Default %1K.").arg(nudges.comebackK)},
            {{"comebackGuard", "What you can do", 1}, QStringLiteral("within %1 minutes").arg(nudges.guardWindowMin)},
            {{"findings", "The six findings", 1},
             QStringLiteral("for %1 or more replies").arg(findings.repliesAfterRedLine)},
            {{"findings", "The six findings", 2}, QStringLiteral("past %1 replies").arg(findings.runawayReplies)},
            {{"whatIf", "How it works", 2},
             QStringLiteral("(%1K of output").arg(number(static_cast<double>(findings.handoffOutputTokens) / 1000))},
            {{"whereItWent", "The parts", 0, "Web searches"},
             QStringLiteral("$%1 per 1,000").arg(number(prices.webSearchUSD * 1000))},
            {{"dashboard", "Money on your plan", 0},
             QStringLiteral("Pro $%1, Max 5\u00D7 $%2, Max 20\u00D7 $%3")
                 .arg(fee(Plan::pro), fee(Plan::max5), fee(Plan::max20))},
            {{"dashboard", "Money on your plan", 0}, utf8(title(byDefault)) + QStringLiteral(" is the default")},
            {{"settings", "The features", 1},
             QStringLiteral("%1 ($%2, the default), %3, %4")
                 .arg(utf8(title(byDefault)), fee(byDefault), utf8(titleWithFee(Plan::max5)),
                      utf8(titleWithFee(Plan::max20)))},
        };
        // Only containment is checked, so the surrounding wording may change freely while the
        // numbers stay tied to the code.
        for (const auto& [where, fragment] : cases)
            QVERIFY2(textAt(where).contains(fragment), qPrintable(where.name() + QStringLiteral(" lacks ") + fragment));
    }

    void searchTextJoinsTitleSummaryAndPartTexts() {
        // Search text is the lower-cased title, summary and part texts joined by single spaces;
        // privacy's title and summary start it.
        QVERIFY(HelpTopic::find(u"privacy")
                    ->searchText()
                    .startsWith(QStringLiteral("privacy everything stays on this computer. ")));
        const QString welcome = HelpTopic::find(u"welcome")->searchText();
        QVERIFY(welcome.startsWith(QStringLiteral("plovik at a glance plovik shows where")));
        // The about block adds nothing, so the button's label follows the summary after one space.
        QVERIFY(welcome.contains(QStringLiteral("while you work. welcome screen quick start what it does")));

        // A hand-built topic checks the joining rules independently of the loaded help file; its
        // id and related link must not appear in the result.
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
        // The unheaded bullets part comes first, then an about part, which adds nothing, then a
        // terms part, whose heading, term and meaning all follow in order.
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
        // The default locale is restored before the comparison, so a failure cannot leave the
        // Turkish locale set for later tests.
        QLocale::setDefault(before);
        QCOMPARE(turkish, expected);
    }

    // A broken help file names what is wrong instead of giving a half-read help.
    void parseRejectsMalformedFiles_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Wraps the given fields into a document with one group holding one topic whose id, title
        // and icon are already set, so each row varies only what it tests.
        const auto topicWith = [](const char* fields) -> QByteArray {
            return QByteArray(R"({"groups":[{"title":"G","topics":[{"id":"t","title":"T","icon":"folder.fill",)") +
                   fields + "}]}]}";
        };
        // Truncated JSON must fail at the JSON stage, before any group is read.
        QTest::newRow("not json") << QByteArray("{\"groups\": [") << QStringLiteral("is not valid JSON");
        QTest::newRow("no groups") << QByteArray("{}") << QStringLiteral("no list \"groups\"");
        QTest::newRow("colour outside the palette")
            << topicWith(R"("color":"hotPink","summary":"S","parts":[],"related":[])")
            << QStringLiteral("topic \"t\" has no palette colour");
        // The message must name the part's position, counted from 1.
        QTest::newRow("unknown part kind")
            << topicWith(R"("color":"accentMint","summary":"S","parts":[{"kind":"table"}],"related":[])")
            << QStringLiteral("part 1, has an unknown kind");
        QTest::newRow("terms without heading")
            << topicWith(R"("color":"accentMint","summary":"S","parts":[{"kind":"terms","pairs":[]}],"related":[])")
            << QStringLiteral("no text \"heading\"");
        // A pair must hold exactly two texts; three is rejected rather than trimmed.
        QTest::newRow("pair of three")
            << topicWith(
                   R"("color":"accentMint","summary":"S","parts":[{"kind":"terms","heading":"H","pairs":[["a","b","c"]]}],"related":[])")
            << QStringLiteral("not a term and a meaning");
        QTest::newRow("related id not a text")
            << topicWith(R"("color":"accentMint","summary":"S","parts":[],"related":[3])")
            << QStringLiteral("not a text");
    }
    // Parsing must throw an Error whose message contains the row's fragment; if parsing returns
    // normally, QFAIL ends the row. An exception of any other type is not caught here.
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
