/*
 * Loads the fixture home's store and plan-limit readings, analyses them with the model's own
 * settings and the fixed offset, and derives the numbers on the calling thread. It then hands the
 * result to the model as a finished rebuild, together with the analysis and the chat summaries.
 */
#include "tests/app/shots/FixtureNumbers.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "core/analysis/Analysis.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"

#include <QFile>
#include <QFuture>

#include <iterator>
#include <memory>

namespace plovik::shots {

void applyFixtureNumbers(AppContext& context, InsightsModel& insights,
                         const std::function<void(DerivedNumbers&)>& adjust, std::vector<ChatLog> extraChats) {
    Analysis::Settings settings = insights.analysisSettings();
    settings.tz = FixedOffset{7200};
    const std::filesystem::path database =
        QFile::encodeName(LibraryModel::databasePath(context.folders())).toStdString();
    std::vector<ChatLog> logs = Store::init(database)->loadChats();
    // Extra chats are appended after the store's chats, so the analysis sees both.
    std::move(extraChats.begin(), extraChats.end(), std::back_inserter(logs));
    auto analysis = std::make_shared<const Analysis>(std::move(logs), settings);
    auto chats = std::make_shared<const std::vector<ChatSummary>>(analysis->chatSummaries());
    const std::vector<LimitSample> readings = PlanLimits::readSamples(
        QFile::encodeName(context.folders().home).toStdString() + "/.claude/plovik/state/limits.jsonl");
    RebuiltNumbers numbers;
    numbers.derived =
        InsightsModel::deriveNumbers(*analysis, QtFuture::makeReadyFuture(ChatsSnapshot(chats)), insights.plan(),
                                     readings, insights.findingSettings(), context.clock().now());
    // adjust sees only the derived numbers, and it runs before the analysis and the chats are
    // attached.
    if (adjust) adjust(numbers.derived);
    numbers.analysis = std::move(analysis);
    numbers.chats = std::move(chats);
    insights.applyRebuilt(std::move(numbers), 1);
}

}  // namespace plovik::shots
