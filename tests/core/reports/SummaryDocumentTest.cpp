// The summary for Claude: golden summary.json files of the hand-made chats with and without plan money and of no
// chats at all, each checked against figures worked out by hand from the fixture; reading back; the request text.

#include "core/analysis/Analysis.h"
#include "core/common/Errors.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/reports/CommentarySummary.h"
#include "tests/core/reports/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plovik {
namespace {

using S = CommentarySummary;
using testing::at;
using testing::expectGolden;

const double kNowSeconds = testing::fixtureNow().seconds();

std::vector<std::string> standardNotes() {
    return {S::kStandardNotes.begin(), S::kStandardNotes.end()};
}

std::vector<std::string> projectNames(const S& summary) {
    std::vector<std::string> names;
    for (const S::Project& project : summary.projects) names.push_back(project.name);
    return names;
}

const S::FindingBlock* findingIn(const S::PeriodBlock& period, std::string_view id) {
    for (const S::FindingBlock& block : period.findings)
        if (block.id == id) return &block;
    return nullptr;
}

// The two records without an equality operation, compared field by field.
void expectSamePeriod(const S::PeriodBlock& a, const S::PeriodBlock& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.from, b.from);
    EXPECT_EQ(a.to, b.to);
    EXPECT_EQ(a.numbers, b.numbers);
    EXPECT_EQ(a.before, b.before);
    EXPECT_EQ(a.advice, b.advice);
    EXPECT_EQ(a.findings, b.findings);
    EXPECT_EQ(a.plan, b.plan);
}

void expectSameSummary(const S& a, const S& b) {
    EXPECT_EQ(a.about, b.about);
    EXPECT_EQ(a.generated, b.generated);
    EXPECT_EQ(a.includesChatTitles, b.includesChatTitles);
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.thresholds, b.thresholds);
    EXPECT_EQ(a.plan, b.plan);
    ASSERT_EQ(a.periods.size(), b.periods.size());
    for (size_t i = 0; i < a.periods.size(); ++i) expectSamePeriod(a.periods[i], b.periods[i]);
    EXPECT_EQ(a.weeks, b.weeks);
    EXPECT_EQ(a.projects, b.projects);
}

using SummaryDocument = testing::WithAnalysis<testing::fixtureAnalysis>;

// Hand-worked from the fixture (SummaryFixtures.h), at Opus 5.5 prices:
// the 7 days hold 57 replies (11 + 1 helper + 12 + 8 + 3 + 20 + 1 + 1 unpriced), 56 of them in 12 main chats, 2
// typed messages, and $2.449: re-reading 0.054 + 0.384 + 0.004 + 0.012 + 0.02 = 0.474, re-saving 0.24 + 0.6 = 0.84,
// fresh input 0.01 (the helper), output 1.0 and one web search at 0.125. 12 of the 56 main replies are past the red
// line (0.214); 3 chats of 5 replies or more ended (comeback, over, noisy), 2 of them under the red line (0.667);
// the median of the 56 main contexts is 5000 (positions 28 and 29 fall among the twenty 5K replies). The 7 days
// before hold the three 10K chats of 03-04: 3 replies, $0.006, no typed message.
TEST_F(SummaryDocument, GoldenWithoutPlanMoney) {
    const S summary = buildSummary(analysis(), kNowSeconds, false, Plan::api, {}, FindingSettings{});
    const std::string json = encodeSummary(summary);
    expectGolden("summary_no_plan.json", json);

    EXPECT_EQ(summary.generated, "2026-03-17T00:00:00+00:00");
    EXPECT_EQ(summary.about, S::kAbout);
    EXPECT_EQ(summary.notes, standardNotes());
    EXPECT_FALSE(summary.plan);
    EXPECT_EQ(summary.thresholds,
              (std::map<std::string, int64_t>{{"comebackTokens", 100000}, {"redLineTokens", 150000}}));
    ASSERT_EQ(summary.periods.size(), 2u);
    const S::PeriodBlock& week = summary.periods[0];
    EXPECT_EQ(week.name, "last 7 days");
    EXPECT_EQ(week.from, "2026-03-10T00:00:00+00:00");
    EXPECT_FALSE(week.plan);
    const S::Numbers& n = week.numbers;
    EXPECT_EQ(n.usd, 2.45);
    EXPECT_EQ(n.replies, 57);
    EXPECT_EQ(n.typedMessages, 2);
    EXPECT_EQ(n.mainChats, 12);
    EXPECT_EQ(n.redLineShare, 0.214);
    EXPECT_EQ(n.keptUnderRedLineShare, 0.667);
    EXPECT_EQ(n.chatsEnded, 3);
    EXPECT_EQ(n.medianChatSize, 5000);
    EXPECT_EQ(n.whereItWent, (std::map<std::string, double>{{"re-reading the saved chat", 0.47},
                                                            {"re-saving the chat", 0.84},
                                                            {"fresh input", 0.01},
                                                            {"output", 1.0},
                                                            {"web searches", 0.13}}));
    ASSERT_TRUE(week.before);
    EXPECT_EQ(week.before->usd, 0.01);
    EXPECT_EQ(week.before->replies, 3);
    EXPECT_EQ(week.before->usdPerTypedMessage, std::nullopt);  // no typed message in the 7 days before
    EXPECT_EQ(week.before->keptUnderRedLineShare, std::nullopt);
    EXPECT_EQ(week.before->medianChatSize, 10000);

    // F3: four api chats ran over midnight; three rows are written. No finding but F5 lists commands.
    const S::FindingBlock* runaway = findingIn(week, "F3");
    ASSERT_TRUE(runaway);
    ASSERT_EQ(runaway->evidence.size(), 3u);
    EXPECT_EQ(runaway->evidence[0].chat, "run1.jso");
    EXPECT_EQ(runaway->evidence[0].date, "2026-03-12");
    EXPECT_EQ(runaway->evidence[0].project, "api");
    EXPECT_EQ(runaway->evidence[0].title, std::nullopt);  // titles are off
    EXPECT_FALSE(runaway->commands);
    const S::FindingBlock* noisy = findingIn(week, "F5");
    ASSERT_TRUE(noisy && noisy->commands);
    EXPECT_EQ(noisy->commands->front(), (S::CommandRow{"npm test", 20000, 4, 1, noisy->commands->front().fix}));
    // F4's row names a project, not a chat, and has no date.
    const S::FindingBlock* heavy = findingIn(week, "F4");
    ASSERT_TRUE(heavy && !heavy->evidence.empty());
    EXPECT_EQ(heavy->evidence[0].chat, std::nullopt);
    EXPECT_EQ(heavy->evidence[0].date, std::nullopt);
    // F1 saves $0.32: a $0.60 re-save against a $0.28 fresh start.
    EXPECT_EQ(week.findings.front().id, "F1");
    EXPECT_EQ(week.findings.front().savingUSD, 0.32);

    // Over 30 days a typed message cost $2.4558 / 2 against $20.0002 the 30 days before: F6 is good news, last.
    const S::PeriodBlock& month = summary.periods[1];
    EXPECT_EQ(month.name, "last 30 days");
    ASSERT_FALSE(month.findings.empty());
    EXPECT_EQ(month.findings.back().id, "F6");
    EXPECT_TRUE(month.findings.back().good);
    EXPECT_EQ(month.numbers.usd, 2.46);

    // Projects over the 30 days: notes $1.125 (written 1.13), shop 0.894 + 0.006 + 0.012 + 0.01 = 0.922 with 7 main
    // chats whose starts (30K, 10K × 3, 20K × 3) have the median 20K, blog, docs, then three at $0.00 by name: api
    // ($0.004), legacy ($0.0002), old ($0.0006) – old is dearer than legacy but both are written 0.
    EXPECT_EQ(projectNames(summary),
              (std::vector<std::string>{"notes", "shop", "blog", "docs", "api", "legacy", "old"}));
    const S::Project& notes = summary.projects[0];
    EXPECT_EQ(notes.usd, 1.13);
    EXPECT_EQ(notes.chats, 2);
    EXPECT_EQ(notes.medianStart, 500);  // the trend chat starts at 0 and the unpriced one at 1000
    EXPECT_TRUE(notes.startParts.empty());
    const S::Project& shop = summary.projects[1];
    EXPECT_EQ(shop, (S::Project{"shop",
                                7,
                                0.92,
                                20000,
                                120000,
                                {{"system prompt", 3000},
                                 {"built-in tools", 10000},
                                 {"MCP tools (github)", 2000},
                                 {"shop/CLAUDE.md", 1100}}}));  // 4002 / 4 + 402 / 4, part by part
    EXPECT_EQ(summary.projects[4].medianStart, 2500);
    EXPECT_EQ(summary.projects[5].medianStart, std::nullopt);  // legacy started on 02-10, before the window

    // Weeks from Monday: 01-26 (02-01 is a Sunday), 02-09, 02-16, 03-02, 03-09, 03-16.
    ASSERT_EQ(summary.weeks.size(), 6u);
    EXPECT_EQ(summary.weeks[0], (S::Week{"2026-01-26", 20, 20, 0, std::nullopt}));
    EXPECT_EQ(summary.weeks[5].week, "2026-03-16");
    EXPECT_EQ(summary.weeks[5].usd, 1.13);

    EXPECT_FALSE(json.ends_with("\n"));
    EXPECT_EQ(json.find("\\/"), std::string::npos);
    EXPECT_EQ(json.find("\"plan\""), std::string::npos);
}

// The plan's month from the average of the last 90 days: $22.456 in all (the 30 days' $2.4558, $20 on 02-01 and
// legacy's first $0.0002) over 43 2/3 days since the first reply (02-01 08:00), times 30.4375: $15.6528. So 20 plan
// dollars per $15.6528 (1.2777), and the 7 days' $2.449 are $3.13 of the plan, 0.156 of its fee.
TEST_F(SummaryDocument, GoldenWithPlanMoneyAndTitles) {
    const S summary = buildSummary(analysis(), kNowSeconds, true, Plan::pro, {}, FindingSettings{});
    const std::string json = encodeSummary(summary);
    expectGolden("summary_plan.json", json);
    // Its parts built side by side make the same document.
    EXPECT_EQ(
        encodeSummary(buildSummary(analysis(), kNowSeconds, true, Plan::pro, {}, FindingSettings{}, threadExecutor(4))),
        json);

    ASSERT_TRUE(summary.plan);
    EXPECT_EQ(summary.plan->name, "Pro ($20)");
    EXPECT_EQ(summary.plan->monthlyFeeUSD, 20);
    EXPECT_EQ(summary.plan->monthWorthAPIUSD, 15.65);
    EXPECT_EQ(
        summary.plan->how,
        "A month of the plan is worth about $16 API-equivalent (your average month (last 44 days) until enough "
        "weekly-limit readings arrive). Every $ is shown as a share of that: the same chat is the same share in "
        "a busy or a quiet month, and a period's shareOfMonthlyFee says how much of a month's allowance it used.");
    std::vector<std::string> notes = standardNotes();
    notes[0] = S::kPlanNote;
    EXPECT_EQ(summary.notes, notes);
    ASSERT_TRUE(summary.periods[0].plan && summary.periods[1].plan);
    EXPECT_EQ(*summary.periods[0].plan, (S::PeriodPlan{1.2777, 3.13, 0.156}));
    EXPECT_EQ(summary.periods[1].plan->perAPIUSD, 1.2777);

    // With titles on, a row carries its chat's first prompt, "/" and all, and the document says so.
    EXPECT_EQ(summary.about, S::kAboutWithTitles);
    EXPECT_NE(summary.about.find("first prompt"), std::string::npos);
    const S::FindingBlock* runaway = findingIn(summary.periods[0], "F3");
    ASSERT_TRUE(runaway);
    EXPECT_EQ(runaway->evidence[0].title, "Speed up /api/users");
    EXPECT_EQ(runaway->evidence[1].title, std::nullopt);  // run2 has no first prompt
    EXPECT_EQ(summary.periods[0].findings.front().evidence[0].title, "Add the basket page");
    EXPECT_NE(json.find("\"title\": \"Tidy the docs/ folder\""), std::string::npos);
    // Keys sorted at every level: monthWorthAPIUSD before monthlyFeeUSD (code-point order: 'W' < 'l').
    EXPECT_LT(json.find("\"monthWorthAPIUSD\""), json.find("\"monthlyFeeUSD\""));
}

TEST_F(SummaryDocument, BidiControlsOfTitlesAreLeftOut) {
    S summary = buildSummary(analysis(), kNowSeconds, true, Plan::api, {}, FindingSettings{});
    S::FindingBlock* runaway = const_cast<S::FindingBlock*>(findingIn(summary.periods[0], "F3"));
    ASSERT_TRUE(runaway && !runaway->evidence.empty());
    runaway->evidence[0].title = "Speed up \u202E/api/users\u2069";
    for (const std::string& text : {encodeSummary(summary), summaryRequestText(summary)}) {
        EXPECT_EQ(text.find("\u202E"), std::string::npos);
        EXPECT_EQ(text.find("\u2069"), std::string::npos);
        EXPECT_NE(text.find("\"title\": \"Speed up /api/users\""), std::string::npos);
    }
}

TEST(SummaryDocumentEmpty, GoldenWithoutChats) {
    const Analysis empty(std::vector<ChatLog>{}, testing::fixtureSettings());
    const S summary = buildSummary(empty, kNowSeconds, true, Plan::max20, {}, FindingSettings{});
    expectGolden("summary_no_chats.json", encodeSummary(summary));

    EXPECT_FALSE(summary.plan);  // no month can be measured
    EXPECT_EQ(summary.notes, standardNotes());
    ASSERT_EQ(summary.periods.size(), 2u);
    for (const S::PeriodBlock& period : summary.periods) {
        const S::Numbers zero{0,
                              std::nullopt,
                              0,
                              0,
                              0,
                              std::nullopt,
                              std::nullopt,
                              0,
                              0,
                              0,
                              std::nullopt,
                              {{"re-reading the saved chat", 0},
                               {"re-saving the chat", 0},
                               {"fresh input", 0},
                               {"output", 0},
                               {"web searches", 0}},
                              0};
        EXPECT_EQ(period.numbers, zero);
        EXPECT_EQ(period.before, zero);
        EXPECT_TRUE(period.findings.empty());
        EXPECT_EQ(period.advice, (S::AdviceBlock{"Nothing to fix: no habit crossed a threshold in this period.", {}}));
    }
    EXPECT_TRUE(summary.weeks.empty());
    EXPECT_TRUE(summary.projects.empty());
}

TEST_F(SummaryDocument, ReadsBackIntoEqualRecords) {
    const Analysis empty(std::vector<ChatLog>{}, testing::fixtureSettings());
    for (const S& summary : {buildSummary(analysis(), kNowSeconds, true, Plan::pro, {}, FindingSettings{}),
                             buildSummary(analysis(), kNowSeconds, false, Plan::api, {}, FindingSettings{}),
                             buildSummary(empty, kNowSeconds, false, Plan::api, {}, FindingSettings{})}) {
        expectSameSummary(decodeSummary(encodeSummary(summary)), summary);
    }
}

// The document as a writable value, to take keys out or put some in.
JSONValue documentValue(const std::string& json) {
    JsonDecoder decoder;
    return JSONValue::fromDecoded(decoder.decode(json));
}

JSONValue without(const JSONValue& object, std::string_view key) {
    JSONValue::Object members;
    for (const auto& [name, value] : std::get<JSONValue::Object>(object.payload()))
        if (name != key) members.emplace_back(name, value);
    return JSONValue::object(std::move(members));
}

JSONValue with(const JSONValue& object, std::string key, JSONValue value) {
    JSONValue copy = object;
    return copy.add(std::move(key), std::move(value));
}

TEST_F(SummaryDocument, ReadingNeedsEveryRequiredKeyOfItsTypeAndIgnoresOthers) {
    const S summary = buildSummary(analysis(), kNowSeconds, true, Plan::pro, {}, FindingSettings{});
    const JSONValue document = documentValue(encodeSummary(summary));

    try {
        decodeSummary(without(document, "about").compact());
        ADD_FAILURE() << "read without about";
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "The summary could not be read: \"about\" is missing.");
    }
    EXPECT_THROW(decodeSummary(with(without(document, "about"), "about", JSONValue()).compact()), DecodeError);
    EXPECT_THROW(decodeSummary(with(without(document, "generated"), "generated", JSONValue::integer(1)).compact()),
                 DecodeError);
    EXPECT_THROW(
        decodeSummary(
            with(without(document, "includesChatTitles"), "includesChatTitles", JSONValue::integer(1)).compact()),
        DecodeError);
    EXPECT_THROW(decodeSummary("[]"), DecodeError);
    EXPECT_THROW(decodeSummary("{"), DecodeError);

    // An extra key anywhere is ignored; a null optional value is absent.
    const S extra =
        decodeSummary(with(with(document, "version", JSONValue::integer(2)), "plan", JSONValue()).compact());
    S expected = summary;
    expected.plan.reset();
    expectSameSummary(extra, expected);

    // A wrong type deep in the tree fails the whole read: a project's usd as text.
    std::string json = encodeSummary(summary);
    const size_t usd = json.find("\"usd\": 1.13");
    ASSERT_NE(usd, std::string::npos);
    json.replace(usd, 11, "\"usd\": \"1.13\"");
    EXPECT_THROW(decodeSummary(json), DecodeError);
}

TEST(SummaryRounding, HalfAwayFromZeroAtAFixedNumberOfDecimals) {
    const struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {2.0 / 3.0, 3, 0.667}, {0.0125, 3, 0.013}, {1.125, 2, 1.13},
        {0.124, 2, 0.12}, {20, 2, 20},        {1.27772, 4, 1.2777},  {-0.001, 2, 0},     {1e308, 2, 1e308},
    };
    for (const auto& c : cases) {
        const double rounded = roundedTo(c.value, c.decimals);
        EXPECT_EQ(rounded, c.rounded) << c.value << " to " << c.decimals;
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0) << c.value;  // never written as -0
    }
}

TEST(SummaryNow, SecondsBecomeMicrosecondsHalfAwayFromZeroAndSaturate) {
    const Analysis empty(std::vector<ChatLog>{}, testing::fixtureSettings());
    const auto generated = [&empty](double now) {
        return buildSummary(empty, now, false, Plan::pro, {}, FindingSettings{}).generated;
    };
    EXPECT_EQ(generated(1773705600.0000015), "2026-03-17T00:00:00.000002+00:00");
    EXPECT_EQ(generated(-0.0000015), "1969-12-31T23:59:59.999998+00:00");
    const S far = buildSummary(empty, 1e300, false, Plan::pro, {}, FindingSettings{});
    EXPECT_EQ(far.generated, Instant{std::numeric_limits<int64_t>::max()}.iso8601({}));
    const S early = buildSummary(empty, -1e300, false, Plan::pro, {}, FindingSettings{});
    EXPECT_EQ(early.generated, Instant{std::numeric_limits<int64_t>::min()}.iso8601({}));
    EXPECT_EQ(early.periods[1].from, early.generated);  // the span saturates at the limit
}

TEST(SummaryPlanBlock, NamesThePlanAndItsBasis) {
    const PlanMoney money{Plan::max5, 100, 474.71383828320796, PlanMoney::Basis::limits(28.5, 8)};
    EXPECT_EQ(planBlock(money, Plan::max5),
              (S::PlanBlock{"Max 5\u00D7 ($100)", 100, 474.71,
                            "A month of the plan is worth about $475 API-equivalent (measured from 8 weekly-limit "
                            "readings). Every $ is shown as a share of that: the same chat is the same share in a busy "
                            "or a quiet month, and a period's shareOfMonthlyFee says how much of a month's allowance "
                            "it used."}));
    EXPECT_EQ(planBlock({Plan::max20, 200, 10.5, PlanMoney::Basis::average(3)}, Plan::max20).name,
              "Max 20\u00D7 ($200)");
}

TEST_F(SummaryDocument, RequestTextIsTheInstructionsAndAFencedDocument) {
    const std::string instructions = test::readFile(test::testData("reports/instructions.txt"));
    ASSERT_EQ(instructions.size(), 992u);  // ASCII: bytes are characters
    EXPECT_EQ(summaryInstructionsText(), instructions);

    const S summary = buildSummary(analysis(), kNowSeconds, false, Plan::api, {}, FindingSettings{});
    const std::string golden = test::readFile(test::testData("reports/summary_no_plan.json"));
    EXPECT_EQ(summaryRequestText(summary), instructions + "\n\n```json\n" + golden + "\n```\n");

    S broken = summary;
    broken.periods[0].numbers.usd = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(summaryRequestText(broken), Error);
    EXPECT_THROW(encodeSummary(broken), Error);
}

}  // namespace
}  // namespace plovik
