/*
 * These tests cover Analysis::chatDetail on small chats built with the fixture helpers. Each case
 * makes a fresh Analysis whose settings come from settingsWith, then asks for the detail of one
 * file. The checks cover the per-reply points, re-save amounts by cause, composition and tool
 * shares, image groups carried between compactions, and the helper chats of the same project. The
 * detail's summary is also compared with the row that chatSummaries gives for the same chat.
 */
#include "core/analysis/ChatDetail.h"

#include "core/analysis/Analysis.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Rules = Analysis::Rules;
using Source = ImageRef::Source;

// Fixed base time; minute(m) offsets from it so each reply time reads as minutes past 10:00.
const Instant kT0 = at("2026-03-02T10:00:00Z");

Instant minute(double m) {
    return plusMinutes(kT0, m);
}

// Chats are taken by value and moved into the Analysis; the rules default to accurate unless a
// test passes others.
std::optional<ChatDetail> detailOf(std::vector<ChatLog> chats, std::string_view file, Rules rules = Rules::accurate) {
    return Analysis(std::move(chats), testing::settingsWith(rules)).chatDetail(file);
}

TEST(ChatDetail, UnknownFileOrNoRepliesGiveNothing) {
    // The empty chat and the unknown file both give nullopt, so a detail needs at least one reply.
    const std::vector<ChatLog> chats = {chatAt("-p/empty.jsonl"), chatAt("-p/a.jsonl", {R(minute(0)).input(1)}),
                                        chatAt("-p/a.jsonl", {R(minute(0)).input(1), R(minute(1)).input(2)})};
    EXPECT_EQ(detailOf(chats, "-p/none.jsonl"), std::nullopt);
    EXPECT_EQ(detailOf(chats, "-p/empty.jsonl"), std::nullopt);
    const auto first = detailOf(chats, "-p/a.jsonl");  // two chats of one file: the first is used
    ASSERT_TRUE(first);
    // One point shows that the first chat (one reply) was used, not the later one with two
    // replies.
    EXPECT_EQ(first->points.size(), 1u);
}

TEST(ChatDetail, PointsFollowTheReplies) {
    const Analysis analysis({chatAt("-p/a.jsonl", {R(minute(0)).write(1000), R(minute(2), "unpriced").read(900),
                                                   R(minute(70)).read(100).write(900)})},
                            testing::settingsWith(Rules::reference));
    const auto detail = analysis.chatDetail("-p/a.jsonl");
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->points.size(), 3u);
    const ReplyPoint& last = detail->points[2];
    EXPECT_EQ(last.index, 2);
    EXPECT_EQ(last.t, minute(70));
    // Context here is read 100 plus write 900, giving 1000.
    EXPECT_EQ(last.context, 1000);
    EXPECT_EQ(last.cacheWrite, 900);
    // The gap is measured from the previous reply at minute 2, not the first reply: 70 minus 2
    // gives 68.
    EXPECT_DOUBLE_EQ(*last.gapMinutes, 68.0);
    EXPECT_TRUE(last.comeback);  // reference rules: a gap above 60 minutes
    EXPECT_FALSE(detail->points[1].comeback);
    // The middle reply's model has no price, so it has no dollars while the others do.
    EXPECT_EQ(detail->points[1].usd, std::nullopt);
    EXPECT_GT(*last.usd, 0.0);
    EXPECT_EQ(detail->summary, analysis.chatSummaries().front());
}

TEST(ChatDetail, ModelSwitchNeverIntoOrOutOfSynthetic) {
    using Models = std::vector<std::optional<std::string>>;
    // A switch into or out of "<synthetic>" never counts, while a missing model after "A" does.
    // Two missing models in a row, or a repeat of the same model, give no switch.
    const std::vector<std::pair<Models, std::vector<bool>>> cases = {
        {{"A", "<synthetic>", "B"}, {false, false, false}},
        {{"A", std::nullopt}, {false, true}},
        {{std::nullopt, std::nullopt}, {false, false}},
        {{"A", "B", "B", "A"}, {false, true, false, true}},
    };
    for (const auto& [models, switches] : cases) {
        std::vector<Reply> replies;
        for (size_t i = 0; i < models.size(); ++i) replies.push_back(R(minute(static_cast<double>(i)), models[i]));
        const auto detail = detailOf({chatAt("-p/a.jsonl", replies)}, "-p/a.jsonl");
        ASSERT_TRUE(detail);
        std::vector<bool> got;
        for (const ReplyPoint& point : detail->points) got.push_back(point.modelSwitch);
        EXPECT_EQ(got, switches) << models.size();
    }
}

TEST(ChatDetail, ResavesByCause) {
    // First reply re-saves (cause first); the unpriced one re-saves after a model switch; the last one does not.
    const auto detail = detailOf({chatAt("-p/a.jsonl", {R(minute(0)).write(1000), R(minute(1), "unpriced").write(800),
                                                        R(minute(2), "unpriced").read(800).input(5)})},
                                 "-p/a.jsonl");
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->resaves.size(), 2u);
    const PeriodSummary::Amount& first = detail->resaves.at(ResaveCause::first);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(first.tokens, 1000);
    EXPECT_GT(first.usd, 0.0);
    // The switch re-save has count 1 and 800 tokens but zero dollars, because its model is
    // unpriced.
    EXPECT_EQ(detail->resaves.at(ResaveCause::modelSwitch), (PeriodSummary::Amount{1, 800, 0.0}));
}

TEST(ChatDetail, CompositionAndToolShares) {
    struct Case {
        std::map<std::string, int64_t> counters;
        std::vector<ChatDetail::Share> composition;
        std::vector<ChatDetail::ToolShare> tools;
    };
    // Counters prefixed "tool:" become tool shares under the name after the prefix, and every
    // other counter becomes a composition share. Both are divided by the sum of the non-tool
    // counters: 40 over 100 gives 0.4. Shares sort largest first, with ties by name. With no
    // non-tool counters the tool values equal the raw counts.
    const std::vector<Case> cases = {
        {{{"ai_text", 30}, {"user_text", 10}, {"tool_output", 60}, {"tool:Bash", 40}},
         {{"tool_output", 0.6}, {"ai_text", 0.3}, {"user_text", 0.1}},
         {{"Bash", 0.4}}},
        {{{"tool:Read", 3}, {"tool:Bash", 5}, {"tool:Grep", 3}}, {}, {{"Bash", 5.0}, {"Grep", 3.0}, {"Read", 3.0}}},
        {{{"b", 1}, {"a", 1}, {"tool:", 2}}, {{"a", 0.5}, {"b", 0.5}}, {{"", 1.0}}},
    };
    for (const Case& c : cases) {
        ChatLog chat = chatAt("-p/a.jsonl", {R(minute(0))});
        chat.composition = c.counters;
        const auto detail = detailOf({chat}, "-p/a.jsonl");
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->composition, c.composition);
        EXPECT_EQ(detail->toolOutput, c.tools);
    }
}

TEST(ChatDetail, ImagesAreCarriedUntilTheNextCompaction) {
    // Replies at 10:05, 10:10 (after a compaction marker) and 10:15.
    ChatLog chat = chatAt("-p/a.jsonl", {R(minute(5)).input(10), R(minute(10)).input(10), R(minute(15)).input(10)});
    chat.compactMarkers = {minute(8)};
    chat.images = {
        {minute(0), Source::typed, 1000},  // carried by 10:05 only
        {minute(12), Source::typed, 10},   // no later compaction: carried by 10:15
        {minute(0), Source::other, std::nullopt}, {std::nullopt, Source::tool, 500},  // no time: counts nowhere
        {minute(20), Source::other, 7},                                               // after every reply
    };
    const auto detail = detailOf({chat}, "-p/a.jsonl");
    ASSERT_TRUE(detail);
    ASSERT_EQ(detail->images.size(), 2u);
    // Typed images: two images of 1000 and 10 tokens, each carried once, so 1010 is carried.
    EXPECT_EQ(detail->images[0], (ChatDetail::ImageGroup{Source::typed, 2, 1010, 0, 1010}));
    // The other group counts two images, 7 tokens and one image without a size. It carries
    // nothing, since the sized image comes after every reply.
    EXPECT_EQ(detail->images[1], (ChatDetail::ImageGroup{Source::other, 2, 7, 1, 0}));
    EXPECT_EQ(detail->images[1].id(), "other");

    chat.compactMarkers.clear();
    const auto uncompacted = detailOf({chat}, "-p/a.jsonl");
    // With no compaction the 1000-token image rides on all three replies, 3000 in total, plus 10
    // from the later image.
    EXPECT_EQ(uncompacted->images[0].carried, 3000 + 10);

    // Tools group between typed and other; a product past the 64-bit range saturates.
    chat.images = {{minute(0), Source::other, 1}, {minute(0), Source::tool, std::numeric_limits<int64_t>::max() / 2}};
    const auto saturated = detailOf({chat}, "-p/a.jsonl");
    ASSERT_EQ(saturated->images.size(), 2u);
    EXPECT_EQ(saturated->images[0].source, Source::tool);
    // Half the maximum carried by three replies passes the int64 range and clamps to the maximum.
    EXPECT_EQ(saturated->images[0].carried, std::numeric_limits<int64_t>::max());
}

TEST(ChatDetail, HelpersOfTheSameProjectDearestFirst) {
    // Helpers are chats under the parent's stem plus "/subagents/" in the same project folder. The
    // empty helper and the one under "-y" are left out.
    const std::vector<ChatLog> chats = {
        chatAt("-x/pppppppp.jsonl", {R(minute(0)).input(10)}),
        chatAt("-x/pppppppp/subagents/agent-cheap.jsonl", {R(minute(1)).input(10)}),
        chatAt("-x/pppppppp/subagents/agent-none.jsonl", {R(minute(1), "unpriced").input(10)}),
        chatAt("-x/pppppppp/subagents/agent-dear.jsonl", {R(minute(1)).input(5000)}),
        chatAt("-x/pppppppp/subagents/agent-empty.jsonl"),
        chatAt("-y/pppppppp/subagents/agent-other.jsonl", {R(minute(1)).input(10)}),
    };
    const Analysis analysis(chats, testing::settingsWith(Rules::accurate));
    const auto detail = analysis.chatDetail("-x/pppppppp.jsonl");
    ASSERT_TRUE(detail);
    std::vector<std::string> ids;
    for (const ChatSummary& helper : detail->helpers) ids.push_back(helper.chatID);
    // chatID holds the first 15 characters of the file name. The order is dearest first, with the
    // unpriced helper last.
    EXPECT_EQ(ids, (std::vector<std::string>{"agent-dear.json", "agent-cheap.jso", "agent-none.json"}));
    EXPECT_EQ(detail->summary.helpers, 3);
    // Helper dollars add only the two priced helpers; the unpriced one still counts toward the
    // three.
    EXPECT_DOUBLE_EQ(detail->summary.helperUSD, *detail->helpers[0].usd + *detail->helpers[1].usd);

    // The all-time list counts the same helpers into the same row.
    const auto rows = analysis.chatSummaries();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& s) { return s.id == "-x/pppppppp.jsonl"; });
    EXPECT_EQ(*row, detail->summary);

    const auto helper = analysis.chatDetail("-x/pppppppp/subagents/agent-dear.jsonl");
    ASSERT_TRUE(helper);
    // A helper chat has no helpers of its own.
    EXPECT_TRUE(helper->helpers.empty());
    EXPECT_EQ(helper->summary.helpers, 0);
}

}  // namespace
}  // namespace plovik
