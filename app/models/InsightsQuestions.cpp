// The questions the screens ask of the insights model. The work is in pure functions of snapshots, so a screen
// (or the rebuild) can run them on the thread pool; the model's members call them with its own state.
#include "app/models/InsightsModel.h"

#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "core/common/Executor.h"
#include "core/common/Saturating.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace plovik {

namespace InsightsQuestions {

// Wraps the one period in a one-element span; comparisons gives back one entry per period, so
// front() always has an element.
Comparison comparison(const Analysis& analysis, Period period, Instant now) {
    return std::move(comparisons(analysis, std::span(&period, 1), now).front());
}

// Sums every window in one call to summaries, then reads them back in the order they were pushed.
// For a period with a day count followed by one without, the windows are [current, previous, all],
// and the three sums are used in that order.
std::vector<Comparison> comparisons(const Analysis& analysis, std::span<const Period> periods, Instant now) {
    // Each period's window and the one before, summed side by side.
    std::vector<TimeWindow> windows;
    for (const Period period : periods) {
        const PeriodWindows w = periodWindows(period, now);
        windows.push_back(w.current);
        if (w.previous) windows.push_back(w.previous->window());
    }
    std::vector<PeriodSummary> sums = analysis.summaries(windows);
    std::vector<Comparison> result;
    result.reserve(periods.size());
    size_t next = 0;
    // Takes two sums for a period with a day count and one sum for a period without. This keeps in
    // step with the first loop only while periodDays has a value exactly when periodWindows gives
    // a previous window.
    for (const Period period : periods) {
        const size_t current = next++;
        const std::optional<int64_t> days = periodDays(period);
        if (!days) {
            // A period without a day count has no earlier sums to compare with, so its window is
            // left empty.
            result.push_back(Comparison{std::move(sums[current]), std::nullopt, TimeWindow{},
                                        QStringLiteral("Everything Plovik has read")});
            continue;
        }
        const size_t previous = next++;
        const QString n = QString::number(*days);  // plain digits, whatever the locale
        // With days 30 the label reads "Last 30 days vs the 30 days before".
        result.push_back(Comparison{
            std::move(sums[current]), std::move(sums[previous]), windows[current],
            QStringLiteral("Last ") + n + QStringLiteral(" days vs the ") + n + QStringLiteral(" days before")});
    }
    return result;
}

// Helper chats are left out whichever way the rows are found. With either bound set, the rows are
// counted anew for that window. With neither, they come from allTime.
std::vector<ChatSummary> chatsInRange(const Analysis& analysis, const std::vector<ChatSummary>& allTime,
                                      std::optional<Instant> from, std::optional<Instant> to,
                                      const Executor& executor) {
    const auto helper = [](const ChatSummary& chat) { return chat.isHelper; };
    if (from || to) {
        // The window's own rows are moved, not copied: a row holds several strings and lists.
        std::vector<ChatSummary> main = analysis.chatSummaries(TimeWindow{from, to}, executor);
        main.erase(std::remove_if(main.begin(), main.end(), helper), main.end());
        return main;
    }
    // The all-time rows are shared with the chats list, so they are copied: in ranges on the executor, as a row holds
    // several strings and lists.
    std::vector<const ChatSummary*> kept;
    kept.reserve(allTime.size());
    for (const ChatSummary& chat : allTime)
        if (!helper(chat)) kept.push_back(&chat);
    // Sized up front so that each range writes only its own indices. The ranges never touch the
    // same slot, so the workers need no lock.
    std::vector<ChatSummary> main(kept.size());
    runRanges(
        executor, kept.size(), [](size_t) { return size_t{1}; },
        [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) main[i] = *kept[i];
        });
    return main;
}

// A file with no rate still gets the plan, with its rate left empty.
Money chatMoney(const ChatRates& rates, Plan plan, std::string_view file) {
    const auto found = rates.find(file);
    if (found == rates.end()) return Money{plan, std::nullopt};
    return Money{plan, found->second};
}

std::optional<Marker> automaticMarker(std::optional<Date> nudgesInstalled) {
    if (!nudgesInstalled) return std::nullopt;
    return Marker::make(*nudgesInstalled, QStringLiteral("Nudges installed"), true);
}

// The stable sort keeps markers that share a date in their given order. The automatic marker is
// pushed last, so it goes after any marker on its own date.
std::vector<Marker> allMarkers(const std::vector<Marker>& markers, std::optional<Date> nudgesInstalled) {
    std::vector<Marker> all = markers;
    if (std::optional<Marker> automatic = automaticMarker(nudgesInstalled)) all.push_back(*std::move(automatic));
    std::stable_sort(all.begin(), all.end(), [](const Marker& a, const Marker& b) { return a.date < b.date; });
    return all;
}

Analysis::Settings analysisSettings(NudgeThresholds thresholds, const PriceTable& prices, Instant now) {
    Analysis::Settings settings;
    // Takes the offset at now, so every analysis built from these settings uses the offset in
    // force at that moment.
    settings.tz = systemOffsetAt(now);
    // A hand-edited thresholds file may hold any 64-bit number: the product saturates rather than overflow.
    settings.redLine = satMul(thresholds.redK, 1000);
    settings.comeback = satMul(thresholds.comebackK, 1000);
    settings.prices = prices;
    return settings;
}

// Returns nothing when no problem finding carries a saving. Findings of any other tone are
// ignored, however large their saving.
std::optional<double> largestProblemSaving(const std::vector<Finding>& findings) {
    std::optional<double> largest;
    for (const Finding& finding : findings)
        if (finding.tone == Finding::Tone::problem && finding.savingUSD && (!largest || *finding.savingUSD > *largest))
            largest = finding.savingUSD;
    return largest;
}

}  // namespace InsightsQuestions

// Every member that needs the analysis answers empty until one is held.
std::optional<Comparison> InsightsModel::comparison(Period period, Date at) const {
    if (!m_analysis) return std::nullopt;
    return InsightsQuestions::comparison(*m_analysis, period, instantOf(at));
}

std::vector<ChatSummary> InsightsModel::chatsInRange(std::optional<Instant> from, std::optional<Instant> to) const {
    if (!m_analysis) return {};
    return InsightsQuestions::chatsInRange(*m_analysis, *m_chats, from, to);
}

std::vector<Marker> InsightsModel::allMarkers() const {
    return InsightsQuestions::allMarkers(m_markers, m_nudgesInstalled);
}

std::optional<double> InsightsModel::planRate() const {
    if (!m_planMoney) return std::nullopt;
    return m_planMoney->rate();
}

// The period is not used: every period gets the same plan rate.
Money InsightsModel::moneyForPeriod(Period) const {
    return Money{m_plan, planRate()};
}

Money InsightsModel::moneyForChat(std::string_view file) const {
    return InsightsQuestions::chatMoney(*m_chatRates, m_plan, file);
}

Analysis::Settings InsightsModel::analysisSettings() const {
    return InsightsQuestions::analysisSettings(m_thresholds, m_prices, m_context.clock().now());
}

std::optional<PlanHistory> InsightsModel::planHistoryMatching(Plan plan) const {
    // A history recorded for another plan is not handed out, so a comparison never mixes two
    // plans.
    if (m_planHistory && m_planHistory->current == plan) return m_planHistory;
    return std::nullopt;
}

// The month's saving is read here on the calling thread. The task then gets its own copies: the
// analysis pointer, the readings and the clock time. Later changes to the model therefore do not
// reach a comparison already running.
QFuture<std::optional<PlanComparison>> InsightsModel::comparePlans(Plan plan) const {
    if (!m_analysis) return QtFuture::makeReadyFuture(std::optional<PlanComparison>());
    const auto month = m_findings->find(Period::month);
    const std::optional<double> saving =
        month == m_findings->end() ? std::nullopt : InsightsQuestions::largestProblemSaving(month->second);
    return QtConcurrent::run(
        &workPool(), [analysis = m_analysis, plan, history = planHistoryMatching(plan), samples = m_limitSamples,
                      hits = m_limitHits, saving, now = m_context.clock().now()] {
            return PlanComparison::make(*analysis, plan, history, samples, hits, saving, now, kPlanComparisonDays);
        });
}

}  // namespace plovik
