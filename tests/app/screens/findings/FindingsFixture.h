#pragma once

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QTest>

#include <limits>
#include <memory>
#include <string>
#include <vector>

// Small numbers for the Findings screen and its copy button: an analysis of one chat and findings made by hand.
namespace plovik::test::findingsfixture {

// One chat of six replies in the hours before the fixture's now; `unpriceable` makes every cost infinite, so that
// a summary of it cannot be written out.
inline std::shared_ptr<const Analysis> smallAnalysis(bool unpriceable = false) {
    std::vector<Reply> replies;
    for (int i = 0; i < 6; ++i)
        replies.push_back(testing::R(Instant{FixtureHome::now().micros - int64_t{i + 1} * 3'600'000'000})
                              .id("r" + std::to_string(i))
                              .input(1000)
                              .read(20000)
                              .output(200));
    std::vector<ChatLog> chats;
    chats.push_back(testing::chatAt("-p-shop/aaaa.jsonl", std::move(replies)));
    Analysis::Settings settings = testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200});
    if (unpriceable)
        for (PriceTable::Entry& entry : settings.prices.entries)
            entry.rate.input = std::numeric_limits<double>::infinity();
    return std::make_shared<const Analysis>(std::move(chats), settings);
}

// A problem finding of `kind` with a saving and `rows` evidence rows, each opening "<code>-chat-<i>.jsonl".
inline Finding finding(Finding::Kind kind, int rows = 3, Finding::Tone tone = Finding::Tone::problem) {
    Finding f;
    f.kind = kind;
    f.tone = tone;
    f.title = "Finding " + std::string(toRaw(kind));
    f.detail = "What happened in the period.";
    f.suggestion = "What to change.";
    if (tone == Finding::Tone::problem && kind != Finding::Kind::trend) f.savingUSD = 10.0 * (rows + 1);
    for (int i = 0; i < rows; ++i) {
        Evidence e;
        e.chat = std::string(toRaw(kind)) + "-chat-" + std::to_string(i) + ".jsonl";
        e.project = "-home-me-shop";
        e.name = "Chat " + std::to_string(i);
        e.t = Instant{FixtureHome::now().micros - int64_t{i + 1} * 86'400'000'000};
        e.detail = "detail";
        e.id = "e" + std::to_string(i);
        f.evidence.push_back(e);
    }
    return f;
}

inline void applyNumbers(InsightsModel& model, std::shared_ptr<const Analysis> analysis,
                         std::optional<FindingsByPeriod> findings = std::nullopt) {
    RebuiltNumbers numbers;
    numbers.analysis = std::move(analysis);
    if (findings) numbers.derived.findings = std::make_shared<const FindingsByPeriod>(std::move(*findings));
    model.applyRebuilt(std::move(numbers), 1);
}

// What a screen is built from, over an empty home that is never scanned.
struct ScreenModels {
    ScreenModels() {
        home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        navigator = std::make_unique<Navigator>(home.context().preferences());
        library = std::make_unique<LibraryModel>(home.context());
        // The store opens on the work pool: the screens are tested over an opened, settled library, so that its
        // opening never lands in the middle of a test.
        if (!QTest::qWaitFor([this] { return !library->refreshing(); }, 10'000))
            qWarning("the library did not open its store in time");
        insights = std::make_unique<InsightsModel>(home.context());
        environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{home.context(), *navigator, *library, *insights});
    }

    FixtureHome home{FixtureHome::Contents::empty};
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<LibraryModel> library;
    std::unique_ptr<InsightsModel> insights;
    std::unique_ptr<ScreenEnvironment> environment;
};

}  // namespace plovik::test::findingsfixture
