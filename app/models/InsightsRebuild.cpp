// The rebuild, the recompute and the reload of the nudge state: the heavy work on the thread pool, applied on the GUI
// thread in one go.
#include "app/models/ChatReuse.h"
#include "app/models/InsightsModel.h"
#include "app/models/Money.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/LocalPath.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/store/Store.h"

#include <QFile>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <tuple>
#include <utility>

namespace plovik {

namespace fs = std::filesystem;

namespace {

// When the nudges were installed: the birth time of their folder where the file system records one, else the
// modification time of the oldest entry of its backup folder (made by the first install), else that of the folder.
std::optional<Date> installDate(const fs::path& plovikFolder) {
    struct statx attributes {};
    if (statx(AT_FDCWD, plovikFolder.c_str(), 0, STATX_BTIME, &attributes) == 0 &&
        (attributes.stx_mask & STATX_BTIME) != 0) {
        const Instant born{int64_t{attributes.stx_btime.tv_sec} * 1'000'000 + attributes.stx_btime.tv_nsec / 1000};
        return dateOf(born);
    }
    std::error_code error;
    std::optional<fs::file_time_type> oldest;
    for (fs::directory_iterator it(plovikFolder / "backup", error), end; !error && it != end; it.increment(error)) {
        std::error_code timeError;
        const fs::file_time_type time = it->last_write_time(timeError);
        if (!timeError && (!oldest || time < *oldest)) oldest = time;
    }
    if (!oldest) {
        const fs::file_time_type folderTime = fs::last_write_time(plovikFolder, error);
        if (error) return std::nullopt;
        oldest = folderTime;
    }
    return std::chrono::time_point_cast<Date::duration>(fs::file_time_type::clock::to_sys(*oldest));
}

// Installed as the Nudges screen tells it: the status line and the guard in Claude Code's settings and the scripts
// in place. Thresholds, backups and readings stay after an uninstall, so none of them tells.
bool nudgesInstalled(const fs::path& claudeFolder) {
    try {
        return NudgeInstaller(claudeFolder, NudgeFiles{}).currentStatus().installed();
    } catch (const std::exception&) {
        return false;  // settings Claude Code cannot read run no nudges either
    }
}

struct NudgeState {
    std::vector<LimitSample> readings;
    std::optional<NudgeThresholds> thresholds;  // none without a thresholds file
    std::optional<Date> installed;
};

NudgeState readNudgeState(const fs::path& claudeFolder) {
    NudgeState state;
    const fs::path plovikFolder = claudeFolder / "plovik";
    state.readings = PlanLimits::readSamples(plovikFolder / "state" / "limits.jsonl");
    std::error_code error;
    if (fs::exists(plovikFolder / "nudge.json", error)) {
        const NudgeConfig config = NudgeConfig::load(plovikFolder / "nudge.json");
        state.thresholds = NudgeThresholds{config.redK, config.comebackK};
    }
    if (nudgesInstalled(claudeFolder)) state.installed = installDate(plovikFolder);
    return state;
}

struct RebuildOutcome {
    std::optional<RebuiltNumbers> numbers;
    std::shared_ptr<const ChatReuse> reuse;  // what the next rebuild may share with these numbers' analysis
    QString error;                           // when there are no numbers
};

}  // namespace

DerivedNumbers InsightsModel::deriveNumbers(const Analysis& analysis, QFuture<ChatsSnapshot> allTimeChats, Plan plan,
                                            const std::vector<LimitSample>& readings, const FindingSettings& settings,
                                            Instant now, std::shared_ptr<const ChatRates> previousRates) {
    // The comparisons and chat lists need no plan money: they run while it is worked out. Every task started is
    // waited for on the way out, also when one throws: they read the analysis by reference.
    std::array<QFuture<std::vector<ChatSummary>>, kAllPeriods.size()> chatLists;
    std::array<QFuture<std::vector<Finding>>, kAllPeriods.size()> findings;
    QFuture<std::vector<Comparison>> comparisons;
    const auto waitForAll = qScopeGuard([&] {
        const auto wait = [](auto& task) {
            if (task.isValid()) task.waitForFinished();  // neither taken nor never started
        };
        for (auto& list : chatLists) wait(list);
        for (auto& found : findings) wait(found);
        wait(comparisons);
    });
    for (size_t i = 0; i < kAllPeriods.size(); ++i) {
        chatLists[i] =
            QtConcurrent::run(&workPool(), [&analysis, allTimeChats, period = kAllPeriods[i], now]() mutable {
                const PeriodWindows windows = periodWindows(period, now);
                const bool allTime = !windows.current.from && !windows.current.to;
                static const std::vector<ChatSummary> kNone;
                return InsightsQuestions::chatsInRange(analysis, allTime ? *allTimeChats.result() : kNone,
                                                       windows.current.from, windows.current.to, poolExecutor());
            });
    }
    // Every period's sums in one pass over the replies.
    comparisons = QtConcurrent::run(
        &workPool(), [&analysis, now] { return InsightsQuestions::comparisons(analysis, kAllPeriods, now); });

    DerivedNumbers derived;
    derived.planMoney = PlanMoney::make(analysis, plan, readings, now);
    std::optional<double> rate;
    ChatRates rates;
    if (derived.planMoney) {
        rate = derived.planMoney->rate();
        for (const ChatLog& chat : analysis.chats())
            if (!chat.isHelper) rates.emplace(chat.file, *rate);
    }
    // Rates equal to those on screen keep their snapshot; the new map is freed here, off the GUI thread.
    derived.chatRates = previousRates && *previousRates == rates ? std::move(previousRates)
                                                                 : std::make_shared<const ChatRates>(std::move(rates));

    const Money money{plan, rate};
    for (size_t i = 0; i < kAllPeriods.size(); ++i) {
        findings[i] = QtConcurrent::run(&workPool(), [&analysis, &settings, money, period = kAllPeriods[i], now] {
            const PeriodWindows windows = periodWindows(period, now);
            return allFindings(analysis, windows.current, windows.previous, settings, findingStyle(money),
                               poolExecutor());
        });
    }

    // Waiting inside a pool thread cannot starve the pool: a task not yet started runs on the waiting thread.
    FindingsByPeriod byPeriod;
    PeriodViews viewsByPeriod;
    std::vector<Comparison> comparisonOf = comparisons.takeResult();
    for (size_t i = 0; i < kAllPeriods.size(); ++i) {
        byPeriod.emplace(kAllPeriods[i], findings[i].takeResult());
        viewsByPeriod.emplace(kAllPeriods[i], PeriodView{std::move(comparisonOf[i]), chatLists[i].takeResult()});
    }
    derived.findings = std::make_shared<const FindingsByPeriod>(std::move(byPeriod));
    derived.views = std::make_shared<const PeriodViews>(std::move(viewsByPeriod));
    return derived;
}

std::shared_ptr<const PeriodView> InsightsModel::periodView(Period period) const {
    if (!m_periodViews) return nullptr;
    const auto found = m_periodViews->find(period);
    if (found == m_periodViews->end()) return nullptr;
    return std::shared_ptr<const PeriodView>(m_periodViews, &found->second);
}

InsightsModel::DeriveInputs InsightsModel::deriveInputs() const {
    return DeriveInputs{m_plan, m_limitSamples, m_findingSettings, m_readThresholds};
}

bool InsightsModel::analysedWith(NudgeThresholds thresholds) const {
    const Analysis::Settings wanted =
        InsightsQuestions::analysisSettings(thresholds, m_prices, m_context.clock().now());
    return m_analysis && m_analysis->settings().redLine == wanted.redLine &&
           m_analysis->settings().comeback == wanted.comeback;
}

bool InsightsModel::rebuildUnderWay() const {
    return !m_rebuilds.empty() && m_rebuilds.rbegin()->first > m_settledTicket;
}

void InsightsModel::reloadNudgeState(Done done) {
    const std::optional<QString> folder =
        FolderAccess::resolveBookmark(m_context.preferences(), PreferenceKeys::claudeFolderBookmark);
    if (!folder) {
        if (done) done();
        return;
    }
    const uint64_t ticket = ++m_reloadTicket;
    runInPool(
        this, [claudeFolder = localPath(*folder)] { return readNudgeState(claudeFolder); },
        [this, ticket, done = std::move(done)](NudgeState state) {
            // Reloads finishing out of order: the one started last has read the files last.
            if (ticket > m_reloadApplied) {
                m_reloadApplied = ticket;
                setLimitSamples(std::move(state.readings));
                if (state.thresholds) {
                    m_readThresholds = *state.thresholds;
                    // A red line on screen is always the one its numbers were counted with: new thresholds show
                    // when the numbers made with them do.
                    if (!m_analysis || analysedWith(m_readThresholds))
                        setThresholds(m_readThresholds);
                    else if (!rebuildUnderWay())
                        recompute();
                }
                setNudgesInstalled(state.installed);
            }
            if (done) done();
        });
}

void InsightsModel::rebuild(std::shared_ptr<Store> store, int64_t version, Done done) {
    for (auto& [ticket, running] : m_rebuilds) {
        if (running.store == store && running.version == version && running.pricesVersion == m_pricesVersion) {
            if (done) running.waiters.push_back(std::move(done));
            return;
        }
    }
    const uint64_t ticket = ++m_ticket;
    RunningRebuild& running = m_rebuilds[ticket];
    running.store = std::move(store);
    running.version = version;
    running.pricesVersion = m_pricesVersion;
    if (done) running.waiters.push_back(std::move(done));
    setBuilding(true);
    reloadNudgeState([this, ticket] { startRebuildWork(ticket); });
}

void InsightsModel::startRebuildWork(uint64_t ticket) {
    const RunningRebuild& running = m_rebuilds.at(ticket);
    DeriveInputs inputs = deriveInputs();
    auto work = [store = running.store, load = m_loadChats,
                 settings = InsightsQuestions::analysisSettings(inputs.thresholds, m_prices, m_context.clock().now()),
                 inputs, now = m_context.clock().now(), previousRates = m_chatRates, reuse = m_chatReuse,
                 previous = m_analysis]() mutable -> RebuildOutcome {
        try {
            // The chats of the analysis on screen that were not saved again since are shared with it. The analysis
            // itself is let go here: the model holds it until the new numbers replace it, and then frees it on the
            // pool (the chats the new one shares stay).
            ChatReuse::Load loaded;
            std::vector<ChatLog> chats;
            if (store && load)
                chats = load(*store);
            else if (store)
                loaded = ChatReuse::load(store, settings.rules, reuse, previous);
            previous.reset();
            const AnalysisSnapshot analysis =
                load ? std::make_shared<const Analysis>(std::move(chats), settings, poolExecutor())
                     : std::make_shared<const Analysis>(std::move(loaded.chats), settings, poolExecutor());
            reuse = store && !load ? ChatReuse::of(loaded, store, analysis) : nullptr;
            // The parts side by side; each task holds the analysis itself, so none outlives it.
            QFuture<ChatsSnapshot> summaries = QtConcurrent::run(&workPool(), [analysis] {
                return std::make_shared<const std::vector<ChatSummary>>(analysis->chatSummaries({}, poolExecutor()));
            });
            QFuture<WeeksSnapshot> weeks = QtConcurrent::run(&workPool(), [analysis] {
                return std::make_shared<const std::vector<Analysis::Bucket>>(
                    analysis->buckets(Analysis::Grouping::week));
            });
            QFuture<std::vector<LimitHit>> stops =
                QtConcurrent::run(&workPool(), [analysis] { return PlanLimits::distinctHits(analysis->chats()); });
            DerivedNumbers derived = deriveNumbers(*analysis, summaries, inputs.plan, inputs.readings,
                                                   inputs.findingSettings, now, previousRates);
            return RebuildOutcome{RebuiltNumbers{analysis, summaries.takeResult(), weeks.takeResult(),
                                                 std::move(derived), stops.takeResult()},
                                  std::move(reuse),
                                  {}};
        } catch (const std::exception& e) {
            return RebuildOutcome{std::nullopt, nullptr, QString::fromStdString(e.what())};
        }
    };
    runInPool(this, std::move(work), [this, ticket, inputs = std::move(inputs)](RebuildOutcome outcome) {
        // Only the newest rebuild to end settles the numbers; an older one ending after it is dropped.
        if (ticket <= m_settledTicket) {
            endRebuild(ticket);
            return;
        }
        m_settledTicket = ticket;
        if (!outcome.numbers) {
            setError(QStringLiteral("Plovik couldn't read its numbers: ") + outcome.error);
            endRebuild(ticket);
            return;
        }
        m_derivedTicket = ticket;
        // The old numbers are held here until the new ones are in place and only then let go on the pool: handed
        // over first, the pool could drop its copies before the assignments below, and the GUI thread would free a
        // million replies itself (about 0.4 s).
        auto old = std::make_tuple(m_analysis, m_chats, m_weeks, m_findings, m_periodViews, m_chatRates);
        if (inputs.thresholds != m_thresholds) setThresholds(inputs.thresholds);
        applyRebuilt(std::move(*outcome.numbers), m_rebuilds.at(ticket).version);
        m_weeksAnalysis = m_analysis;  // the rebuild made both, so the summary need not count the weeks again
        m_chatReuse = std::move(outcome.reuse);
        releaseInPool(std::move(old));
        numbersApplied(inputs);
        writeSummary([this, ticket] { endRebuild(ticket); });
    });
}

void InsightsModel::endRebuild(uint64_t ticket) {
    auto node = m_rebuilds.extract(ticket);
    if (m_rebuilds.empty()) setBuilding(false);
    for (Done& done : node.mapped().waiters) done();
}

void InsightsModel::numbersApplied(const DeriveInputs& usedInputs) {
    ++m_numbersVersion;
    emit numbersVersionChanged();
    // The plan, the readings or the finding settings moved while the numbers were being made.
    if (usedInputs != deriveInputs()) recompute();
}

void InsightsModel::recompute(Done done) {
    if (!m_analysis) {
        if (done) done();
        return;
    }
    const uint64_t ticket = ++m_ticket;
    DeriveInputs inputs = deriveInputs();
    // New thresholds count again what depends on them: the held chats are analysed anew, the rest of the held
    // analysis's settings kept. A chat's own numbers do not depend on them, so the chat list stays.
    std::optional<Analysis::Settings> reanalyse;
    if (!analysedWith(inputs.thresholds)) {
        const Analysis::Settings wanted =
            InsightsQuestions::analysisSettings(inputs.thresholds, m_prices, m_context.clock().now());
        reanalyse = m_analysis->settings();
        reanalyse->redLine = wanted.redLine;
        reanalyse->comeback = wanted.comeback;
    }
    struct Recomputed {
        AnalysisSnapshot analysis;  // none when the held one stays
        WeeksSnapshot weeks;
        DerivedNumbers derived;
    };
    auto work = [analysis = m_analysis, chats = m_chats, reanalyse, inputs, now = m_context.clock().now(),
                 previousRates = m_chatRates]() mutable {
        Recomputed out;
        QFuture<WeeksSnapshot> weeks;
        if (reanalyse) {
            Analysis::Sources held;
            held.prepared.reserve(analysis->chats().size());
            for (size_t i = 0; i < analysis->chats().size(); ++i) held.prepared.push_back(analysis->chats().shared(i));
            analysis.reset();  // the model holds it until the new one replaces it
            out.analysis = std::make_shared<const Analysis>(std::move(held), *reanalyse, poolExecutor());
            weeks = QtConcurrent::run(&workPool(), [made = out.analysis] {
                return std::make_shared<const std::vector<Analysis::Bucket>>(made->buckets(Analysis::Grouping::week));
            });
        }
        const Analysis& used = out.analysis ? *out.analysis : *analysis;
        out.derived = deriveNumbers(used, QtFuture::makeReadyFuture(chats), inputs.plan, inputs.readings,
                                    inputs.findingSettings, now, previousRates);
        if (out.analysis) out.weeks = weeks.takeResult();
        return out;
    };
    runInPool(this, std::move(work),
              [this, ticket, analysis = m_analysis, inputs = std::move(inputs),
               done = std::move(done)](Recomputed recomputed) mutable {
                  // Numbers of an analysis no longer held, or older than those on screen, are dropped.
                  if (analysis != m_analysis || ticket <= m_derivedTicket) {
                      if (done) done();
                      return;
                  }
                  m_derivedTicket = ticket;
                  // Let go once replaced, as above.
                  auto old = std::make_tuple(m_analysis, m_weeks, m_findings, m_periodViews, m_chatRates);
                  if (recomputed.analysis) {
                      if (inputs.thresholds != m_thresholds) setThresholds(inputs.thresholds);
                      setAnalysis(std::move(recomputed.analysis));
                      setWeeks(std::move(recomputed.weeks));
                      m_weeksAnalysis = m_analysis;
                      if (m_chatReuse) m_chatReuse = m_chatReuse->forSameChats(m_analysis);
                  }
                  applyDerived(std::move(recomputed.derived));
                  releaseInPool(std::move(old));
                  numbersApplied(inputs);
                  writeSummary(std::move(done));
              });
}

}  // namespace plovik
