#include "core/analysis/Analysis.h"
#include "tests/core/analysis/RealDataSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace plovik {
namespace {

constexpr std::string_view kSpotter = "spotter/4d5611e5-241a-462a-8d15-5122611a9569.jsonl";
constexpr std::string_view kSpotterHelperA =
    "spotter/4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-a2898e3.jsonl";
constexpr std::string_view kSpotterHelperB =
    "spotter/4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-acompact-e1f845.jsonl";
constexpr std::string_view kRecent =
    "recent/projects/-Users-thomi-Projects-entire-graph/592b4ec7-7cdf-488f-b533-6896caff1619.jsonl";

const Analysis& realAnalysis() {
    static const Analysis analysis(testing::realChats(), testing::realSettings());
    return analysis;
}

const ChatSummary& rowOf(const std::vector<ChatSummary>& rows, std::string_view id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [id](const ChatSummary& s) { return s.id == id; });
    EXPECT_NE(found, rows.end()) << id;
    return *found;
}

// The expected figures were worked out without the program by tests/core/analysis/realdata_totals.py (see its
// description): per chat, the replies that stay under the accurate rules, its typed messages, largest context,
// context plus final output summed, and dollars at the test prices. Its output for these chats:
//   spotter/4d5611e5-….jsonl replies 139 typed 0 maxContext 164831 totalTokens 12127036 usd 9.526149750000005
//   …/subagents/agent-a2898e3.jsonl replies 12 typed 0 maxContext 71257 totalTokens 675602 usd 0.49572550499999996
//   …/subagents/agent-acompact-e1f845.jsonl replies 1 typed 0 maxContext 173514 totalTokens 173522 usd 0.13688625
//   recent/…/592b4ec7-….jsonl replies 40 typed 3 maxContext 109291 totalTokens 3188679 usd 1.5952191999999998
TEST(ChatRealData, AllTimeRowsMatchAnIndependentReading) {
    const auto rows = realAnalysis().chatSummaries();
    struct Case {
        std::string_view id;
        int64_t replies, typed, maxContext, totalTokens;
        double usd;
    };
    const std::vector<Case> cases = {
        {kSpotter, 139, 0, 164831, 12127036, 9.526149750000005},
        {kSpotterHelperA, 12, 0, 71257, 675602, 0.49572550499999996},
        {kSpotterHelperB, 1, 0, 173514, 173522, 0.13688625},
        {kRecent, 40, 3, 109291, 3188679, 1.5952191999999998},
    };
    for (const Case& c : cases) {
        const ChatSummary& row = rowOf(rows, c.id);
        EXPECT_EQ(row.replies, c.replies) << c.id;
        EXPECT_EQ(row.typedMessages, c.typed) << c.id;
        EXPECT_EQ(row.maxContext, c.maxContext) << c.id;
        EXPECT_EQ(row.totalTokens, c.totalTokens) << c.id;
        ASSERT_TRUE(row.usd) << c.id;
        EXPECT_NEAR(*row.usd, c.usd, 1e-9) << c.id;
    }

    const ChatSummary& spotter = rowOf(rows, kSpotter);
    EXPECT_EQ(spotter.helpers, 2);
    EXPECT_DOUBLE_EQ(spotter.helperUSD, *rowOf(rows, kSpotterHelperA).usd + *rowOf(rows, kSpotterHelperB).usd);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const auto& a, const auto& b) { return a.totalTokens > b.totalTokens; }));
}

// With the standard table every reply of the real logs is priced. The models carry no tier, fast mode or US-only
// routing there, so dollars are token totals times list prices. By hand, the 592b4ec7 chat (Fable 5: 10 input,
// 50 output, 1 cache read, 20 one-hour write dollars per million; all its writes are one-hour):
//   80 x 10 + 30646 x 50 + 2985056 x 1 + 172897 x 20 = 7976096 millionths of a dollar.
// All time, per model (input, output, cache read, 5-minute write, 1-hour write):
//   Fable 5      60389, 752480, 171419637, 250452, 2021696   -> 253.212097
//   Opus 4.6     1813, 30574, 12310429, 488218, 57373        ->  10.553722
//   Opus 4.7     14, 8989, 420954, 0, 52807                  ->   0.963342
//   Opus 4.8     7116, 17339, 1442275, 0, 46660              ->   1.6567925
//   Sonnet 4     1533, 75848, 8377717, 405045, 0             ->   5.17455285
//   Sonnet 4.5   53, 136, 604156, 71257, 0                   ->   0.45065955
//   sum 272.0111659
TEST(ChatRealData, StandardTablePricesEveryReply) {
    Analysis::Settings settings = testing::realSettings();
    settings.prices = PriceTable::standard();
    const Analysis analysis(testing::realChats(), settings);

    const PeriodSummary all = analysis.summary();
    EXPECT_EQ(all.replies, 1482);
    EXPECT_EQ(all.unpricedReplies, 0);
    EXPECT_NEAR(all.usd.total(), 272.0111659, 1e-9);

    const auto rows = analysis.chatSummaries();
    const ChatSummary& recent = rowOf(rows, kRecent);
    ASSERT_TRUE(recent.usd);
    EXPECT_NEAR(*recent.usd, 7.976096, 1e-9);
}

TEST(ChatRealData, DetailOfTheSpotterChat) {
    const Analysis& analysis = realAnalysis();
    const auto detail = analysis.chatDetail(kSpotter);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->points.size(), 139u);
    EXPECT_EQ(detail->helpers.size(), 2u);
    EXPECT_EQ(detail->summary, rowOf(analysis.chatSummaries(), kSpotter));
}

TEST(ChatRealData, ProjectFoldersDisplayNames) {
    std::set<std::string> names;
    for (const ChatLog& chat : realAnalysis().chats())
        if (chat.file.starts_with("recent/projects/")) names.insert(ProjectName::displayName(chat.project));
    EXPECT_EQ(names, (std::set<std::string>{"entire-graph", "graph", "entire-sem"}));
}

}  // namespace
}  // namespace plovik
