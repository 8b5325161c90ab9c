#pragma once

#include "core/analysis/Analysis.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <memory>
#include <string>
#include <vector>

// Small chats for the chat page: one with every mark of the timeline, images and a helper chat, and a plain one.
namespace plovik::test::chatsfixture {

inline constexpr const char* kMarked = "-home-me-shop/aaaa1111.jsonl";
inline constexpr const char* kHelper = "-home-me-shop/aaaa1111/subagents/agent-1.jsonl";
inline constexpr const char* kPlain = "-home-me-shop/bbbb2222.jsonl";

// A reply an hour apart from its neighbours in the chats below; `resaved` writes most of its context again. The
// analysis tells why from the gap, the size and the model.
inline Reply reply(int hoursBeforeNow, int64_t context, bool resaved = false, const char* model = testing::kSonnet) {
    Reply r = testing::R(Instant{FixtureHome::now().micros - int64_t{hoursBeforeNow} * 3'600'000'000}, model)
                  .input(1'000)
                  .read(context - 1'000)
                  .output(300);
    if (resaved) {
        // Most of the context written again, with the hour's lifetime: the next reply within the hour is no comeback.
        r.cacheWrite = context * 3 / 5;
        r.cacheWrite1h = r.cacheWrite;
        r.cacheRead -= r.cacheWrite;
        r.context = r.input + r.cacheRead + r.cacheWrite;
    }
    return r;
}

// Each chat has at least the replies a chat needs to count. Six replies: a start, a compaction, a switch to Opus,
// an expired comeback over the red line (after seven hours) and another re-save within the hour;
// two pasted images, one of unknown size; a helper chat.
inline std::vector<ChatLog> chats() {
    std::vector<Reply> marked = {reply(30, 20'000, true),
                                 reply(29, 90'000),
                                 reply(28, 30'000, true),
                                 reply(27, 40'000, true, testing::kOpus),
                                 reply(20, 160'000, true, testing::kOpus),
                                 reply(19, 170'000, true, testing::kOpus)};
    std::vector<ChatLog> out;
    out.push_back(testing::chatAt(kMarked, std::move(marked)));
    out.back().firstPrompt = "Make the checkout total round to cents";
    out.back().editedFiles = {"src/cart.ts"};
    out.back().composition = {{"user_text", 100}, {"ai_text", 300}, {"tool:Bash", 200}};
    out.back().images = {
        {Instant{FixtureHome::now().micros - int64_t{29} * 3'600'000'000}, ImageRef::Source::typed, 1'200},
        {Instant{FixtureHome::now().micros - int64_t{29} * 3'600'000'000}, ImageRef::Source::typed, std::nullopt}};
    std::vector<Reply> helper;
    std::vector<Reply> plain;
    for (int i = 0; i < 5; ++i) {
        helper.push_back(reply(28 - i, 12'000 + i * 1'000));
        plain.push_back(reply(10 - i, 10'000 + i * 2'000));
    }
    out.push_back(testing::chatAt(kHelper, std::move(helper)));
    out.push_back(testing::chatAt(kPlain, std::move(plain)));
    return out;
}

inline std::shared_ptr<const Analysis> analysis(PriceTable prices = PriceTable::standard()) {
    Analysis::Settings settings = testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200});
    settings.prices = std::move(prices);
    return std::make_shared<const Analysis>(chats(), settings);
}

}  // namespace plovik::test::chatsfixture
