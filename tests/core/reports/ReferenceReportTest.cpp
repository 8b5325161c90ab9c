// The report's rules on chats built in memory, so each figure can be worked out by hand from a few replies.

#include "core/reports/ReferenceReport.h"
#include "tests/core/reports/ReportTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace plovik {
namespace {

using testing::at;
using testing::chat;
using testing::doubleAt;
using testing::intAt;
using testing::isNullAt;
using testing::keysOf;
using testing::reply;
using testing::when;

// Every test here except the window and argument tests builds its report through this helper. It
// uses the default Arguments("logs"), so no since, until or split bound applies, and the chats go
// in list order, which the tie and repeated-id tests depend on.
ReferenceReport reportOf(std::vector<ChatLog> chats) {
    return ReferenceReport(ReferenceReport::Arguments("logs"), std::move(chats));
}

// A time filter that accepts every instant, passed to totals() so that no reply or typed message
// is dropped by time.
const std::function<bool(Instant)> kEverything = [](Instant) { return true; };

// A missing time gives a TypedMessage with no instant, which TypedMessagesNeedATimeAndText expects
// to be left out of every count.
TypedMessage typedAt(std::optional<std::string_view> t, int64_t chars) {
    return TypedMessage{t ? std::optional<Instant>(when(*t)) : std::nullopt, chars};
}

// Costs are summed as fractions over all replies and truncated once at the end, so small cache
// reads still add up to whole units.
TEST(ReferenceTotals, CostUnitsAreTruncatedOnlyAfterSumming) {
    // 9 cache-read tokens weigh 0.9 units; a further input token makes 1.9, and 1.9 / 2 replies is 0.95.
    ChatLog one = chat("a", {reply("2025-03-01T10:00:00Z", 0, 9)});
    JSONValue totals = reportOf({one}).totals(kEverything);
    // A lone 0.9 units truncates to 0, and so does its per-reply figure.
    EXPECT_EQ(intAt(totals, {"cost_units"}), 0);
    EXPECT_EQ(intAt(totals, {"cost_per_reply"}), 0);

    ChatLog two = chat("a", {reply("2025-03-01T10:00:00Z", 0, 9), reply("2025-03-01T10:01:00Z", 1)});
    totals = reportOf({two}).totals(kEverything);
    // The sum 1.9 truncates to 1, and 0.95 per reply truncates to 0.
    EXPECT_EQ(intAt(totals, {"cost_units"}), 1);
    EXPECT_EQ(intAt(totals, {"cost_per_reply"}), 0);
    // With no typed messages, the cost per typed message is null rather than a division by zero.
    EXPECT_TRUE(isNullAt(totals, {"cost_per_typed_message"}));

    // Every weight at once: 10 x 0.1 + 4 x 2 + (6 - 4) x 1.25 + 3 + 7 x 5 = 1 + 8 + 2.5 + 3 + 35 = 49.5.
    Reply mixed = reply("2025-03-01T10:00:00Z", 3, 10, 6, 7);
    // Of the 6 cache-write tokens, 4 are 1-hour writes at weight 2. That leaves 2 tokens of
    // 5-minute writes at 1.25, which the cache_write_5m check reads back.
    mixed.cacheWrite1h = 4;
    totals = reportOf({chat("a", {mixed})}).totals(kEverything);
    EXPECT_EQ(intAt(totals, {"cost_units"}), 49);
    // The token total ignores the weights: 3 input + 10 cache read + 6 cache write + 7 output =
    // 26.
    EXPECT_EQ(intAt(totals, {"tokens", "total"}), 26);
    EXPECT_EQ(intAt(totals, {"tokens", "cache_write_5m"}), 2);
}

TEST(ReferenceTotals, TypedMessagesNeedATimeAndText) {
    ChatLog log = chat("a", {reply("2025-03-01T10:00:00Z", 100)});
    // Only the third message has both a time and a non-zero length. The untimed one and the empty
    // one are dropped, so one message of 7 characters is left.
    log.typed = {typedAt(std::nullopt, 50), typedAt("2025-03-01T09:59:00Z", 0), typedAt("2025-03-01T09:58:00Z", 7)};
    const JSONValue totals = reportOf({log}).totals(kEverything);
    EXPECT_EQ(intAt(totals, {"typed_messages"}), 1);
    EXPECT_EQ(intAt(totals, {"typed_chars"}), 7);
    EXPECT_EQ(intAt(totals, {"typed_tokens_est"}), 1);
    // 7 characters are 1.75 tokens of a total of 100: 1.75 %, an exact tie that "%.1f" sends to 1.8. The
    // truncated estimate of 1 token would give 1.0.
    EXPECT_EQ(doubleAt(totals, {"token_shares_pct", "typed"}), 1.8);
    EXPECT_EQ(doubleAt(totals, {"token_shares_pct", "input"}), 100.0);
    // One reply with 100 input tokens (100 units) over one typed message gives 100.
    EXPECT_EQ(intAt(totals, {"cost_per_typed_message"}), 100);
}

TEST(ReferenceTotals, RepliesPerTypedMessageHasOneDecimal) {
    struct Case {
        int replies;
        int typed;
        double expected;
    };
    // 9 / 4 is 2.25, an exact tie that "%.1f" sends to the even digit.
    for (const Case& c : {Case{3, 2, 1.5}, Case{2, 3, 0.7}, Case{9, 4, 2.2}}) {
        ChatLog log;
        log.id = "a";
        // All replies share one time and size, so only the two counts vary. 3 / 2 = 1.5, 2 / 3 =
        // 0.666… rounds to 0.7, and 9 / 4 = 2.25 rounds to 2.2.
        for (int i = 0; i < c.replies; ++i) log.replies.push_back(reply("2025-03-01T10:00:00Z", 1));
        for (int i = 0; i < c.typed; ++i) log.typed.push_back(typedAt("2025-03-01T10:00:00Z", 1));
        log = testing::finish(log);
        EXPECT_EQ(doubleAt(reportOf({log}).totals(kEverything), {"replies_per_typed_message"}), c.expected)
            << c.replies << " / " << c.typed;
    }
}

TEST(ReferenceTotals, ContextFiguresAndComebacksCoverMainChatsOnly) {
    // Main: contexts 100, 201, 150000 (60 minutes after the one before: no comeback), 300001 (60.5 minutes
    // later: a comeback that re-saves 300001). The helper has bigger contexts and a comeback of its own.
    ChatLog main =
        chat("main", {reply("2025-03-01T10:00:00Z", 100), reply("2025-03-01T10:10:00Z", 201),
                      reply("2025-03-01T11:10:00Z", 0, 0, 150000), reply("2025-03-01T12:10:30Z", 0, 0, 300001)});
    ChatLog helper =
        chat("agent", {reply("2025-03-01T09:00:00Z", 400000), reply("2025-03-01T12:00:00Z", 0, 400000, 1000)}, true);
    // The true argument marks the helper as a side chat. Its contexts of 400000 and 401000 would
    // top the median, the maximum and both thresholds if it were counted there.
    const JSONValue totals = reportOf({main, helper}).totals(kEverything);
    // The reply count covers both chats (4 + 2), while main_replies counts only the main chat.
    EXPECT_EQ(intAt(totals, {"replies"}), 6);
    EXPECT_EQ(intAt(totals, {"main_replies"}), 4);
    EXPECT_EQ(intAt(totals, {"median_context_main"}), 75100);  // (201 + 150000) / 2, truncated
    EXPECT_EQ(intAt(totals, {"max_context_main"}), 300001);
    EXPECT_EQ(doubleAt(totals, {"pct_main_over_150k"}), 25.0);  // 150000 itself is not over
    // Only 300001 is over 150000 and over 300000, so each share is 1 of 4 main replies.
    EXPECT_EQ(doubleAt(totals, {"pct_main_over_300k"}), 25.0);
    EXPECT_EQ(intAt(totals, {"comebacks_main"}), 1);
    // The re-save is the whole cache write of the main chat's comeback reply. The helper's reply
    // three hours after its first does not add to it.
    EXPECT_EQ(intAt(totals, {"comeback_resave_main"}), 300001);
    EXPECT_EQ(intAt(totals, {"tokens", "total"}), 100 + 201 + 150000 + 300001 + 400000 + 401000);
}

TEST(ReferenceReport, WindowBoundsAndSplitSortEachReplyOnce) {
    ChatLog log = chat(
        "a", {reply("2025-03-01T09:59:59.999999Z", 1), reply("2025-03-01T10:00:00Z", 2),
              reply("2025-03-01T11:00:00Z", 4), reply("2025-03-01T11:59:59Z", 8), reply("2025-03-01T12:00:00Z", 16)});
    log.typed = {typedAt("2025-03-01T10:00:00Z", 5), typedAt("2025-03-01T12:00:00Z", 6)};
    ReferenceReport::Arguments args("logs");
    args.tz = "+05:00";  // the offset has no say in the bounds
    args.since = "2025-03-01T10:00:00Z";
    args.until = "2025-03-01T12:00:00";  // no offset: UTC
    args.split = "2025-03-01T13:00:00+02:00";
    const JSONValue document = ReferenceReport(args, {log}).document();

    // The since bound is inclusive and the until bound is exclusive. The reply one microsecond
    // before 10:00 and the one at exactly 12:00 both fall out, leaving 2 + 4 + 8.
    EXPECT_EQ(intAt(document, {"summary", "tokens", "input"}), 2 + 4 + 8);
    // The split 13:00+02:00 is 11:00 UTC. Only the 10:00 reply is before it; the reply at exactly
    // 11:00 goes after.
    EXPECT_EQ(intAt(document, {"before_after", "before", "tokens", "input"}), 2);
    EXPECT_EQ(intAt(document, {"before_after", "after", "tokens", "input"}), 4 + 8);
    EXPECT_EQ(intAt(document, {"before_after", "before", "typed_chars"}), 5);
    // The typed message at 12:00 sits on the until bound, so it is outside the window and the
    // after half has none.
    EXPECT_EQ(intAt(document, {"before_after", "after", "typed_chars"}), 0);
    // With a split the document has 15 keys and ends with before_after. Without one (checked
    // below) the key is absent and there are 14.
    EXPECT_EQ(keysOf(document).size(), 15u);
    EXPECT_EQ(keysOf(document).back(), "before_after");

    args.split.reset();
    EXPECT_EQ(keysOf(ReferenceReport(args, {log}).document()).size(), 14u);
}

TEST(ReferenceReport, ArgumentsAreCheckedInOrderWithTheirOwnText) {
    struct Case {
        std::string tz;
        std::optional<std::string> since;
        std::optional<std::string> until;
        std::optional<std::string> split;
        std::optional<std::string> error;  // nothing: the document is made
    };
    // Checks run in order: tz first, then since, until and split. An error in tz carries the "--tz
    // " prefix, while a bad time carries only its own text. A single-digit hour like "2:00"
    // passes, but "+02" without minutes and "24:00" fail.
    const Case cases[] = {
        {"+02:00", {}, {}, {}, {}},
        {"2:00", {}, {}, {}, {}},
        {"-05:30", "2025-03-01T00:00:00", "2025-03-02T00:00:00.5Z", "2025-03-01T12:00:00+01:00", {}},
        {"x", {}, {}, {}, "--tz x"},
        {"+02", {}, {}, {}, "--tz +02"},
        {"24:00", {}, {}, {}, "--tz 24:00"},  // a day or more is no offset
        {"bad", "also bad", {}, {}, "--tz bad"},
        {"+02:00", "yesterday", "2025-03-01", {}, "yesterday"},
        {"+02:00", {}, "2025-03-01", "soon", "2025-03-01"},
        {"+02:00", {}, {}, "soon", "soon"},
    };
    for (const Case& c : cases) {
        ReferenceReport::Arguments args("logs");
        args.tz = c.tz;
        args.since = c.since;
        args.until = c.until;
        args.split = c.split;
        try {
            const JSONValue document = ReferenceReport(args, {}).document();
            EXPECT_FALSE(c.error) << c.tz;
            // The document echoes tz exactly as given, so "2:00" stays "2:00".
            EXPECT_EQ(std::get<std::string>(at(document, {"tz"}).payload()), c.tz);
        } catch (const ReferenceReport::ReportError& error) {
            // ASSERT ends this case before *c.error is read when an error comes where none was
            // expected.
            ASSERT_TRUE(c.error) << error.what();
            EXPECT_EQ(error.text(), *c.error);
            // what() returns the same text as text(), with no prefix or wrapping.
            EXPECT_STREQ(error.what(), c.error->c_str());
        }
    }
    // A bad split does not stop the report from being made, only its document.
    ReferenceReport::Arguments args("logs");
    args.split = "soon";
    EXPECT_NO_THROW(ReferenceReport(args, {}));
}

TEST(ReferenceSections, GapGroupsTakeTheirLowerBound) {
    struct Case {
        std::optional<double> gap;
        std::optional<std::string> group;  // nothing: outside every group
    };
    // Groups take their lower bound. 5.0 falls in "5-30m" and 120.0 in ">2h", a missing gap goes
    // to "first", and 1e12 and -1.0 land in no group.
    const Case cases[] = {{{}, "first"},    {0.0, "<5m"},   {4.999, "<5m"},   {5.0, "5-30m"}, {29.999, "5-30m"},
                          {30.0, "30-60m"}, {60.0, "1-2h"}, {119.99, "1-2h"}, {120.0, ">2h"}, {999999999999.0, ">2h"},
                          {1e12, {}},       {-1.0, {}}};
    for (const Case& c : cases) {
        // A single reply whose context is all cache write re-saves more than half of it. Whichever
        // group it lands in therefore records one resaving reply.
        ChatLog log = chat("a", {reply("2025-03-01T10:00:00Z", 0, 0, 10)});
        log.replies[0].gap = c.gap;
        const JSONValue groups = reportOf({log}).gapGroups();
        int64_t counted = 0;
        for (const std::string& label : keysOf(groups)) {
            const int64_t replies = intAt(groups, {label, "replies"});
            counted += replies;
            if (c.group && label == *c.group) {
                EXPECT_EQ(replies, 1) << label;
            }
            // A reply outside every group still counts in the total the shares are taken of.
            if (replies == 0) {
                EXPECT_EQ(doubleAt(groups, {label, "pct_of_all_resaving"}), 0.0) << label;
            }
        }
        // The reply is counted in one group or, when outside every group, in none. The -2 in the
        // message only labels the case with no gap.
        EXPECT_EQ(counted, c.group ? 1 : 0) << (c.gap ? *c.gap : -2);
    }
}

TEST(ReferenceSections, ReSavingMeansMoreThanHalfOfANonEmptyContext) {
    // Exactly half is no re-save; 501 of 1000 is; a context of 0 (a damaged log's negative count) never is.
    const JSONValue groups = reportOf({chat("a", {reply("2025-03-01T10:00:00Z", 0, 500, 500)}),
                                       chat("b", {reply("2025-03-01T10:00:00Z", 0, 499, 501)}),
                                       chat("c", {reply("2025-03-01T10:00:00Z", -5, 0, 5)})})
                                 .gapGroups();
    // All six groups appear in this order even when empty.
    EXPECT_EQ(keysOf(groups), (std::vector<std::string>{"first", "<5m", "5-30m", "30-60m", "1-2h", ">2h"}));
    EXPECT_EQ(intAt(groups, {"first", "replies"}), 3);
    // Only chat b re-saves more than half (501 of 1000). Chat a's 500 of 1000 is exactly half, and
    // chat c's context is 0, so the share is 1 of 3 = 33.3.
    EXPECT_EQ(doubleAt(groups, {"first", "pct_resaved_over_half"}), 33.3);
    // Cache writes are summed regardless of re-saving: 500 + 501 + 5 = 1006.
    EXPECT_EQ(intAt(groups, {"first", "cache_write"}), 1006);
    EXPECT_EQ(doubleAt(groups, {"first", "pct_of_all_resaving"}), 100.0);
    // A group with no replies gives null here rather than 0.
    EXPECT_TRUE(isNullAt(groups, {"<5m", "pct_resaved_over_half"}));
}

TEST(ReferenceSections, ModelSwitchesSkipSyntheticReplies) {
    struct Case {
        std::vector<std::optional<std::string>> models;
        int64_t switches;
        int64_t resave;  // cache writes of the switching replies; reply i writes i + 1
        std::vector<std::string> keys;
    };
    const std::string a = "A";
    const std::string b = "B";
    const std::string synthetic = "<synthetic>";
    // Synthetic replies are skipped, so A, <synthetic>, A has no switch. A missing model counts as
    // a model of its own named "null", so A, null, A switches at replies 1 and 2, writing 2 + 3.
    // For B, A, A, B the switches are at replies 1 and 3, writing 2 + 4. Model keys come in
    // first-seen order.
    const Case cases[] = {
        {{a, synthetic, a}, 0, 0, {"A", "<synthetic>"}},
        {{a, std::nullopt, a}, 2, 2 + 3, {"A", "null"}},
        {{std::nullopt, std::nullopt}, 0, 0, {"null"}},
        {{b, a, a, b}, 2, 2 + 4, {"B", "A"}},
    };
    for (const Case& c : cases) {
        std::vector<Reply> replies;
        for (size_t i = 0; i < c.models.size(); ++i)
            replies.push_back(reply("2025-03-01T10:00:00Z", 1, 0, static_cast<int64_t>(i) + 1, 0, c.models[i]));
        const JSONValue rows = reportOf({chat("a", replies)}).chatRows();
        EXPECT_EQ(intAt(rows, {"#0", "model_switches"}), c.switches);
        EXPECT_EQ(intAt(rows, {"#0", "model_switch_resave"}), c.resave);
        EXPECT_EQ(keysOf(at(rows, {"#0", "models"})), c.keys);
    }
    const JSONValue rows = reportOf({chat("a", {reply("2025-03-01T10:00:00Z", 1, 0, 0, 0, a),
                                                reply("2025-03-01T10:00:00Z", 1, 0, 0, 0, synthetic),
                                                reply("2025-03-01T10:00:00Z", 1, 0, 0, 0, a)})})
                               .chatRows();
    // The models tally still counts synthetic replies, even though switches skip them.
    EXPECT_EQ(intAt(rows, {"#0", "models", "A"}), 2);
    EXPECT_EQ(intAt(rows, {"#0", "models", "<synthetic>"}), 1);
}

TEST(ReferenceSections, ChatsSortByTotalTokensAndKeepListOrderOnTies) {
    const JSONValue rows =
        reportOf({chat("a", {reply("2025-03-01T10:00:00Z", 5, 0, 0, 5)}),
                  chat("b", {reply("2025-03-01T10:00:00Z", 30)}), chat("c", {reply("2025-03-01T10:00:00Z", 10)}),
                  chat("d", {reply("2025-03-01T10:00:00Z", 0, 20, 0, 10)}), chat("e", {})})
            .chatRows();
    std::vector<std::string> order;
    for (const auto& row : std::get<JSONValue::Array>(rows.payload()))
        order.push_back(std::get<std::string>(at(row, {"chat"}).payload()));
    // Totals are a = 10, b = 30, c = 10 and d = 30. The ties b and d, and a and c, keep list
    // order, and e, having no replies, gets no row.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
}

TEST(ReferenceSections, DaysAndTimesFollowTheOffset) {
    // 21:59:59 UTC is 23:59:59 on 31 January in +02:00; 22:30 UTC is already 1 February.
    ChatLog log = chat("a", {reply("2025-01-31T21:59:59Z", 1), reply("2025-01-31T22:30:00Z", 2)});
    // reportOf sets no tz, so the +02:00 seen in these results is the offset the default Arguments
    // carry.
    log.typed = {typedAt("2025-02-05T10:00:00Z", 4)};  // a day with typed messages only has no block
    const ReferenceReport report = reportOf({log});
    const JSONValue days = report.daily();
    EXPECT_EQ(keysOf(days), (std::vector<std::string>{"2025-01-31", "2025-02-01"}));
    EXPECT_EQ(intAt(days, {"2025-02-01", "tokens", "input"}), 2);
    EXPECT_EQ(std::get<std::string>(at(report.chatRows(), {"#0", "first"}).payload()), "2025-01-31T23:59:59+02:00");
    EXPECT_EQ(std::get<std::string>(at(report.chatRows(), {"#0", "last"}).payload()), "2025-02-01T00:30:00+02:00");
    // The main section has only the "2025-01" key, though the chat's second reply falls in
    // February local time.
    EXPECT_EQ(keysOf(at(report.startingWeightAllTime(), {"main"})), (std::vector<std::string>{"2025-01"}));
}

TEST(ReferenceSections, ImagesCarryTheirTokensUntilTheNextCompaction) {
    // Contexts 1000 four times, then 100 (a compaction: below 60 % of 1000), 200, 300.
    ChatLog log = chat("a", {reply("2025-03-01T10:00:00Z", 1000), reply("2025-03-01T10:01:00Z", 1000),
                             reply("2025-03-01T10:02:00Z", 1000), reply("2025-03-01T10:03:00Z", 1000),
                             reply("2025-03-01T10:04:00Z", 100), reply("2025-03-01T10:05:00Z", 200),
                             reply("2025-03-01T10:06:00Z", 300)});
    // 100 is below 60 % of 1000, so reply 4 must be marked a compaction. The image carry-over
    // counts below rely on it.
    ASSERT_TRUE(log.replies[4].compaction);
    log.images = {
        {when("2025-03-01T10:00:00Z"), ImageRef::Source::typed, 100},  // re-read at 10:01, 10:02, 10:03
        {when("2025-03-01T10:04:30Z"), ImageRef::Source::tool, std::nullopt},
        {when("2025-03-01T10:04:30Z"), ImageRef::Source::other, 10},  // re-read at 10:05 and 10:06
        {std::nullopt, ImageRef::Source::typed, 1000},
    };
    // A second chat with the same id "a" feeds the same image keys. Its 7-token image is re-read
    // by both replies at 11:00 and 11:01, giving the 7 × 2.
    ChatLog sameId = chat("a", {reply("2025-03-01T11:00:00Z", 1), reply("2025-03-01T11:01:00Z", 1)});
    sameId.images = {{when("2025-03-01T10:59:00Z"), ImageRef::Source::typed, 7}};
    // Chat "Z" has no replies, so its image counts but is never re-read. Its key sorts before the
    // lowercase ids.
    ChatLog earlier = chat("Z", {});
    earlier.images = {{when("2025-03-01T10:00:00Z"), ImageRef::Source::other, 5}};

    const JSONValue images = reportOf({log, sameId, earlier}).images();
    EXPECT_EQ(keysOf(images), (std::vector<std::string>{"Z:other", "a:other", "a:tool", "a:typed"}));
    // The untimed 1000-token image is in no count, leaving 100 + 7 from the two chats named "a".
    EXPECT_EQ(intAt(images, {"a:typed", "count"}), 2);
    EXPECT_EQ(intAt(images, {"a:typed", "tokens"}), 107);
    EXPECT_EQ(intAt(images, {"a:typed", "carried_rereads"}), 100 * 3 + 7 * 2);
    EXPECT_EQ(intAt(images, {"a:tool", "count"}), 1);
    EXPECT_EQ(intAt(images, {"a:tool", "tokens"}), 0);
    // The tool image has no token count, so it adds 0 tokens and one unknown dimension.
    EXPECT_EQ(intAt(images, {"a:tool", "unknown_dims"}), 1);
    EXPECT_EQ(intAt(images, {"a:tool", "carried_rereads"}), 0);
    EXPECT_EQ(intAt(images, {"a:other", "carried_rereads"}), 20);
    EXPECT_EQ(intAt(images, {"Z:other", "carried_rereads"}), 0);
}

TEST(ReferenceSections, CompositionSortsSharesAndReplacesARepeatedIdInPlace) {
    ChatLog first = chat("x", {reply("2025-03-01T10:00:00Z", 1)});
    first.composition = {{"b", 10}, {"a", 10}, {"c", 20}, {"tool:Read", 5}, {"tool:Bash", 5}};
    ChatLog empty = chat("y", {reply("2025-03-01T10:00:00Z", 1)});
    ChatLog helper = chat("h", {reply("2025-03-01T10:00:00Z", 1)}, true);
    helper.composition = {{"a", 1}};
    ChatLog silent = chat("z", {});
    silent.composition = {{"a", 1}};
    ChatLog again = chat("x", {reply("2025-03-01T10:00:00Z", 1)});
    again.composition = {{"tool:Bash", 3}};

    JSONValue section = reportOf({first, empty, helper, silent}).composition();
    // The side chat "h" and the reply-less chat "z" both have compositions, yet neither gets an
    // entry.
    EXPECT_EQ(keysOf(section), (std::vector<std::string>{"x", "y"}));
    // The plain entries sum to 10 + 10 + 20 = 40. Shares go largest first, and the tie between a
    // and b comes out in name order.
    EXPECT_EQ(intAt(section, {"x", "total_chars"}), 40);  // tool entries are not part of the total
    EXPECT_EQ(keysOf(at(section, {"x", "shares_pct"})), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(doubleAt(section, {"x", "shares_pct", "a"}), 25.0);
    EXPECT_EQ(keysOf(at(section, {"x", "tool_output_by_tool_pct"})), (std::vector<std::string>{"Bash", "Read"}));
    // Read's 5 characters are taken against the 40 of the plain total: 12.5 %.
    EXPECT_EQ(doubleAt(section, {"x", "tool_output_by_tool_pct", "Read"}), 12.5);
    EXPECT_EQ(intAt(section, {"y", "total_chars"}), 0);
    EXPECT_TRUE(keysOf(at(section, {"y", "shares_pct"})).empty());

    // The later chat with id "x" replaces the first one's entry in its place, before "y". Its only
    // entry is a tool one, so the total is 0 and Bash's share is null.
    section = reportOf({first, empty, again}).composition();
    EXPECT_EQ(keysOf(section), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(intAt(section, {"x", "total_chars"}), 0);
    EXPECT_TRUE(isNullAt(section, {"x", "tool_output_by_tool_pct", "Bash"}));
}

TEST(ReferenceSections, FormatHealthSumsCountersInKeyOrder) {
    // Counters from every map are summed by key, the empty map adds nothing, and keys come out
    // sorted: 2 + 3 gives 5 lines.
    const JSONValue health = ReferenceReport::formatHealth(
        {{{"type:user", 1}, {"lines", 2}}, {{"lines", 3}, {"bad_lines", 1}, {"type:None", 1}}, {}});
    EXPECT_EQ(keysOf(health), (std::vector<std::string>{"bad_lines", "lines", "type:None", "type:user"}));
    EXPECT_EQ(intAt(health, {"lines"}), 5);
}

}  // namespace
}  // namespace plovik
