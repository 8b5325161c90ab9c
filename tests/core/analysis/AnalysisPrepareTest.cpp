/*
 * Checks Analysis::prepare, which gives each reply a re-save cause, the cache lifetime in force,
 * the gap since the previous kept reply, its context and a compaction flag, under both the
 * accurate and the reference rules. It then checks the span, the settings defaults, the rules and
 * grouping texts, and the system offset under a TZ set for the test, which is restored afterwards.
 * It also checks that summed figures come out bit for bit the same on any thread. Replies come
 * from the fixtures' R builder, whose write takes the tokens written and, second, how many of them
 * are for one hour.
 */
#include "core/analysis/Analysis.h"

#include "core/common/Errors.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Rules = Analysis::Rules;

// Every time in this file is an offset from this instant through plusMinutes, so gaps are exact
// minutes.
const Instant kT0 = at("2026-03-02T10:00:00Z");

// Wraps the replies in a single chat under a non-orphaned file name, so prepare keeps it and at(0)
// finds it; no markers leaves compaction to the context drop.
std::vector<Reply> prepared(std::vector<Reply> replies, Rules rules, std::vector<Instant> markers = {}) {
    ChatLog chat = chatAt("-home-me-app/abcdef12.jsonl", std::move(replies));
    chat.compactMarkers = std::move(markers);
    return Analysis::prepare({chat}, rules).at(0).replies;
}

TEST(AnalysisPrepare, WorkedChatTellsExpiryFromOtherByTheCacheLifetime) {
    // Reply 1 writes 40 000 of 50 000 with a five-minute write; reply 2 comes 7 minutes later writing 45 000 of
    // 52 000: the five-minute cache has expired.
    const auto fiveMinute =
        prepared({R(kT0).input(10000).write(40000), R(plusMinutes(kT0, 7)).input(7000).write(45000)}, Rules::accurate);
    ASSERT_EQ(fiveMinute.size(), 2u);
    // Context is 10 000 input plus 40 000 written, and 40 000 is more than half, so reply 1
    // re-saves as first; with no earlier write its lifetime reads 60.
    EXPECT_EQ(fiveMinute[0].resave, ResaveCause::first);
    EXPECT_EQ(fiveMinute[0].ttlMinutes, 60.0);
    EXPECT_FALSE(fiveMinute[0].gap);
    EXPECT_EQ(fiveMinute[0].context, 50000);
    // Reply 2's lifetime is the five minutes set by reply 1's write; its 7-minute gap exceeds
    // that, so the cause is expiry.
    EXPECT_EQ(fiveMinute[1].resave, ResaveCause::expiry);
    EXPECT_EQ(fiveMinute[1].ttlMinutes, 5.0);
    EXPECT_DOUBLE_EQ(*fiveMinute[1].gap, 7.0);
    EXPECT_FALSE(fiveMinute[1].compaction);

    // Same chat with all 40 000 written for one hour: the 7-minute gap fits in 60 minutes, so the
    // re-save falls to other.
    const auto oneHour = prepared(
        {R(kT0).input(10000).write(40000, 40000), R(plusMinutes(kT0, 7)).input(7000).write(45000)}, Rules::accurate);
    EXPECT_EQ(oneHour[1].resave, ResaveCause::other);
    EXPECT_EQ(oneHour[1].ttlMinutes, 60.0);
}

TEST(AnalysisPrepare, CacheLifetimeDecidesExpiryUnderAccurateRulesOnly) {
    const struct {
        Rules rules;
        int64_t firstOneHour;  // of the first reply's 1000 written tokens
        double minutes;
        ResaveCause cause;
    } cases[] = {
        {Rules::accurate, 1000, 50, ResaveCause::other},   {Rules::accurate, 0, 6, ResaveCause::expiry},
        {Rules::accurate, 0, 5.0, ResaveCause::other},     {Rules::accurate, 1000, 61, ResaveCause::expiry},
        {Rules::reference, 0, 6, ResaveCause::other},      {Rules::reference, 0, 59, ResaveCause::other},
        {Rules::reference, 1000, 61, ResaveCause::expiry},
    };
    // Each reply writes 1000 of a 1010 context, so reply 2 always re-saves and only its cause
    // varies: under accurate rules a gap of exactly 5.0 is not expiry but 6 is, while reference
    // rules take 60 minutes whatever was written.
    for (const auto& c : cases) {
        const auto replies = prepared(
            {R(kT0).input(10).write(1000, c.firstOneHour), R(plusMinutes(kT0, c.minutes)).input(10).write(1000)},
            c.rules);
        EXPECT_EQ(replies[1].resave, c.cause) << toRaw(c.rules) << " " << c.minutes;
    }
}

TEST(AnalysisPrepare, ReplyWithoutCacheWriteKeepsTheLifetime) {
    const auto replies = prepared({R(kT0).write(1000, 1000), R(plusMinutes(kT0, 1)).write(1000),
                                   R(plusMinutes(kT0, 2)).read(2000).input(5), R(plusMinutes(kT0, 8)).write(3000)},
                                  Rules::accurate);
    // A reply's lifetime comes from the latest earlier reply that wrote: reply 1 gets reply 0's
    // hour, reply 2 the five minutes of reply 1, and reply 3 still five since reply 2 wrote
    // nothing.
    EXPECT_EQ(replies[1].ttlMinutes, 60.0);
    EXPECT_EQ(replies[2].ttlMinutes, 5.0);
    EXPECT_EQ(replies[3].ttlMinutes, 5.0);
    // Reply 3 comes six minutes after reply 2, past the inherited five minutes, so it expires.
    EXPECT_FALSE(replies[2].resave);
    EXPECT_EQ(replies[3].resave, ResaveCause::expiry);
    // Under reference rules every lifetime reads 60.
    for (const Reply& reply :
         prepared({R(kT0).write(1000, 1000), R(plusMinutes(kT0, 1)).write(1000)}, Rules::reference))
        EXPECT_EQ(reply.ttlMinutes, 60.0);
}

TEST(AnalysisPrepare, FirstReplyResavesWhenItWritesMoreThanHalf) {
    const struct {
        int64_t input, write;
        std::optional<ResaveCause> cause;
    } cases[] = {{40, 60, ResaveCause::first}, {50, 50, std::nullopt}, {0, 0, std::nullopt}};
    // 60 of 100 is more than half and re-saves; 50 of 100 is not; a zero context gets no cause.
    for (const auto& c : cases) {
        const auto replies = prepared({R(kT0).input(c.input).write(c.write)}, Rules::reference);
        EXPECT_EQ(replies[0].resave, c.cause) << c.write;
        EXPECT_FALSE(replies[0].compaction);
    }
}

TEST(AnalysisPrepare, MarkersDecideCompactionInsideTheHalfOpenStretch) {
    const Instant t1 = plusMinutes(kT0, 1);
    const Instant t2 = plusMinutes(kT0, 2);
    // Without markers a drop below 60 % of the previous context is a compaction.
    const std::vector<Reply> dropping = {R(kT0).read(10000), R(t1).read(4999).write(1), R(t2).read(3000)};
    auto replies = prepared(dropping, Rules::accurate);
    EXPECT_TRUE(replies[1].compaction);
    EXPECT_FALSE(replies[2].compaction);  // 3000 is exactly 60 % of 5000
    // Writing 1 of 5 000 is not over half, so this compaction brings no re-save.
    EXPECT_EQ(replies[1].resave, std::nullopt);

    // With markers the drop is not looked at: a marker at the previous reply's time does not count, one at
    // this reply's time does.
    replies = prepared(dropping, Rules::accurate, {kT0});
    EXPECT_FALSE(replies[1].compaction);
    EXPECT_FALSE(replies[2].compaction);
    // The marker list is out of order and still works; once markers exist the drop at reply 1 is
    // not a compaction.
    replies = prepared(dropping, Rules::accurate, {t2, kT0});
    EXPECT_FALSE(replies[1].compaction);
    EXPECT_TRUE(replies[2].compaction);

    // The reference rules ignore markers.
    replies = prepared(dropping, Rules::reference, {t2});
    EXPECT_TRUE(replies[1].compaction);
    EXPECT_FALSE(replies[2].compaction);

    // A compaction that re-saves has compaction as its cause, before a model switch or an expiry.
    replies = prepared({R(kT0).read(100000), R(plusMinutes(kT0, 180), testing::kSonnet).input(100).write(20000)},
                       Rules::accurate);
    // Context 20 100 is under 60 % of 100 000, and 20 000 written is over half of it.
    EXPECT_EQ(replies[1].resave, ResaveCause::compaction);
}

TEST(AnalysisPrepare, ModelSwitchNeedsADifferentOrMissingModelOnOneSide) {
    const struct {
        std::optional<std::string> before, after;
        ResaveCause cause;
    } cases[] = {
        {testing::kOpus, testing::kSonnet, ResaveCause::modelSwitch},
        {testing::kOpus, std::nullopt, ResaveCause::modelSwitch},
        {std::nullopt, testing::kOpus, ResaveCause::modelSwitch},
        {std::nullopt, std::nullopt, ResaveCause::other},
        {testing::kOpus, testing::kOpus, ResaveCause::other},
    };
    for (const auto& c : cases) {
        // Reply 0's one-hour write keeps the 2-minute gap from expiring, and 1100 of a 2100
        // context is over half, so only the models decide; two missing models count as the same.
        const auto replies = prepared(
            {R(kT0, c.before).input(1000).write(1000, 1000), R(plusMinutes(kT0, 2), c.after).input(1000).write(1100)},
            Rules::accurate);
        EXPECT_EQ(replies[1].resave, c.cause) << c.before.value_or("-") << " " << c.after.value_or("-");
    }
}

TEST(AnalysisPrepare, AccurateRulesDropOrphanedChatsAndRepeatedReplies) {
    const std::vector<ChatLog> chats = {
        chatAt("-home-me-app/aaaaaaaa.jsonl",
               {R(kT0).id("m1").output(1, 40), R(plusMinutes(kT0, 1)).id("m2"), R(plusMinutes(kT0, 2)).id("m1"),
                R(plusMinutes(kT0, 3)), R(plusMinutes(kT0, 4))}),
        chatAt("-home-me-app/bbbbbbbb.orphaned-1.jsonl", {R(kT0).id("m9")}),
        chatAt("-home-me-app/cccccccc.jsonl", {R(kT0).id("m2"), R(plusMinutes(kT0, 5)).id("m9")}),
        chatAt("-home-me-app/dddddddd.jsonl", {R(kT0).id("m1")}),
    };
    // Accurate rules drop the orphaned file and each reply whose id an earlier kept reply in list
    // order already has.
    const auto accurate = Analysis::prepare(chats, Rules::accurate);
    ASSERT_EQ(accurate.size(), 3u);
    EXPECT_EQ(accurate[0].replies.size(), 4u);  // the second m1 goes; replies without an id all stay
    // Accurate rules take the builder's second output figure (40); reference rules take the first
    // (1).
    EXPECT_EQ(accurate[0].replies[0].output, 40);
    EXPECT_EQ(accurate[1].file, "-home-me-app/cccccccc.jsonl");
    ASSERT_EQ(accurate[1].replies.size(), 1u);  // m2 was kept by the earlier chat; m9 only by a dropped one
    EXPECT_EQ(accurate[1].replies[0].id, "m9");
    EXPECT_FALSE(accurate[1].replies[0].gap);            // the first kept reply
    EXPECT_TRUE(accurate[2].replies.empty());            // a chat left without replies stays
    // With the repeated m1 gone, the reply at minute 3 follows m2 at minute 1.
    EXPECT_DOUBLE_EQ(*accurate[0].replies[2].gap, 2.0);  // since the previous kept reply

    const auto reference = Analysis::prepare(chats, Rules::reference);
    ASSERT_EQ(reference.size(), 4u);
    EXPECT_EQ(reference[0].replies.size(), 5u);
    EXPECT_EQ(reference[0].replies[0].output, 1);
    // Without dropping repeats, chat c keeps both m2 and m9.
    EXPECT_EQ(reference[2].replies.size(), 2u);
}

TEST(Analysis, SpanUsesEachChatsFirstAndLastReply) {
    const Analysis empty({chatAt("a.jsonl"), chatAt("b.jsonl")});
    EXPECT_FALSE(empty.span());
    // Chat b has no replies and is skipped; the span runs from c's kT0 to a's minute 20.
    const Analysis analysis({chatAt("a.jsonl", {R(plusMinutes(kT0, 10)), R(plusMinutes(kT0, 20))}), chatAt("b.jsonl"),
                             chatAt("c.jsonl", {R(kT0), R(plusMinutes(kT0, 15))})});
    ASSERT_TRUE(analysis.span());
    EXPECT_EQ(analysis.span()->first, kT0);
    EXPECT_EQ(analysis.span()->second, plusMinutes(kT0, 20));
}

TEST(Analysis, SettingsDefaultsAndRulesTexts) {
    const Analysis::Settings settings;
    EXPECT_EQ(settings.redLine, 150000);
    EXPECT_EQ(settings.comeback, 100000);
    EXPECT_EQ(settings.minRepliesForChat, 5);
    EXPECT_EQ(settings.prices, PriceTable::standard());
    EXPECT_EQ(settings.tz, currentSystemOffset());
    EXPECT_EQ(settings.rules, Rules::accurate);

    for (const Rules rules : {Rules::accurate, Rules::reference}) {
        EXPECT_EQ(rulesFromRaw(toRaw(rules)), rules);
        EXPECT_EQ(decodeRules(encodeRules(rules)), rules);
    }
    // The encoded form is a quoted JSON string; raw text is case-sensitive, and decoding throws
    // DecodeError on an unknown value or unquoted text.
    EXPECT_EQ(encodeRules(Rules::reference), "\"reference\"");
    EXPECT_FALSE(rulesFromRaw("Accurate"));
    EXPECT_THROW(decodeRules("\"exact\""), DecodeError);
    EXPECT_THROW(decodeRules("accurate"), DecodeError);
    // Each grouping round-trips through its raw text; an unknown name gives an empty result.
    for (const auto grouping : kAllGroupings) EXPECT_EQ(groupingFromRaw(toRaw(grouping)), grouping);
    EXPECT_FALSE(groupingFromRaw("year"));
}

// The default offset is the system's at the moment: set through TZ here, a zone without daylight saving.
TEST(Analysis, DefaultOffsetIsTheSystemsCurrentOne) {
    // Keeps the current TZ and whether it was set, so the end can restore or unset it; tzset after
    // each change makes the C library reread it.
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    ::setenv("TZ", "Asia/Kolkata", 1);
    ::tzset();
    // 19 800 seconds is five and a half hours; a Settings made now picks up the same offset.
    EXPECT_EQ(currentSystemOffset().seconds, 19'800);
    EXPECT_EQ(Analysis::Settings{}.tz.seconds, 19'800);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(currentSystemOffset().seconds, 0);
    if (saved) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The offset at an instant is the zone's at that instant, not today's: a zone with daylight saving gives both.
TEST(Analysis, SystemOffsetAtAnInstantFollowsDaylightSaving) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    ::setenv("TZ", "Europe/London", 1);
    ::tzset();
    // Europe/London changes its offset at 01:00 UTC on both days; the last microsecond before the
    // spring change still gives 0.
    const std::pair<const char*, int64_t> cases[] = {
        {"2026-01-15T12:00:00Z", 0},
        {"2026-07-15T12:00:00Z", 3'600},
        {"2026-03-29T00:59:59.999999Z", 0},  // the last moment before the clocks go forward
        {"2026-03-29T01:00:00Z", 3'600},
        {"2026-10-25T00:59:59Z", 3'600},
        {"2026-10-25T01:00:00Z", 0},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(systemOffsetAt(*Instant::parse(text)).seconds, seconds) << text;
    if (saved) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// Every figure is a sum in a fixed order: the same analysis gives the same bits on every run and thread.
TEST(Analysis, FiguresAreBitIdenticalAcrossRunsAndThreads) {
    // Forty chats of fifty replies with mixed models and varied tokens, so each sum has many terms
    // whose order would matter.
    std::vector<ChatLog> chats;
    for (int c = 0; c < 40; ++c) {
        std::vector<Reply> replies;
        for (int i = 0; i < 50; ++i)
            replies.push_back(R(plusMinutes(kT0, c * 997 + i * 7.3), i % 3 ? testing::kOpus : testing::kSonnet)
                                  .input(1000 + 17 * i)
                                  .read(3331 * i)
                                  .write(777 * (i % 4), 333 * (i % 2))
                                  .output(123 + i));
        chats.push_back(chatAt("-home-me-app/chat" + std::to_string(c) + ".jsonl", std::move(replies)));
    }
    // Builds a new Analysis on each call and returns the six figures' raw bytes, so equality
    // compares bits, not values within rounding.
    auto fingerprint = [&chats] {
        const Analysis analysis(chats, testing::settingsWith(Rules::accurate));
        const PeriodSummary all = analysis.summary();
        const double values[] = {all.costUnits, all.usd.reRead, all.usd.reSave,
                                 all.usd.input, all.usd.output, all.usd.total()};
        std::string bits(sizeof values, '\0');
        std::memcpy(bits.data(), values, sizeof values);
        return bits;
    };
    const std::string first = fingerprint();
    std::string fromThreads[4];
    {
        // The jthreads join when this block ends, before the results are read.
        std::vector<std::jthread> threads;
        for (auto& result : fromThreads) threads.emplace_back([&result, &fingerprint] { result = fingerprint(); });
    }
    for (const auto& result : fromThreads) EXPECT_EQ(result, first);
    EXPECT_EQ(fingerprint(), first);
}

}  // namespace
}  // namespace plovik
