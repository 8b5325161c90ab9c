/*
 * Tests the finding records and the texts around them. It covers the plain style's dollar and
 * token formatting, gap texts, raw kind and tone names, ranking, the settings JSON in both
 * directions, the per-project restart model, the small sentence builders, and the advice headline
 * built from a list of findings. The `finding` helper makes minimal records whose title is the raw
 * kind name, so a ranking can be read back as a list of titles.
 */
#include "core/findings/Finding.h"

#include "core/analysis/Analysis.h"
#include "core/common/Errors.h"
#include "core/findings/FindingRules.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::R;

// The check for two decimals looks at the raw value, so 99.999 keeps them as $100.00 while 100
// prints $100. Exact halves at two decimals go to the even digit (0.125 to $0.12, 0.375 to $0.38).
// Whole dollars round halves up (100.5 to $101).
TEST(FindingStyle, PlainWritesDollarsAndTokens) {
    const FindingStyle& plain = FindingStyle::plain();
    const std::vector<std::pair<double, std::string>> dollars = {
        {99.994, "$99.99"}, {99.999, "$100.00"}, {100, "$100"},     {0, "$0.00"},   {12.3, "$12.30"},
        {0.04, "$0.04"},    {1234.5, "$1235"},   {100.5, "$101"},   {0.125, "$0.12"}, {0.375, "$0.38"},
        {1e20, "$100000000000000000000"},
    };
    for (const auto& [x, text] : dollars) EXPECT_EQ(plain.usd(x), text) << x;
    // Tokens below 1000 print as plain integers, negatives included. Thousands round to whole K up
    // to 999500, which still prints 1000K. From a million on, one decimal of M appears: 1.25M
    // lands on 1.2M, while 1.05M and 1.35M go up.
    const std::vector<std::pair<int64_t, std::string>> tokens = {
        {999, "999"},         {1000, "1K"},        {1499, "1K"},       {1500, "2K"},         {150000, "150K"},
        {999499, "999K"},     {999500, "1000K"},   {1000000, "1.0M"},  {1260000, "1.3M"},    {-5000, "-5000"},
        {1250000, "1.2M"},    {1350000, "1.4M"},   {1050000, "1.1M"},  {std::numeric_limits<int64_t>::max(), "9223372036854.8M"},
    };
    for (const auto& [n, text] : tokens) EXPECT_EQ(plain.tokens(n), text) << n;
}

// A German locale writes a decimal comma, so these expectations show that the style's numbers and
// gap texts don't follow the process locale.
TEST(FindingStyle, PlainIgnoresTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name that setlocale returns may be overwritten by the next setlocale call, so it is
    // copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    // If the locale can't be set, the process locale is still the old one, so skipping here needs
    // no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(FindingStyle::plain().usd(12.3), "$12.30");
    EXPECT_EQ(FindingStyle::plain().tokens(1260000), "1.3M");
    EXPECT_EQ(gapText(1500), "1 day 1 h");
    // The EXPECTs above don't return early, so the locale is always put back for later tests.
    std::setlocale(LC_ALL, saved.c_str());
}

// Minutes are rounded before being split: 59.5 becomes 60 and reads "1 h". Once there is a whole
// day, minutes are dropped (1445 reads "1 day"). A small negative value reads as 0 min, and a huge
// value still gives a finite day count.
TEST(FindingRules, GapText) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 min"},           {59.4, "59 min"},      {59.5, "1 h"},          {90, "1 h 30 min"},
        {120, "2 h"},           {1439, "23 h 59 min"}, {1440, "1 day"},        {1445, "1 day"},
        {1500, "1 day 1 h"},    {2879, "1 day 23 h"},  {2880, "2 days"},       {3000, "2 days 2 h"},
        {-0.4, "0 min"},        {1e300, "694444444444 days 10 h"},
    };
    for (const auto& [minutes, text] : cases) EXPECT_EQ(gapText(minutes), text) << minutes;
}

// Raw kind names must match exactly: lower case, a leading space, the empty text and numbers
// outside F1 to F6 give no kind. Tone names are case-sensitive too.
TEST(Finding, KindsAndTonesFromRawTexts) {
    for (const Finding::Kind kind : kAllFindingKinds) EXPECT_EQ(findingKindFromRaw(toRaw(kind)), kind);
    EXPECT_EQ(findingKindFromRaw("F1"), Finding::Kind::bigComeback);
    EXPECT_EQ(findingKindFromRaw("F6"), Finding::Kind::trend);
    for (const std::string_view bad : {"F7", "f1", "", "F0", " F1"}) EXPECT_FALSE(findingKindFromRaw(bad)) << bad;
    EXPECT_EQ(findingToneFromRaw("problem"), Finding::Tone::problem);
    EXPECT_EQ(findingToneFromRaw("good"), Finding::Tone::good);
    EXPECT_FALSE(findingToneFromRaw("Problem"));
    EXPECT_FALSE(findingToneFromRaw(""));
}

// Leaves every other field at its default, and sets the title to the raw kind name so that the
// tests below can compare order through titles.
Finding finding(Finding::Kind kind, std::optional<double> saving, double cost = 0,
                Finding::Tone tone = Finding::Tone::problem) {
    Finding f;
    f.kind = kind;
    f.tone = tone;
    f.savingUSD = saving;
    f.costUSD = cost;
    f.title = std::string(toRaw(kind));
    return f;
}

// A saving of 0 ranks with key 0. With no saving the key comes from the cost ($50 gives 5). A good
// trend gets -1, below every problem.
TEST(Finding, RankKeyAndRanking) {
    EXPECT_EQ(finding(Finding::Kind::runaway, 0.0, 50).rankKey(), 0);
    EXPECT_EQ(finding(Finding::Kind::runaway, std::nullopt, 50).rankKey(), 5);
    EXPECT_EQ(finding(Finding::Kind::trend, std::nullopt, 0, Finding::Tone::good).rankKey(), -1);

    // Equal keys keep the build order; a problem trend (key 0) comes after a saving of 0 built before it, and a good
    // one after everything that is not negative.
    const std::vector<Finding> built = {
        finding(Finding::Kind::bigComeback, 5), finding(Finding::Kind::redLineOverrun, 5),
        finding(Finding::Kind::runaway, 4),     finding(Finding::Kind::heavyStart, std::nullopt, 30),
        finding(Finding::Kind::noisyContext, 0), finding(Finding::Kind::trend, std::nullopt),
    };
    // Equal keys (F1 and F2, both 5) keep their build order, and the problem trend, key 0, stays
    // after the zero saving built before it.
    std::vector<std::string> order;
    for (const Finding& f : rankFindings(built)) order.push_back(f.title);
    EXPECT_EQ(order, (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6"}));

    // The trend becomes good and is moved to the front; its key of -1 still sends it to the end.
    std::vector<Finding> withGood = built;
    withGood.back().tone = Finding::Tone::good;
    withGood.insert(withGood.begin(), withGood.back());
    withGood.pop_back();
    order.clear();
    for (const Finding& f : rankFindings(withGood)) order.push_back(f.title);
    EXPECT_EQ(order, (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6"}));
    // A record never ranks before itself, which a strict ordering for sorting needs.
    EXPECT_FALSE(findingRanksBefore(0, built[0], 0, built[0]));
}

// Each key is read on its own, so a bad value falls back to the default for that key alone while
// the other keys still apply. Integer keys take 500.0 and 5e2 but not 12.5, out-of-range numbers,
// or values of another JSON type. Non-finite numbers such as 1e400 are dropped, and unknown keys
// are ignored.
TEST(FindingSettings, ReadsEachKeyOnItsOwn) {
    const FindingSettings defaults;
    struct Case {
        std::string json;
        FindingSettings expected;
    };
    // Copies the defaults and applies one change, so that each expected value differs from the
    // defaults only where the JSON does.
    auto with = [&](auto change) {
        FindingSettings s = defaults;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"{}", defaults},
        {R"({"runawayReplies":500,"trendChange":"0.3"})", with([](FindingSettings& s) { s.runawayReplies = 500; })},
        {R"({"heavyStartRise":1})", with([](FindingSettings& s) { s.heavyStartRise = 1.0; })},
        {R"({"runawayReplies":12.5})", defaults},
        {R"({"runawayReplies":500.0,"defaultRestart":5e2})", with([](FindingSettings& s) {
             s.runawayReplies = 500;
             s.defaultRestart = 500;
         })},
        {R"({"runawayReplies":true,"noisyShare":false,"noisyCut":null,"trendChange":[0.2]})", defaults},
        {R"({"repliesAfterRedLine":9223372036854775808,"defaultRestart":1e19})", defaults},
        {R"({"repliesAfterRedLine":-9223372036854775808})",
         with([](FindingSettings& s) { s.repliesAfterRedLine = std::numeric_limits<int64_t>::min(); })},
        {R"({"noisyShare":1e400,"noisyCut":-0.25,"extra":1})", with([](FindingSettings& s) { s.noisyCut = -0.25; })},
        {R"({"runawayReplies":-4,"heavyStartMinChats":0})", with([](FindingSettings& s) {
             s.runawayReplies = -4;
             s.heavyStartMinChats = 0;
         })},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeFindingSettings(c.json), c.expected) << c.json;

    // Stored as given, used within bounds.
    const FindingSettings odd = cases.back().expected;
    // The last case stores runawayReplies -4 and heavyStartMinChats 0; the in-use readers raise
    // these to 0 and 1.
    EXPECT_EQ(odd.runawayRepliesInUse(), 0);
    EXPECT_EQ(odd.heavyStartMinChatsInUse(), 1);

    // Any text that is not a JSON object, malformed text included, throws instead of giving
    // defaults.
    for (const std::string_view bad : {"[]", "3", "\"{}\"", "null", "{", ""})
        EXPECT_THROW(decodeFindingSettings(bad), DecodeError) << bad;
}

// Keys come out in a fixed order, and the positional initializer below follows that same order.
TEST(FindingSettings, WritesAllTenKeysAndReadsThemBack) {
    EXPECT_EQ(encodeFindingSettings(FindingSettings{}),
              R"({"repliesAfterRedLine":10,"runawayReplies":300,"heavyStartRise":0.2,"heavyStartMinChats":3,)"
              R"("noisyShare":0.5,"noisyMinReplies":20,"noisyCut":0.5,"trendChange":0.1,"handoffOutputTokens":2000,)"
              R"("defaultRestart":30000})");
    // 0.1 + 0.2 is not exactly 0.3, so reading back equal values shows that doubles are written in
    // full.
    const FindingSettings changed{12, -1, 1.0, 0, 0.35, 7, 0.1 + 0.2, 0, 1, std::numeric_limits<int64_t>::max()};
    const std::string text = encodeFindingSettings(changed);
    // A whole double keeps its ".0" in the written text.
    EXPECT_NE(text.find("\"heavyStartRise\":1.0"), std::string::npos) << text;
    EXPECT_EQ(decodeFindingSettings(text), changed);
}

TEST(FindingRules, RestartModelFallsBackFromProjectToAllToDefault) {
    // Reply index 9, the tenth reply, reads `tenth` tokens. Every other reply reads 1000.
    auto chatWithTenth = [](std::string file, int64_t tenth, size_t replies = 10) {
        std::vector<Reply> list;
        for (size_t i = 0; i < replies; ++i)
            list.push_back(R(at("2026-03-02T10:00:00Z")).read(i == 9 ? tenth : 1000).output(1));
        return chatAt(std::move(file), std::move(list));
    };
    {
        std::vector<ChatLog> chats;
        chats.push_back(chatWithTenth("-home-ana-a/11111111.jsonl", 40000));
        chats.push_back(chatWithTenth("-home-ana-b/22222222.jsonl", 20000));
        chats.push_back(chatWithTenth("-home-ana-b/33333333.jsonl", 31000, 12));
        chats.push_back(chatWithTenth("-home-ana-c/44444444.jsonl", 90000, 9));  // too short to tell
        chats.push_back(chatWithTenth("-home-ana-a/55555555/subagents/agent-a1.jsonl", 90000));  // a helper
        const Analysis analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate));
        // Project a takes its one main chat, 40000, because the helper chat under subagents is
        // left out. Project b has 20000 and 31000, giving 25500. Project c has only a nine-reply
        // chat, so c and unknown projects take the value over all counted chats: 40000, 20000 and
        // 31000 give 31000.
        const RestartModel restart = restartModel(analysis, 30000);
        EXPECT_EQ(restart("-home-ana-a"), 40000);
        EXPECT_EQ(restart("-home-ana-b"), 25500);
        EXPECT_EQ(restart("-home-ana-c"), 31000);
        EXPECT_EQ(restart("-home-ana-unknown"), 31000);
    }
    {
        std::vector<ChatLog> chats;
        chats.push_back(chatWithTenth("-home-ana-c/44444444.jsonl", 90000, 9));
        const Analysis analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate));
        // With no chat long enough anywhere, every project gets the default that is passed in,
        // whatever its size.
        EXPECT_EQ(restartModel(analysis, 30000)("-home-ana-c"), 30000);
        EXPECT_EQ(restartModel(analysis, 12)("-home-ana-c"), 12);
    }
}

TEST(FindingRules, TextsOfStartGrowthAndNoisyContext) {
    const StartupLoad::Part part{StartupLoad::Kind::mcpTools, "github", 4000};
    EXPECT_EQ(growthSentence("-home-ana-Projects-shop-api", part, 1500, FindingStyle::plain()),
              "Most of the growth: MCP tools (github) in shop-api (+2K).");
    // The "tool:" prefix is cut off. Commands are listed for Bash only, so Read drops its "git",
    // and an empty tool name still gives the sentence.
    EXPECT_EQ(mostFromText("tool:Bash", {"git", "npm test"}), " \u00B7 most from Bash: git, npm test");
    EXPECT_EQ(mostFromText("tool:Bash", {}), " \u00B7 most from Bash");
    EXPECT_EQ(mostFromText("tool:Read", {"git"}), " \u00B7 most from Read");
    EXPECT_EQ(mostFromText("tool:", {}), " \u00B7 most from ");
}

TEST(Advice, HeadlineAndItems) {
    Finding f2 = finding(Finding::Kind::redLineOverrun, 12.0);
    f2.action = "Hand off when the status line turns red";
    f2.title = "1 chat kept going past 150K";
    Finding f1 = finding(Finding::Kind::bigComeback, 3.0);
    f1.action = "Start a fresh chat after a long break";
    Finding goodTrend = finding(Finding::Kind::trend, std::nullopt, 0, Finding::Tone::good);
    goodTrend.title = "Cost per message down 20%";
    Finding riseTrend = finding(Finding::Kind::trend, std::nullopt);
    riseTrend.title = "Cost per message up 25%";
    Finding noSaving = finding(Finding::Kind::heavyStart, std::nullopt, 40);
    noSaving.action = "Trim what new chats load";
    Finding accented = finding(Finding::Kind::noisyContext, 1.0);
    accented.action = "\u00C9CRIRE Less";

    const FindingStyle& plain = FindingStyle::plain();
    // With at most 5 items, the good trend is no item: it only adds "keep going" to the headline.
    // The first letter of the action is lowercased after "Biggest win:".
    const Advice advice = buildAdvice({f2, f1, goodTrend}, 5, plain);
    EXPECT_EQ(advice.headline,
              "Biggest win: hand off when the status line turns red, worth about $12.00 in this period. Cost per "
              "message down 20%: keep going.");
    ASSERT_EQ(advice.items.size(), 2u);
    EXPECT_EQ(advice.items[0], (Advice::Item{Finding::Kind::redLineOverrun, f2.action, f2.title, 12.0}));
    EXPECT_EQ(advice.items[1].kind, Finding::Kind::bigComeback);

    // A problem trend adds its title to the "Nothing to fix" sentence without "keep going", and
    // still gives no item.
    EXPECT_EQ(buildAdvice({riseTrend}, 5, plain),
              (Advice{"Nothing to fix: no habit crossed a threshold in this period. Cost per message up 25%.", {}}));
    EXPECT_EQ(buildAdvice({}, 5, plain),
              (Advice{"Nothing to fix: no habit crossed a threshold in this period.", {}}));
    // When the first finding has no saving, the headline switches to "Start with:" and shows no
    // amount.
    EXPECT_EQ(buildAdvice({noSaving, f2}, 5, plain).headline, "Start with: trim what new chats load.");
    // Only the first character is lowercased, a non-ASCII letter included; the rest of the action
    // keeps its case.
    EXPECT_EQ(buildAdvice({accented}, 5, plain).headline, "Biggest win: \u00E9CRIRE Less, worth about $1.00 in this period.");
    // The first trend of the list speaks, wherever it stands; good news is no item.
    EXPECT_EQ(buildAdvice({goodTrend, f1, riseTrend}, 5, plain).headline,
              "Biggest win: start a fresh chat after a long break, worth about $3.00 in this period. Cost per message "
              "down 20%: keep going.");

    // With no amount to show, the headline leaves out what the win is worth rather than show a dash.
    FindingStyle noMoney = plain;
    // A style that shows no money drops the "worth about" part instead of printing its dash.
    noMoney.usd = [](double) { return std::string("\u2014"); };
    noMoney.showsMoney = false;
    EXPECT_EQ(buildAdvice({f2, f1, goodTrend}, 5, noMoney),
              (Advice{"Biggest win: hand off when the status line turns red. Cost per message down 20%: keep going.",
                      advice.items}));
    EXPECT_EQ(buildAdvice({noSaving, f2}, 5, noMoney).headline, "Start with: trim what new chats load.");

    std::vector<Finding> seven;
    // Seven findings with no trend: items stop at the limit of 5, and the headline is the earlier
    // one without its trend sentence.
    for (int i = 0; i < 7; ++i) seven.push_back(i == 0 ? f2 : f1);
    const Advice five = buildAdvice(seven, 5, plain);
    EXPECT_EQ(five.items.size(), 5u);
    EXPECT_EQ(five.headline, advice.headline.substr(0, advice.headline.find(" Cost")));
    // A limit of zero or below gives no items at all.
    EXPECT_TRUE(buildAdvice(seven, 0, plain).items.empty());
    EXPECT_TRUE(buildAdvice(seven, -3, plain).items.empty());
}

}  // namespace
}  // namespace plovik
