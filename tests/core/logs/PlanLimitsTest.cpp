/*
 * Tests how PlanLimits handles plan stops. limitHit decides from a decoded JSON line whether it is
 * a stop, and finds its kind and reset time. parseResetText reads a reset time from message text,
 * searching forward from the stop's instant. distinctHits merges the stops of many chats and drops
 * retries, and hitSummary counts stops in a half-open period. Helpers parse ISO instants, decode a
 * line before asking limitHit, and build stops in whole minutes.
 */
#include "core/logs/PlanLimits.h"

#include "core/common/Json.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace plovik {
namespace {

using Kind = LimitHit::Kind;

// A bad ISO string records a failure but returns a default Instant, so the rest of the test still
// runs.
Instant at(std::string_view iso) {
    const std::optional<Instant> parsed = Instant::parse(iso);
    EXPECT_TRUE(parsed) << iso;
    return parsed.value_or(Instant{});
}

std::optional<LimitHit> hitOf(std::string_view line, Instant t) {
    JsonDecoder decoder;
    return PlanLimits::limitHit(decoder.decode(line), t);
}

// ---- is the line a stop, and of which kind ----------------------------------------------------------

struct StopCase {
    const char* line;
    std::optional<Kind> kind;  // nothing: the line is no stop
    std::optional<int64_t> resetsAt;
};

// A line is a stop only when "error" is exactly the string "rate_limit" or "apiError" is exactly
// "usage_limit_reached"; a different case, a trailing space or a non-string value does not count.
// Any string rateLimitType decides the kind ("five_hours" gives other even though the message says
// 5-hour). The message text is searched without regard to case, and only when rateLimitType is
// missing or not a string. A combining mark after "weekly" stops it from matching. A content list
// with any non-object entry reads as empty text.
TEST(PlanLimits, TellsStopsAndTheirKindFromAssistantLines) {
    const Instant t = at("2025-09-26T14:20:00Z");
    const int64_t threePmUtc = at("2025-09-26T15:00:00Z").micros;
    // resetsAt is taken only from apiErrorParams.rate_limit_info and counts in seconds, scaled to
    // microseconds: 17.9 gives 17'900'000 and true gives 1'000'000. A string value, or one that
    // overflows in microseconds (9223372036855), falls back to the message text. 1e300 gives no
    // reset, since there is no text to fall back on.
    const StopCase cases[] = {
        // The stop condition: exact texts under the two top-level keys only.
        {R"j({})j", std::nullopt, std::nullopt},
        {R"j({"type":"assistant","message":{"content":[{"type":"text","text":"5-hour limit"}]}})j", std::nullopt,
         std::nullopt},
        {R"j({"error":"rate_limit"})j", Kind::other, std::nullopt},
        {R"j({"apiError":"server_overloaded","error":"rate_limit"})j", Kind::other, std::nullopt},
        {R"j({"apiError":"usage_limit_reached"})j", Kind::other, std::nullopt},
        {R"j({"apiError":"usage_limit_reached "})j", std::nullopt, std::nullopt},
        {R"j({"error":"Rate_limit"})j", std::nullopt, std::nullopt},
        {R"j({"error":["rate_limit"],"apiError":{"x":"usage_limit_reached"}})j", std::nullopt, std::nullopt},
        {R"j({"isApiErrorMessage":true,"error":"rate_limit_exceeded"})j", std::nullopt, std::nullopt},
        // Kind from rateLimitType; the message decides only when that is missing.
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"rateLimitType":"five_hour"}},
            "message":{"content":[{"text":"weekly limit"}]}})j",
         Kind::fiveHour, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"rateLimitType":"seven_day_opus"}}})j",
         Kind::weekly, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"rateLimitType":"five_hours"}},
            "message":{"content":[{"text":"your 5-hour limit"}]}})j",
         Kind::other, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"rateLimitType":"seven_day\u0301"}}})j",
         Kind::other, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"rateLimitType":7}},
            "message":{"content":[{"text":"You've hit your 5-Hour limit"}]}})j",
         Kind::fiveHour, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{}},
            "message":{"content":[{"text":"WEEKLY LIMIT REACHED"}]}})j",
         Kind::weekly, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":"five_hour","message":{"content":[{"text":"Weekly"}]}})j",
         Kind::weekly, std::nullopt},
        {R"j({"error":"rate_limit","message":{"content":[{"text":"a 5-hours limit, weekly too"}]}})j", Kind::fiveHour,
         std::nullopt},
        {R"j({"error":"rate_limit","message":{"content":[{"text":"the weekly\u0301 limit"}]}})j", Kind::other,
         std::nullopt},
        // The message text: text blocks joined by one space; anything but a list of objects reads as empty.
        {R"j({"error":"rate_limit","message":{"content":[{"text":"Your 5-hour limit"},{"type":"image"},
            {"text":"resets"},{"text":"3pm (UTC)"}]}})j",
         Kind::fiveHour, threePmUtc},
        {R"j({"error":"rate_limit","message":{"content":[{"text":"5-hour limit resets 3pm (UTC)"},"weekly"]}})j",
         Kind::other, std::nullopt},
        {R"j({"error":"rate_limit","message":{"content":"5-hour limit resets 3pm (UTC)"}})j", Kind::other,
         std::nullopt},
        {R"j({"error":"rate_limit","message":[{"content":[{"text":"5-hour"}]}]})j", Kind::other, std::nullopt},
        // Reset time: a number under resetsAt wins; otherwise the message text.
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":17.9}},
            "message":{"content":[{"text":"resets 3pm (UTC)"}]}})j",
         Kind::other, 17'900'000},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":1758902400}}})j", Kind::other,
         1'758'902'400'000'000},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":-1.5}}})j", Kind::other,
         -1'500'000},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":true}}})j", Kind::other,
         1'000'000},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":"1758902400"}},
            "message":{"content":[{"text":"resets 3pm (UTC)"}]}})j",
         Kind::other, threePmUtc},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":9223372036855}},
            "message":{"content":[{"text":"resets 3pm (UTC)"}]}})j",
         Kind::other, threePmUtc},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":1e300}}})j", Kind::other,
         std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"rate_limit_info":{"resetsAt":123456789012345678901234567890}}})j",
         Kind::other, std::nullopt},
        {R"j({"error":"rate_limit","apiErrorParams":{"resetsAt":17},"message":{"content":[{"text":"resets 3pm (UTC)"}]}})j",
         Kind::other, threePmUtc},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<LimitHit> hit = hitOf(c.line, t);
        ASSERT_EQ(hit.has_value(), c.kind.has_value());
        if (!hit) continue;
        // The stop's time is always the instant passed in, never one read from the line.
        EXPECT_EQ(hit->t, t);
        EXPECT_EQ(hit->kind, *c.kind);
        EXPECT_EQ(hit->resetsAt ? std::optional<int64_t>(hit->resetsAt->micros) : std::nullopt, c.resetsAt);
    }
}

TEST(PlanLimits, ALineThatIsNoObjectIsNoStop) {
    EXPECT_FALSE(hitOf(R"j(["rate_limit"])j", Instant{}));
    // A default JsonRef, like a JSON array, is not a stop.
    EXPECT_FALSE(PlanLimits::limitHit(JsonRef(), Instant{}));
}

// ---- reset time from the message --------------------------------------------------------------------

struct ResetCase {
    const char* now;
    const char* text;
    const char* expected;  // nullptr: no reset time
};

TEST(PlanLimits, ReadsResetTimesForwardFromTheStop) {
    // A time of day resolves to its first occurrence strictly after the stop, so a stop at exactly
    // 15:00 resets at 15:00 the next day. "12am" is midnight, "12pm" is noon and "13pm" reads as
    // 13:00. A weekday name does not pin the day, and minutes of 60 or more give nothing. A month
    // and day use this year while still ahead, otherwise the next year that has that date: Feb 29
    // from 2096 skips 2100 and lands in 2104. Only capitalized three-letter month names match.
    const ResetCase cases[] = {
        // Same day when still ahead, else the next day; strictly after the stop.
        {"2025-09-26T14:20:00Z", "Limit reached · resets 3pm (UTC)", "2025-09-26T15:00:00Z"},
        {"2025-09-26T15:30:00Z", "resets 3pm (UTC)", "2025-09-27T15:00:00Z"},
        {"2025-09-26T15:00:00Z", "resets 3pm (UTC)", "2025-09-27T15:00:00Z"},
        {"2025-09-26T14:59:59.999999Z", "resets 3pm (UTC)", "2025-09-26T15:00:00Z"},
        {"2025-12-31T23:00:00Z", "resets 3pm (UTC)", "2026-01-01T15:00:00Z"},
        // Forms of the time.
        {"2025-09-26T14:20:00Z", "resets 3:30 PM (UTC)", "2025-09-26T15:30:00Z"},
        {"2025-09-26T14:20:00Z", "resets 12am (UTC)", "2025-09-27T00:00:00Z"},
        {"2025-09-26T11:20:00Z", "resets 12pm (UTC)", "2025-09-26T12:00:00Z"},
        {"2025-09-26T11:20:00Z", "resets 13pm (UTC)", "2025-09-26T13:00:00Z"},
        {"2025-09-26T14:20:00Z", "resets Fri, 9am (UTC)", "2025-09-27T09:00:00Z"},
        {"2025-09-26T14:20:00Z", "resets 9:75am (UTC)", nullptr},
        // Month and day: this year's date while ahead, else the next year that has it.
        {"2025-09-26T14:20:00Z", "resets Sep 26, 3pm (America/New_York)", "2025-09-26T19:00:00Z"},
        {"2025-09-26T19:00:00Z", "resets Sep 26, 3pm (America/New_York)", "2026-09-26T19:00:00Z"},
        {"2025-09-25T14:20:00Z", "resets Fri, Sep 26 at 9am (Asia/Tokyo)", "2025-09-26T00:00:00Z"},
        {"2025-03-01T00:00:00Z", "resets Feb 29, 9am (UTC)", "2028-02-29T09:00:00Z"},
        {"2096-03-01T00:00:00Z", "resets Feb 29 at 9am (UTC)", "2104-02-29T09:00:00Z"},
        {"2025-01-01T00:00:00Z", "resets Feb 30, 9am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "resets Apr 31, 9am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "resets Feb 0, 9am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "resets Mar 45, 9am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "resets Foo 3, 9am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "resets Sept 3, 9am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "resets sep 3, 9am (UTC)", nullptr},
        // Zones: an unknown name gives nothing, also when a later match would do.
        {"2025-01-01T00:00:00Z", "resets 9am (Mars/Base)", nullptr},
        {"2025-01-01T00:00:00Z", "resets 9am (Etc/Unknown)", nullptr},
        {"2025-01-01T00:00:00Z", "resets 9am (Mars/Base), resets 10am (UTC)", nullptr},
        {"2025-01-01T00:00:00Z", "no reset time here", nullptr},
        // Digits the \d class takes but a decimal reading does not: hour gives nothing, minutes read 0,
        // an unreadable day drops the month and day.
        {"2025-09-26T14:20:00Z", "resets \u0663pm (UTC)", nullptr},
        {"2025-09-26T14:20:00Z", "resets 3:\u0663\u0660pm (UTC)", "2025-09-26T15:00:00Z"},
        {"2025-09-20T14:20:00Z", "resets Sep \u0662\u0666, 3pm (UTC)", "2025-09-20T15:00:00Z"},
        // Europe/Berlin: clocks go forward on 30 March 2025 (02:00 CET -> 03:00 CEST), back on 26 October
        // (03:00 CEST -> 02:00 CET).
        {"2025-03-29T10:00:00Z", "resets 3pm (Europe/Berlin)", "2025-03-29T14:00:00Z"},
        {"2025-03-29T15:00:00Z", "resets 3pm (Europe/Berlin)", "2025-03-30T13:00:00Z"},
        {"2025-03-30T00:10:00Z", "resets 2:30am (Europe/Berlin)", "2025-03-30T01:00:00Z"},
        {"2025-10-25T23:00:00Z", "resets 2:30am (Europe/Berlin)", "2025-10-26T00:30:00Z"},
        {"2025-10-26T00:45:00Z", "resets 2:30am (Europe/Berlin)", "2025-10-26T01:30:00Z"},
        {"2025-10-26T01:45:00Z", "resets 2:30am (Europe/Berlin)", "2025-10-27T01:30:00Z"},
        // America/New_York: forward on 9 March 2025 (02:00 EST -> 03:00 EDT), back on 2 November
        // (02:00 EDT -> 01:00 EST).
        {"2025-03-09T06:30:00Z", "resets 2:15am (America/New_York)", "2025-03-09T07:00:00Z"},
        {"2025-11-02T04:00:00Z", "resets 1:30am (America/New_York)", "2025-11-02T05:30:00Z"},
        {"2025-11-02T05:45:00Z", "resets 1:30am (America/New_York)", "2025-11-02T06:30:00Z"},
        {"2025-11-01T20:00:00Z", "resets 3pm (America/New_York)", "2025-11-02T20:00:00Z"},
    };
    // Each case is resolved from its own stop instant, and the result is compared in microseconds.
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " " + c.text);
        const std::optional<Instant> reset = PlanLimits::parseResetText(c.text, at(c.now));
        ASSERT_EQ(reset.has_value(), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(reset->micros, at(c.expected).micros);
        }
    }
}

// A search from the largest Instant cannot go forward, so it gives nothing rather than wrapping
// around. From the smallest Instant, the next 3pm in Tokyo lies within two days.
TEST(PlanLimits, ResetSearchStaysWithinTheRangeOfAnInstant) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    EXPECT_FALSE(PlanLimits::parseResetText("resets 3pm (UTC)", Instant{kMax}));
    EXPECT_FALSE(PlanLimits::parseResetText("resets Feb 29, 3pm (Europe/Berlin)", Instant{kMax - 1'000'000}));
    const std::optional<Instant> early = PlanLimits::parseResetText("resets 3pm (Asia/Tokyo)", Instant{kMin});
    ASSERT_TRUE(early);
    EXPECT_GT(early->micros, kMin);
    EXPECT_LT(early->micros, kMin + 2 * 86'400'000'000);
}

// Each repeat begins the pattern and never closes the parenthesis, giving a text of about 260 KB
// that invites heavy backtracking; the call must end and return nothing.
TEST(PlanLimits, ResetTextMatchingEndsOnMessagesBuiltToBacktrack) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "resets 1 am (";
    EXPECT_FALSE(PlanLimits::parseResetText(text, Instant{}));
    EXPECT_EQ(PlanLimits::parseResetText("resets 3pm (UTC)", at("2025-09-26T14:20:00Z")),
              at("2025-09-26T15:00:00Z"));  // the matcher is usable afterwards
}

TEST(PlanLimits, ResetTextIsFoundAfterALongStretchOfOrdinaryText) {
    // Ordinary prose keeps starting the pattern ("resets" with a number, a day name, a time, parentheses)
    // without completing it; the matching work limit must still leave room to reach the real reset time
    // at the end of a message, from a few KB up to a long reply of some 100 KB.
    const std::string paragraph =
        "I looked at why the session counter resets 3 times during a run (it should reset once). "
        "The scheduler resets Mon, Jan 5 at the start of the sprint, and the cache resets 12 hours later "
        "(by default). At 9 am (local time) the job resets 2 counters: the retry count and the backoff. ";
    // Ten paragraphs make a few KB and 400 make over 100 KB. From 10:00Z, 3pm in Berlin summer
    // time is 13:00Z on the same day.
    for (int paragraphs : {10, 400}) {
        std::string text;
        for (int i = 0; i < paragraphs; ++i) text += paragraph;
        text += "You've hit your limit · resets 3pm (Europe/Berlin)";
        SCOPED_TRACE(text.size());
        EXPECT_EQ(PlanLimits::parseResetText(text, at("2025-09-26T10:00:00Z")), at("2025-09-26T13:00:00Z"));
    }
}

// ---- merging and counting stops ---------------------------------------------------------------------

LimitHit hit(int64_t minutes, Kind kind, std::optional<int64_t> resetMinutes = std::nullopt) {
    // Stops are built in whole minutes, scaled to microseconds, with an optional reset given in
    // minutes too.
    constexpr int64_t kMinute = 60'000'000;
    return {Instant{minutes * kMinute}, kind,
            resetMinutes ? std::optional<Instant>(Instant{*resetMinutes * kMinute}) : std::nullopt};
}

ChatLog chatWith(std::vector<LimitHit> hits) {
    // A chat with only its stops set; distinctHits reads nothing else here.
    ChatLog chat;
    chat.limitHits = std::move(hits);
    return chat;
}

struct MergeCase {
    const char* name;
    std::vector<std::vector<LimitHit>> chats;
    std::vector<LimitHit> expected;
};

// A stop with a reset after it covers later stops of its kind until that reset, and a stop exactly
// at the reset is kept. Without a reset, a five-hour stop covers 300 minutes, so 299 is dropped
// and 300 is kept; weekly and other stops cover 1440 minutes. A reset at or before the stop covers
// nothing and brings no fallback window, so 61 is kept. Chats are merged by time with ties in chat
// order, so the stop at 400 with reset 700 comes first and covers the one with reset 450. The
// output is sorted by time.
TEST(PlanLimits, DistinctHitsDropRetriesBeforeTheSameReset) {
    const MergeCase cases[] = {
        {"a reset covers retries until it passes",
         {{hit(0, Kind::fiveHour, 120), hit(10, Kind::fiveHour, 120), hit(120, Kind::fiveHour)}},
         {hit(0, Kind::fiveHour, 120), hit(120, Kind::fiveHour)}},
        {"five hours without a reset time",
         {{hit(0, Kind::fiveHour), hit(299, Kind::fiveHour), hit(300, Kind::fiveHour)}},
         {hit(0, Kind::fiveHour), hit(300, Kind::fiveHour)}},
        {"a day for weekly and other stops",
         {{hit(0, Kind::weekly), hit(1439, Kind::weekly), hit(1440, Kind::weekly), hit(5, Kind::other),
           hit(1000, Kind::other)}},
         {hit(0, Kind::weekly), hit(5, Kind::other), hit(1440, Kind::weekly)}},
        {"a reset not after the stop covers nothing",
         {{hit(60, Kind::fiveHour, 60), hit(60, Kind::fiveHour, 30), hit(61, Kind::fiveHour)}},
         {hit(60, Kind::fiveHour, 60), hit(60, Kind::fiveHour, 30), hit(61, Kind::fiveHour)}},
        {"kinds never cover one another",
         {{hit(0, Kind::weekly, 10000)}, {hit(0, Kind::fiveHour)}, {hit(1, Kind::other)}},
         {hit(0, Kind::weekly, 10000), hit(0, Kind::fiveHour), hit(1, Kind::other)}},
        {"chats merged in time order, ties in chat order",
         {{hit(400, Kind::fiveHour, 700), hit(30, Kind::other)}, {hit(400, Kind::fiveHour, 450)},
          {hit(20, Kind::fiveHour)}},
         {hit(20, Kind::fiveHour), hit(30, Kind::other), hit(400, Kind::fiveHour, 700)}},
        {"no chats", {}, {}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ChatLog> chats;
        for (const auto& hits : c.chats) chats.push_back(chatWith(hits));
        EXPECT_EQ(PlanLimits::distinctHits(chats), c.expected);
    }
}

// The five-hour window added to kMax - 10 would overflow; the retry at kMax - 5 must still be
// dropped, and the weekly stop, being of another kind, is kept.
TEST(PlanLimits, DistinctHitsNearTheEndOfTimeDoNotOverflow) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const LimitHit late{Instant{kMax - 10}, Kind::fiveHour, std::nullopt};
    const LimitHit retry{Instant{kMax - 5}, Kind::fiveHour, std::nullopt};
    const LimitHit weekly{Instant{kMax}, Kind::weekly, std::nullopt};
    EXPECT_EQ(PlanLimits::distinctHits({chatWith({late, retry, weekly})}),
              (std::vector<LimitHit>{late, weekly}));
}

// The expected summary holds the counts of five-hour, weekly and other stops, then the last stop.
// Over [10, 30) only the stops at 10 and 20 count, so the last is the weekly stop at 20.
TEST(PlanLimits, HitSummaryCountsStopsOfAHalfOpenPeriod) {
    const std::vector<LimitHit> hits = {hit(10, Kind::fiveHour), hit(20, Kind::weekly), hit(5, Kind::fiveHour),
                                        hit(30, Kind::other), hit(40, Kind::fiveHour)};
    const LimitHitSummary all = PlanLimits::hitSummary(hits, std::nullopt, std::nullopt);
    EXPECT_EQ(all, (LimitHitSummary{3, 1, 1, hit(40, Kind::fiveHour)}));
    EXPECT_EQ(all.total(), 5);

    const Instant from = hit(10, Kind::other).t;
    const Instant to = hit(30, Kind::other).t;
    EXPECT_EQ(PlanLimits::hitSummary(hits, from, to), (LimitHitSummary{1, 1, 0, hit(20, Kind::weekly)}));
    // The last of the list in its given order, not the latest in time.
    EXPECT_EQ(PlanLimits::hitSummary(hits, std::nullopt, to), (LimitHitSummary{2, 1, 0, hit(5, Kind::fiveHour)}));
    // A period whose start is after its end contains nothing and gives the default summary.
    EXPECT_EQ(PlanLimits::hitSummary(hits, to, from), LimitHitSummary{});
    EXPECT_EQ(PlanLimits::hitSummary({}, std::nullopt, std::nullopt).total(), 0);
}

}  // namespace
}  // namespace plovik
