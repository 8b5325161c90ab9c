/*
 * Checks how an Analysis groups replies into day, week and month buckets at a fixed offset, how a
 * window trims a bucket's summary but not its bounds, that bucket figures add back to the whole
 * summary, and how gap groups sort replies by the break before them. repliesAt turns instants into
 * one chat of one-input-token replies, analysisOf builds it under accurate rules at the given
 * offset, and expectBuckets checks each bucket's label, UTC bounds and reply count.
 */
#include "core/analysis/Analysis.h"

#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Grouping = Analysis::Grouping;
using Rules = Analysis::Rules;

// Offsets are seconds east of UTC; kOpen leaves one side of a window unbounded.
constexpr FixedOffset kUTC{0};
constexpr FixedOffset kPlus1{3600};
constexpr FixedOffset kPlus2{7200};
constexpr auto kOpen = std::nullopt;

Analysis analysisOf(std::vector<ChatLog> chats, FixedOffset tz) {
    return Analysis(std::move(chats), testing::settingsWith(Rules::accurate, tz));
}

Analysis repliesAt(std::vector<Instant> times, FixedOffset tz) {
    std::vector<Reply> replies;
    for (const Instant t : times) replies.push_back(R(t).input(1));
    return analysisOf({chatAt("-home-me-app/a.jsonl", std::move(replies))}, tz);
}

struct Expected {
    std::string label;
    std::string start;
    std::string end;
    int64_t replies;
};

// Checks the count first so the loop can index both lists; expected bounds are UTC texts parsed by
// at.
void expectBuckets(const std::vector<Analysis::Bucket>& buckets, const std::vector<Expected>& expected) {
    ASSERT_EQ(buckets.size(), expected.size());
    for (size_t i = 0; i < buckets.size(); ++i) {
        EXPECT_EQ(buckets[i].label, expected[i].label);
        EXPECT_EQ(buckets[i].start, at(expected[i].start)) << buckets[i].label;
        EXPECT_EQ(buckets[i].end, at(expected[i].end)) << buckets[i].label;
        EXPECT_EQ(buckets[i].summary.replies, expected[i].replies) << buckets[i].label;
    }
}

TEST(Buckets, SundayLateInUtcIsMondayAtPlusTwo) {
    // 2026-03-01 is a Sunday.
    const Instant sundayLate = at("2026-03-01T22:30:00Z");
    const Instant sundayNoon = at("2026-03-01T12:00:00Z");
    // At plus two the late reply is Monday 00:30 local, so it opens the week labelled by that
    // Monday, whose bounds are local midnights written in UTC.
    expectBuckets(repliesAt({sundayNoon, sundayLate}, kPlus2).buckets(Grouping::week),
                  {{"2026-02-23", "2026-02-22T22:00:00Z", "2026-03-01T22:00:00Z", 1},
                   {"2026-03-02", "2026-03-01T22:00:00Z", "2026-03-08T22:00:00Z", 1}});
    // In UTC both replies stay on Sunday, in the week from Monday 2026-02-23.
    expectBuckets(repliesAt({sundayNoon, sundayLate}, kUTC).buckets(Grouping::week),
                  {{"2026-02-23", "2026-02-23T00:00:00Z", "2026-03-02T00:00:00Z", 2}});
    // Local midnight at plus two is 22:00 UTC the day before, so the days split the same way.
    expectBuckets(repliesAt({sundayNoon, sundayLate}, kPlus2).buckets(Grouping::day),
                  {{"2026-03-01", "2026-02-28T22:00:00Z", "2026-03-01T22:00:00Z", 1},
                   {"2026-03-02", "2026-03-01T22:00:00Z", "2026-03-02T22:00:00Z", 1}});
}

TEST(Buckets, DaysWeeksAndMonthsAcrossMonthAndYearEnds) {
    // At plus two, 21:30Z on 31 January is still January, 23:30Z is 1 February, 23:59Z on 28
    // February is 1 March, and 22:00Z on 31 December is 2026; the 1970 reply gives bounds before
    // the epoch.
    const std::vector<Instant> times = {
        at("1970-01-01T05:00:00Z"), at("2025-01-31T21:30:00Z"), at("2025-01-31T23:30:00Z"), at("2025-02-28T23:59:00Z"),
        at("2025-03-15T12:00:00Z"), at("2025-12-31T21:59:59Z"), at("2025-12-31T22:00:00Z")};
    const Analysis plus2 = repliesAt(times, kPlus2);
    // Months without replies, April to November, get no bucket.
    expectBuckets(plus2.buckets(Grouping::month),
                  {{"1970-01", "1969-12-31T22:00:00Z", "1970-01-31T22:00:00Z", 1},
                   {"2025-01", "2024-12-31T22:00:00Z", "2025-01-31T22:00:00Z", 1},
                   {"2025-02", "2025-01-31T22:00:00Z", "2025-02-28T22:00:00Z", 1},
                   {"2025-03", "2025-02-28T22:00:00Z", "2025-03-31T22:00:00Z", 2},
                   {"2025-12", "2025-11-30T22:00:00Z", "2025-12-31T22:00:00Z", 1},
                   {"2026-01", "2025-12-31T22:00:00Z", "2026-01-31T22:00:00Z", 1}});
    // The window ends at 2025-02-01T00:00Z, so both 31 January replies count, the later one in
    // local February but still in the week from Monday 27 January.
    expectBuckets(plus2.buckets(Grouping::week, {kOpen, at("2025-02-01T00:00:00Z")}),
                  {{"1969-12-29", "1969-12-28T22:00:00Z", "1970-01-04T22:00:00Z", 1},
                   {"2025-01-27", "2025-01-26T22:00:00Z", "2025-02-02T22:00:00Z", 2}});

    const Analysis utc = repliesAt(times, kUTC);
    // In UTC both last replies fall in December; the window from 1 March drops every earlier
    // month.
    expectBuckets(utc.buckets(Grouping::month, {at("2025-03-01T00:00:00Z"), kOpen}),
                  {{"2025-03", "2025-03-01T00:00:00Z", "2025-04-01T00:00:00Z", 1},
                   {"2025-12", "2025-12-01T00:00:00Z", "2026-01-01T00:00:00Z", 2}});
    // At plus one, 23:30Z is 00:30 on 11 March.
    expectBuckets(repliesAt({at("2025-03-10T23:30:00Z")}, kPlus1).buckets(Grouping::day),
                  {{"2025-03-11", "2025-03-10T23:00:00Z", "2025-03-11T23:00:00Z", 1}});
}

TEST(Buckets, WindowCutsTheSummaryButNotTheBucket) {
    // Monday 2026-03-02 to Thursday 2026-03-05; the window starts on Wednesday.
    ChatLog chat = chatAt("-home-me-app/a.jsonl");
    for (const char* day : {"02", "03", "04", "05", "05"})
        chat.replies.push_back(R(at(std::string("2026-03-") + day + "T12:00:00Z")));
    chat.typed = {{at("2026-03-09T08:00:00Z"), 4}};  // the next Monday: a bucket without replies
    const Analysis analysis = analysisOf({chat}, kUTC);
    // The week keeps its Monday-to-Monday bounds though the window starts on Wednesday, and counts
    // only the replies of the 4th and 5th.
    const auto weeks = analysis.buckets(Grouping::week, {at("2026-03-04T00:00:00Z"), kOpen});
    expectBuckets(weeks, {{"2026-03-02", "2026-03-02T00:00:00Z", "2026-03-09T00:00:00Z", 3},
                          {"2026-03-09", "2026-03-09T00:00:00Z", "2026-03-16T00:00:00Z", 0}});
    EXPECT_EQ(weeks[0].summary.habits.chatsEnded, 1);
    // The typed message on the 9th makes a bucket of its own with no replies.
    EXPECT_EQ(weeks[1].summary.typedMessages, 1);

    const auto days = analysis.buckets(Grouping::day);
    // Buckets appear only where something happened: four reply days and the typed day.
    ASSERT_EQ(days.size(), 5u);  // no empty buckets between the 5th and the 9th
    EXPECT_EQ(days[3].label, "2026-03-05");
    EXPECT_EQ(days[3].summary.habits.chatsEnded, 1);
    EXPECT_EQ(days[4].label, "2026-03-09");

    // Without a window the week buckets match weeklySummaries, and the first week holds all five
    // replies.
    const auto weekly = analysis.weeklySummaries();
    const auto open = analysis.buckets(Grouping::week);
    ASSERT_EQ(weekly.size(), open.size());
    for (size_t i = 0; i < open.size(); ++i) {
        EXPECT_EQ(weekly[i].first, open[i].label);
        EXPECT_EQ(weekly[i].second, open[i].summary);
    }
    EXPECT_EQ(open[0].summary.replies, 5);
}

TEST(Buckets, BucketsAddUpToTheWholeSummary) {
    std::vector<ChatLog> chats;
    for (int c = 0; c < 6; ++c) {
        std::vector<Reply> replies;
        // Replies 173 minutes apart in chats starting 4000 minutes apart, so each chat crosses
        // several days and weeks; every fifth reply writes, every tenth partly for an hour.
        for (int i = 0; i < 30; ++i)
            replies.push_back(R(plusMinutes(at("2026-01-20T00:00:00Z"), c * 4000.0 + i * 173.0))
                                  .input(100 + i)
                                  .write(i % 5 ? 0 : 5000, i % 10 ? 0 : 2000)
                                  .read(1000 * i)
                                  .output(7));
        chats.push_back(chatAt("-home-me-app/c" + std::to_string(c) + ".jsonl", std::move(replies)));
    }
    const Analysis analysis = analysisOf(chats, kPlus2);
    const PeriodSummary whole = analysis.summary();
    for (const auto grouping : kAllGroupings) {
        int64_t replies = 0, mainChats = 0, ended = 0, cacheWrite = 0;
        for (const auto& bucket : analysis.buckets(grouping)) {
            replies += bucket.summary.replies;
            mainChats += bucket.summary.mainChats;
            ended += bucket.summary.habits.chatsEnded;
            cacheWrite += bucket.summary.tokens.cacheWrite();
            EXPECT_LT(bucket.start, bucket.end);
        }
        EXPECT_EQ(replies, whole.replies);
        EXPECT_EQ(ended, whole.habits.chatsEnded);
        EXPECT_EQ(cacheWrite, whole.tokens.cacheWrite());
        // One chat's replies spread over several buckets, so main chats are only bounded below.
        EXPECT_GE(mainChats, whole.mainChats);
    }
}

TEST(GapGroups, SortsRepliesByTheBreakBeforeThem) {
    const Instant t0 = at("2026-03-02T10:00:00Z");
    const struct {
        double gapMinutes;
        const char* group;
    } cases[] = {{0, "<5m"},   {4.99, "<5m"},    {5, "5-30m"}, {29.99, "5-30m"}, {30, "30-60m"},
                 {60, "1-2h"}, {119.99, "1-2h"}, {120, ">2h"}, {10000, ">2h"}};
    // The first reply always lands in first and the second in its gap's group; lower bounds are
    // inclusive, so 5, 30, 60 and 120 minutes start the next group.
    for (const auto& c : cases) {
        const Analysis analysis = repliesAt({t0, plusMinutes(t0, c.gapMinutes)}, kUTC);
        const auto result = analysis.gapGroups();
        for (const auto& group : result.groups) {
            const int64_t expected = group.name == c.group ? 1 : (group.name == "first" ? 1 : 0);
            EXPECT_EQ(group.replies, expected) << c.gapMinutes << " " << group.name;
        }
    }
}

TEST(GapGroups, CountsResavingRepliesAndTheirWrites) {
    const Instant t0 = at("2026-03-02T10:00:00Z");
    // Contexts of 100: writing 50 is not more than half, 51 is. Main and helper chats count alike.
    const Analysis analysis = analysisOf(
        {chatAt("-home-me-app/a.jsonl", {R(t0).input(49).write(51), R(plusMinutes(t0, 1)).input(50).write(50),
                                         R(plusMinutes(t0, 2)).input(49).write(51), R(plusMinutes(t0, 200)).read(100)}),
         chatAt("-home-me-app/a/subagents/b.jsonl", {R(plusMinutes(t0, 3)).read(7).write(10)})},
        kUTC);
    const auto result = analysis.gapGroups();
    const std::string names[] = {"first", "<5m", "5-30m", "30-60m", "1-2h", ">2h"};
    // First holds chat a's opening write of 51 and the helper's 10 of 17, both over half: 61; <5m
    // holds 50 and 51, one over half: 101; the read at minute 200 goes to >2h.
    const int64_t replies[] = {2, 2, 0, 0, 0, 1};
    const int64_t resaved[] = {2, 1, 0, 0, 0, 0};
    const int64_t written[] = {61, 101, 0, 0, 0, 0};
    int64_t sum = 0;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(result.groups[i].name, names[i]);
        EXPECT_EQ(result.groups[i].replies, replies[i]) << names[i];
        EXPECT_EQ(result.groups[i].resavedOverHalf, resaved[i]) << names[i];
        EXPECT_EQ(result.groups[i].cacheWrite, written[i]) << names[i];
        sum += result.groups[i].cacheWrite;
    }
    EXPECT_EQ(result.totalCacheWrite, sum);

    // The window takes minutes 1 and 2 but not the helper at minute 3, so its end is excluded, and
    // first is empty.
    const auto windowed = analysis.gapGroups({plusMinutes(t0, 1), plusMinutes(t0, 3)});
    EXPECT_EQ(windowed.totalCacheWrite, 101);
    EXPECT_EQ(windowed.groups[0].replies, 0);
    EXPECT_EQ(windowed.groups[1].replies, 2);
    // With no chats the total written is zero.
    EXPECT_EQ(analysisOf({}, kUTC).gapGroups().totalCacheWrite, 0);
}

TEST(GapGroups, ANegativeContextCountsAsResavedOverHalfButGetsNoResaveCause) {
    // Damaged counts: input -100 and a write of 10 make a context of -90. The gap groups count it as the
    // reference audit does (non-zero context, 10 > -45); the re-save rule wants a positive context.
    const Instant t0 = at("2026-03-02T10:00:00Z");
    const Analysis analysis =
        analysisOf({chatAt("-home-me-app/a.jsonl", {R(t0).input(1), R(plusMinutes(t0, 1)).input(-100).write(10)})},
                   kUTC);
    // Group 1 is <5m, where the one-minute gap puts the second reply.
    EXPECT_EQ(analysis.gapGroups().groups[1].resavedOverHalf, 1);
    EXPECT_FALSE(analysis.chats().at(0).replies.at(1).resave);
    EXPECT_TRUE(analysis.summary().resaves.empty());
}

}  // namespace
}  // namespace plovik
