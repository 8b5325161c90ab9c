#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/common/Executor.h"
#include "core/findings/FindingRules.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;

const TimeWindow kWeek{at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z")};
const PreviousRange kWeekBefore{at("2026-03-03T00:00:00Z"), at("2026-03-10T00:00:00Z")};

ChatLog steady(std::string file, Instant t, size_t count, int64_t context, const std::string& model) {
    std::vector<Reply> replies;
    for (size_t i = 0; i < count; ++i) replies.push_back(R(plusMinutes(t, static_cast<double>(i)), model).read(context));
    return chatAt(std::move(file), std::move(replies));
}

// A week in which each of the six findings has something to say, all in `model`; the trend chat is always Opus,
// so that both weeks cost something.
std::vector<ChatLog> sixFindings(const std::string& model) {
    std::vector<ChatLog> chats;
    // F1: ten warm replies of 30K after a one-hour write, then a comeback of 120K after 61 minutes.
    const Instant t0 = at("2026-03-11T08:00:00Z");
    std::vector<Reply> comeback = {R(t0, model).write(30000, 30000)};
    for (int i = 1; i < 10; ++i) comeback.push_back(R(plusMinutes(t0, i), model).read(30000));
    comeback.push_back(R(plusMinutes(t0, 70), model).write(120000));
    chats.push_back(chatAt("-home-ana-shop/comeback.jsonl", std::move(comeback)));
    // F2: twelve replies past the red line.
    chats.push_back(steady("-home-ana-blog/over.jsonl", at("2026-03-12T08:00:00Z"), 12, 160000, model));
    // F3: 301 replies in a day.
    chats.push_back(steady("-home-ana-api/runaway.jsonl", at("2026-03-13T08:00:00Z"), 301, 1000, model));
    // F4: the shop's new chats start at 20K, against 10K the week before.
    for (int i = 0; i < 3; ++i) {
        chats.push_back(steady(fmt::format("-home-ana-shop/before{}.jsonl", i), at("2026-03-04T08:00:00Z"), 1, 10000,
                               model));
        chats.push_back(steady(fmt::format("-home-ana-shop/now{}.jsonl", i), at("2026-03-14T08:00:00Z"), 1, 20000,
                               model));
    }
    // F5: twenty replies of mostly tool output.
    ChatLog noisy = steady("-home-ana-docs/noisy.jsonl", at("2026-03-15T08:00:00Z"), 20, 5000, model);
    noisy.composition = {{"tool_output", 700}, {"text", 300}};
    chats.push_back(std::move(noisy));
    // F6: one typed message a week; a dollar of output the week before, two this week.
    std::vector<Reply> trend = {R(at("2026-03-05T08:00:00Z")).output(50000), R(at("2026-03-16T08:00:00Z")).output(100000)};
    ChatLog notes = chatAt("-home-ana-notes/trend.jsonl", std::move(trend));
    notes.typed = {{at("2026-03-05T07:59:00Z"), 10}, {at("2026-03-16T07:59:00Z"), 10}};
    chats.push_back(std::move(notes));
    return chats;
}

std::vector<Finding::Kind> kindsOf(const std::vector<Finding>& findings) {
    std::vector<Finding::Kind> kinds;
    for (const Finding& f : findings) kinds.push_back(f.kind);
    return kinds;
}

using K = Finding::Kind;

TEST(AllFindings, SixFindingsRankedAsTheBuildersGiveThem) {
    const Analysis analysis(sixFindings(testing::kOpus), testing::settingsWith(Analysis::Rules::accurate));
    const FindingSettings settings;
    const FindingStyle& style = FindingStyle::plain();
    const std::vector<Finding> all = allFindings(analysis, kWeek, kWeekBefore, settings, style);

    const auto chats = mainChats(analysis);
    const RestartModel restart = restartModel(analysis, settings.defaultRestart);
    const std::vector<Finding> built = {
        *findingBigComeback(chats, restart, settings, style, analysis, kWeek),
        *findingRedLineOverrun(chats, restart, settings, style, analysis, kWeek),
        *findingRunaway(chats, restart, settings, style, analysis, kWeek),
        *findingHeavyStart(chats, kWeekBefore, settings, style, analysis, kWeek),
        *findingNoisyContext(chats, settings, style, analysis, kWeek),
        *findingTrend(analysis, kWeek, kWeekBefore, settings, style),
    };
    EXPECT_EQ(all, rankFindings(built));
    // F1 saves $0.32 (a $0.60 re-save against a $0.28 fresh start); F4 $0.028 (14 replies of the new chats
    // re-reading 10K: the comeback chat is new too, and starts at 30K); F5 $0.007 (20 reads of 5K, 70 % tool output
    // cut by half). F2 and F3 save nothing and F6 has no saving: their keys are 0 and keep the builders' order.
    EXPECT_EQ(kindsOf(all), (std::vector<K>{K::bigComeback, K::heavyStart, K::noisyContext, K::redLineOverrun,
                                            K::runaway, K::trend}));
    EXPECT_NEAR(*all[0].savingUSD, 0.32, 1e-12);
    EXPECT_NEAR(*all[1].savingUSD, 14 * 10000 * 0.2 / 1e6, 1e-12);
    EXPECT_NEAR(*all[2].savingUSD, 20 * 5000 * 0.2 / 1e6 * 0.7 * 0.5, 1e-12);

    // All time has no period before: no F4 and no F6.
    EXPECT_EQ(kindsOf(allFindings(analysis, {}, std::nullopt, settings, style)),
              (std::vector<K>{K::bigComeback, K::noisyContext, K::redLineOverrun, K::runaway}));
}

TEST(AllFindings, EqualKeysKeepTheBuildersOrder) {
    // A model without prices: every saving and cost is 0, and a rising trend ranks 0 too.
    const Analysis analysis(sixFindings("unpriced-model"), testing::settingsWith(Analysis::Rules::accurate));
    const std::vector<Finding> all = allFindings(analysis, kWeek, kWeekBefore, {}, FindingStyle::plain());
    EXPECT_EQ(kindsOf(all), (std::vector<K>{K::bigComeback, K::redLineOverrun, K::runaway, K::heavyStart,
                                            K::noisyContext, K::trend}));
    for (const Finding& f : all) EXPECT_EQ(f.rankKey(), 0) << f.title;
}

TEST(AllFindings, TheSameOnAnExecutorWhateverOrderItRunsTheBuildersIn) {
    // Runs the tasks last first on this thread: findings kept in the order the builders end would come out reversed,
    // which the unpriced chats (every rank key 0, so the builders' order stands) show.
    const Executor lastFirst = [](size_t count, const std::function<void(size_t)>& task) {
        for (size_t i = count; i-- > 0;) task(i);
    };
    const struct {
        const char* name;
        Executor executor;
    } executors[] = {{"last first", lastFirst}, {"four threads", threadExecutor(4)}};
    for (const std::string& model : std::vector<std::string>{testing::kOpus, "unpriced-model"}) {
        const Analysis analysis(sixFindings(model), testing::settingsWith(Analysis::Rules::accurate));
        const FindingStyle& style = FindingStyle::plain();
        const std::vector<Finding> week = allFindings(analysis, kWeek, kWeekBefore, {}, style);
        const std::vector<Finding> allTime = allFindings(analysis, {}, std::nullopt, {}, style);
        ASSERT_EQ(week.size(), 6u) << model;
        for (const auto& [name, executor] : executors) {
            EXPECT_EQ(allFindings(analysis, kWeek, kWeekBefore, {}, style, executor), week) << model << ", " << name;
            EXPECT_EQ(allFindings(analysis, {}, std::nullopt, {}, style, executor), allTime) << model << ", " << name;
        }
    }
}

TEST(AllFindings, NothingToSay) {
    std::vector<ChatLog> chats;
    chats.push_back(steady("-home-ana-shop/quiet.jsonl", at("2026-03-11T08:00:00Z"), 3, 20000, testing::kOpus));
    const Analysis analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate));
    EXPECT_TRUE(allFindings(analysis, kWeek, kWeekBefore, {}, FindingStyle::plain()).empty());
    const Analysis empty(std::vector<ChatLog>{}, testing::settingsWith(Analysis::Rules::accurate));
    EXPECT_TRUE(allFindings(empty, {}, std::nullopt, {}, FindingStyle::plain()).empty());
}

}  // namespace
}  // namespace plovik
