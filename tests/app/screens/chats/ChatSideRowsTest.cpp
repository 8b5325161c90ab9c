/*
 * Checks the row builders of the chat side panel. Each test feeds ChatSideRows a small ChatDetail,
 * a resave map, image groups or chat summaries, then compares the formatted labels, counts, dollar
 * texts, colours and opacities that come back. The Money passed in decides how dollars read, so
 * one input is run under an API plan, a Pro plan with a rate and a Pro plan without one. The
 * builders are called directly, and no widget or state is shared between tests.
 */
#include "app/look/Palette.h"
#include "app/screens/chats/ChatSideRows.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace plovik {

namespace {

// Builds a detail that holds only the given composition shares and tool-output shares, in the
// order given, so each test controls exactly which entries the builders see; tools default to
// none.
ChatDetail withComposition(std::vector<std::pair<std::string, double>> entries,
                           std::vector<std::pair<std::string, double>> tools = {}) {
    ChatDetail detail;
    for (auto& [key, share] : entries) detail.composition.push_back({key, share});
    for (auto& [tool, share] : tools) detail.toolOutput.push_back({tool, share});
    return detail;
}

}  // namespace

class ChatSideRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Only the first cause has an amount, yet five rows come back in a fixed label order. The
    // dollar text follows the Money: the API plan shows the stored 0.04 as "$0.04", Pro at rate
    // 0.5 shows 0.04 × 0.5 = 0.02 with three decimals as "$0.020", and Pro without a rate shows a
    // dash, even on empty rows.
    void resavesShowEveryCauseInOrderAndDimTheEmptyOnes() {
        const std::map<ResaveCause, PeriodSummary::Amount> resaves = {{ResaveCause::first, {3, 45'000, 0.04}}};
        struct Row {
            const char* name;
            Money money;
            QString dollars;
            QString zero;
        };
        const std::vector<Row> rows = {
            {"api", Money{Plan::api, std::nullopt}, QStringLiteral("$0.04"), QStringLiteral("$0.00")},
            {"Pro with a rate", Money{Plan::pro, 0.5}, QStringLiteral("$0.020"), QStringLiteral("$0.00")},
            {"Pro without a rate", Money{Plan::pro, std::nullopt}, QStringLiteral("—"), QStringLiteral("—")},
        };
        for (const Row& row : rows) {
            const std::vector<ChatSideRows::ResaveRow> shown = ChatSideRows::resaveRows(resaves, row.money);
            QCOMPARE(shown.size(), size_t(5));
            const std::vector<QString> labels = {QStringLiteral("Chat start"), QStringLiteral("After compaction"),
                                                 QStringLiteral("Model switch"), QStringLiteral("Comeback (expired)"),
                                                 QStringLiteral("Other")};
            for (size_t i = 0; i < shown.size(); ++i) QCOMPARE(shown[i].label, labels[i]);
            QCOMPARE(shown[0].count, QStringLiteral("3×"));
            QCOMPARE(shown[0].tokens, QStringLiteral("45K"));
            QVERIFY2(shown[0].dollars == row.dollars, row.name);
            QCOMPARE(shown[0].opacity, 1.0);
            // Row 3, the expired comeback, has no amount: it reads zero, is dimmed to 0.45 opacity
            // and still keeps its red colour.
            QCOMPARE(shown[3].count, QStringLiteral("0×"));
            QCOMPARE(shown[3].tokens, QStringLiteral("0"));
            QVERIFY2(shown[3].dollars == row.zero, row.name);
            QCOMPARE(shown[3].opacity, 0.45);
            QCOMPARE(shown[3].colour, Palette::accentRed);
        }
    }

    void compositionShowsSevenLabelledEntriesAndFiveTools() {
        ChatDetail detail = withComposition({{"tool_output", 0.4},
                                             {"user_text", 0.2},
                                             {"ai_tool_calls", 0.1},
                                             {"ai_text", 0.1},
                                             {"mystery_counter", 0.05},
                                             {"tool_extra", 0.05},
                                             {"images_est_chars", 0.04},
                                             {"ai_thinking", 0.03},
                                             {"auto_attachments", 0.02},
                                             {"other_user_text", 0.01}},
                                            {{"Bash", 0.3},
                                             {"Read", 0.2},
                                             {"Grep", 0.1},
                                             {"Edit", 0.05},
                                             {"mcp__x", 0.03},
                                             {"Write", 0.02},
                                             {"Glob", 0.01},
                                             {"Task", 0.005}});
        // Ten entries, given largest first, come back as seven rows in the same order. Known keys
        // get readable labels, while mystery_counter and tool_extra keep their raw text. The
        // colours group the entries: tool output, AI tool calls and tool_extra are blue, the
        // user's text is green and the rest use the secondary colour.
        const std::vector<ChatSideRows::ShareRow> rows = ChatSideRows::compositionRows(detail);
        QCOMPARE(rows.size(), size_t(7));
        const std::vector<std::pair<QString, QColor>> expected = {
            {QStringLiteral("Tool output"), Palette::accentBlue},
            {QStringLiteral("Your text"), Palette::accentGreen},
            {QStringLiteral("AI tool calls"), Palette::accentBlue},
            {QStringLiteral("AI text"), Palette::textSecondary},
            {QStringLiteral("mystery_counter"), Palette::textSecondary},
            {QStringLiteral("tool_extra"), Palette::accentBlue},
            {QStringLiteral("Images"), Palette::textSecondary},
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].label, expected[i].first);
            QCOMPARE(rows[i].colour, expected[i].second);
        }
        // A share of 0.4 is printed as a percent with one decimal.
        QCOMPARE(rows[0].shareText, QStringLiteral("40.0%"));

        // Eight tools are cut to five, again in input order, so the fifth, mcp__x, comes last and
        // keeps its raw name. Tool rows use blue faded to 0.6. A detail without tool output gives
        // no tool rows at all.
        const std::vector<ChatSideRows::ShareRow> tools = ChatSideRows::toolRows(detail);
        QCOMPARE(tools.size(), size_t(5));
        QCOMPARE(tools[4].label, QStringLiteral("mcp__x"));
        QCOMPARE(tools[0].colour, Palette::faded(Palette::accentBlue, 0.6));
        QVERIFY(ChatSideRows::toolRows(withComposition({{"user_text", 1}})).empty());
    }

    void shareTextsAndBars() {
        struct Row {
            double share;
            QString text;
            double bar;  // over an area of 200
        };
        // Shares under 0.001 read "<0.1%". The bar is share × area, held between 2 and the area:
        // 0.4567 × 200 = 91.34, a share of 0 still draws 2, and 2.5 stops at 200.
        const std::vector<Row> rows = {
            {0, QStringLiteral("<0.1%"), 2},
            {0.0004, QStringLiteral("<0.1%"), 2},
            {0.001, QStringLiteral("0.1%"), 2},
            {0.4567, QStringLiteral("45.7%"), 91.34},
            {0.5, QStringLiteral("50.0%"), 100},
            {1, QStringLiteral("100.0%"), 200},
            // A chat of tool output alone: a share above the whole, drawn no wider than the area.
            {2.5, QStringLiteral("250.0%"), 200},
        };
        for (const Row& row : rows) {
            QCOMPARE(ChatSideRows::shareText(row.share), row.text);
            QCOMPARE(ChatSideRows::barWidth(row.share, 200), row.bar);
        }
        // With an area of 0, the minimum width of 2 still wins.
        QCOMPARE(ChatSideRows::barWidth(0.5, 0), 2.0);
    }

    void imageRowsMarkUnreadableSizes() {
        // The fields are positional and match the checks below. The first group has 3 images and
        // 4'800 tokens shown as "4.8K". One of its images has an unknown size, and 96'000 tokens
        // are carried, shown as "96K".
        const std::vector<ChatDetail::ImageGroup> images = {
            {ImageRef::Source::typed, 3, 4'800, 1, 96'000},
            {ImageRef::Source::tool, 2, 3'000, 0, 0},
            {ImageRef::Source::other, 4, 0, 4, 0},
        };
        const std::vector<ChatSideRows::ImageRow> rows = ChatSideRows::imageRows(images);
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[0].from, QStringLiteral("Pasted by you"));
        QCOMPARE(rows[0].images, QStringLiteral("3"));
        QCOMPARE(rows[0].tokens, QStringLiteral("4.8K"));
        // The unknown-size note is singular for one image and plural for four. It is absent when
        // every image has a size.
        QCOMPARE(rows[0].unknownReason, std::optional(QStringLiteral("1 image had no readable size.")));
        QCOMPARE(rows[0].carried, QStringLiteral("96K"));
        QCOMPARE(rows[1].from, QStringLiteral("From tools"));
        QCOMPARE(rows[1].unknownReason, std::nullopt);
        QCOMPARE(rows[2].from, QStringLiteral("Other"));
        QCOMPARE(rows[2].unknownReason, std::optional(QStringLiteral("4 images had no readable size.")));
    }

    void helperRowsShowATitleOnlyWhenItIsNotTheId() {
        // The bare chat has no first prompt, so no title is expected. Its 0.04 under Pro at rate
        // 0.5 reads "$0.020", and its 12'000 peak reads "peak 12K".
        ChatSummary bare;
        bare.id = "-p/agent-1.jsonl";
        bare.chatID = "agent-1";
        bare.replies = 14;
        bare.maxContext = 12'000;
        bare.usd = 0.04;
        ChatSummary named = bare;
        named.id = "-p/agent-2.jsonl";
        named.chatID = "agent-2";
        named.firstPrompt = "Find every caller of the price function";
        // Dropping the price makes the named chat read as a dash, even though the plan has a rate.
        named.usd.reset();
        const std::vector<ChatSideRows::HelperRow> rows =
            ChatSideRows::helperRows({bare, named}, Money{Plan::pro, 0.5});
        QCOMPARE(rows[0].title, std::nullopt);
        QCOMPARE(rows[0].replies, QStringLiteral("14 replies"));
        QCOMPARE(rows[0].peak, QStringLiteral("peak 12K"));
        QCOMPARE(rows[0].dollars, QStringLiteral("$0.020"));
        QCOMPARE(rows[1].title, std::optional(QStringLiteral("Find every caller of the price function")));
        QCOMPARE(rows[1].dollars, QStringLiteral("—"));
    }
};

PLOVIK_APP_TEST(ChatSideRowsTest);

}  // namespace plovik

#include "ChatSideRowsTest.moc"
