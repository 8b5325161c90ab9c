// The summary for Claude: the file in the .claude folder, kept current after every rebuild and recompute, and the
// request text put on the clipboard.
#include "app/models/InsightsModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/LocalPath.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/reports/CommentarySummary.h"

#include <QFile>

#include <exception>
#include <filesystem>
#include <utility>

namespace plovik {

namespace fs = std::filesystem;

// What a summary is made of, copied on the GUI thread for the worker.
struct InsightsModel::SummaryInputs {
    AnalysisSnapshot analysis;
    Instant now;
    bool chatTitles = false;
    Plan plan = Plan::pro;
    std::vector<LimitSample> readings;
    FindingSettings findingSettings;
    WeeksSnapshot weeks;  // the analysis's week buckets, when the rebuild that made it has them

    CommentarySummary build() const {
        return buildSummary(*analysis, now.seconds(), chatTitles, plan, readings, findingSettings, poolExecutor(),
                            weeks.get());
    }
};

namespace {

// Only a stored Boolean false switches the file off; any other value counts as on.
bool summaryFileSwitchedOff(const Preferences& preferences) {
    const std::optional<PreferenceValue> value = preferences.value(Preferences::name(PreferenceKeys::summaryFile));
    return value && value->type() == PreferenceValue::Type::boolean && value->asBoolean() == false;
}

// Why the summary was not written, and what became of the one before it.
QString failureText(QString reason, SummaryRemoval removal) {
    if (!reason.endsWith(u'.')) reason += u'.';
    QString text = QString::fromUtf8(InsightsModel::kSummaryWriteFailed) + reason;
    if (removal == SummaryRemoval::removed)
        text += QStringLiteral(" The summary from before was removed, so Claude reads no out-of-date numbers.");
    else if (removal == SummaryRemoval::kept)
        text += QStringLiteral(" The summary from before could not be removed: Claude may read out-of-date numbers.");
    return text;
}

}  // namespace

void InsightsModel::writeSummary(Done done) {
    if (m_summaryRunning) {
        // The file must end up made of the settings and numbers of the last request, so it runs once more.
        m_summaryAgain = true;
        if (done) m_summaryNext.push_back(std::move(done));
        return;
    }
    if (done) m_summaryWaiters.push_back(std::move(done));
    runSummaryWrite();
}

void InsightsModel::runSummaryWrite() {
    Preferences& preferences = m_context.preferences();
    if (summaryFileSwitchedOff(preferences)) {
        setSummaryProblem(QStringLiteral("Switched off"));
        summaryWriteEnded();
        return;
    }
    const std::optional<QString> folder =
        FolderAccess::resolveBookmark(preferences, PreferenceKeys::claudeFolderBookmark);
    if (!folder) {
        setSummaryProblem(QStringLiteral("Choose your .claude folder on Nudges first"));
        summaryWriteEnded();
        return;
    }
    if (!m_analysis) {
        summaryWriteEnded();
        return;
    }
    SummaryInputs inputs{
        m_analysis,       m_context.clock().now(), preferences.boolean(PreferenceKeys::summaryChatTitles),
        m_plan,           m_limitSamples,          m_findingSettings,
        weeksOfAnalysis()};
    m_summaryRunning = true;
    auto work = [inputs = std::move(inputs), claudeFolder = localPath(*folder)]() -> std::optional<QString> {
        try {
            writeSummaryFile(claudeFolder, inputs.build());
            return std::nullopt;
        } catch (const std::exception& e) {
            // The summary from before holds numbers the window no longer shows: Claude would read them as today's.
            return failureText(QString::fromStdString(e.what()), removeSummaryFile(claudeFolder));
        }
    };
    runInPool(this, std::move(work), [this](std::optional<QString> failure) {
        m_summaryRunning = false;
        if (failure) {
            setSummaryProblem(*failure);
        } else {
            setSummaryWritten(dateOf(m_context.clock().now()));
            setSummaryProblem(std::nullopt);
        }
        summaryWriteEnded();
    });
}

WeeksSnapshot InsightsModel::weeksOfAnalysis() const {
    if (!m_analysis || m_weeksAnalysis.lock() != m_analysis) return nullptr;
    return m_weeks;
}

void InsightsModel::summaryWriteEnded() {
    std::vector<Done> served = std::exchange(m_summaryWaiters, {});
    if (m_summaryAgain) {
        m_summaryAgain = false;
        m_summaryWaiters = std::exchange(m_summaryNext, {});
        runSummaryWrite();
    }
    for (Done& done : served) done();
}

void InsightsModel::copySummary(std::function<void(bool copied)> done) {
    if (!m_analysis) {
        if (done) done(false);
        return;
    }
    SummaryInputs inputs{
        m_analysis,       m_context.clock().now(), m_context.preferences().boolean(PreferenceKeys::summaryChatTitles),
        m_plan,           m_limitSamples,          m_findingSettings,
        weeksOfAnalysis()};
    auto work = [inputs = std::move(inputs)]() -> std::optional<QString> {
        try {
            return QString::fromStdString(summaryRequestText(inputs.build()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    runInPool(this, std::move(work), [this, done = std::move(done)](std::optional<QString> text) {
        if (text) m_context.clipboard().putText(*text);
        if (done) done(text.has_value());
    });
}

}  // namespace plovik
