// rebuild DATABASE [--threads N]
// Does over a database what the application does after a scan, step after step on one thread (the Analysis and the
// summary document on N threads when given, as the application builds them on its pool): load every chat, build the
// Analysis, the findings and advice of the four periods, the plan money and chat rates, the chat summaries, the weekly
// buckets, the plan-limit stops, then the summary document and the export report in both renderings. Prints each step's
// elapsed and CPU seconds, the resident memory before and right after loading, and the peak after loading; fails (exit
// status 1) when that peak reaches the memory after loading plus half of what loading added, which is what a step
// holding a second copy of the chats would do.
//
// It also prints a digest of the Analysis (every chat's prepared replies and every side-by-side array, bit for bit):
// the same database gives the same digest on any number of threads.
//
// "Now" is just after the newest reply, so the periods hold the store's last days whatever the clock says; the plan
// is Pro with status-line readings generated over the chats' span (one every 10 minutes, the weekly percentage
// climbing through each week), as plans_bench does.

#include "bench/corpus/BenchStore.h"
#include "bench/drivers/ProcessMemory.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "core/common/Errors.h"
#include "core/common/Executor.h"
#include "core/common/FreedMemory.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "core/logs/PlanLimits.h"
#include "core/reports/CommentarySummary.h"
#include "core/reports/Report.h"
#include "core/store/Store.h"

#include <fmt/core.h>

#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using namespace plovik;
using plovik::bench::resetPeak;
using plovik::bench::statusMiB;

constexpr int64_t kDay = 86'400'000'000;
constexpr int64_t kTenMinutes = 600'000'000;
constexpr int64_t kWeek = 7 * kDay;
constexpr int64_t kFiveHours = 18'000'000'000;
constexpr int64_t kAdviceItems = 5;

double threadCpuSeconds() {
    return bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
double processCpuSeconds() {
    return bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Times the steps and prints each as it ends: elapsed seconds, CPU seconds of the whole process (the load reads on
// several threads; every other step runs on this one), the resident memory after the step and its peak during it.
// The peak is reset before each step, so the highest of the steps' peaks is the peak since the first of them.
class Steps {
public:
    template <typename Work>
    auto run(std::string_view name, Work work) {
        m_peakReset = resetPeak() && m_peakReset;
        const auto wall = std::chrono::steady_clock::now();
        const double cpu = processCpuSeconds();
        auto result = work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        const double stepCpu = processCpuSeconds() - cpu;
        const double peak = statusMiB("VmHWM");
        m_total += seconds;
        if (name != "load") {
            m_afterLoad += seconds;
            m_peak = std::max(m_peak, peak);
        }
        fmt::print("{:<28} {:7.3f} s {:7.3f} s CPU {:8.1f} MiB {:8.1f} MiB peak\n", name, seconds, stepCpu,
                   statusMiB("VmRSS"), peak);
        std::fflush(stdout);
        return result;
    }
    double total() const { return m_total; }
    double afterLoad() const { return m_afterLoad; }
    // The highest resident size during the steps after the load; nothing when the peak cannot be reset.
    std::optional<double> peakAfterLoad() const { return m_peakReset ? std::optional(m_peak) : std::nullopt; }

private:
    double m_total = 0;
    double m_afterLoad = 0;
    double m_peak = 0;
    bool m_peakReset = true;
};

// The readings the status line would have written over the chats' span.
std::vector<LimitSample> readings(Instant first, Instant last) {
    std::vector<LimitSample> samples;
    for (int64_t t = first.micros; t <= last.micros; t += kTenMinutes) {
        LimitSample& sample = samples.emplace_back();
        sample.t = Instant{t};
        sample.sevenDay = static_cast<double>((t - first.micros) % kWeek) / kWeek * 100;
        sample.fiveHour = static_cast<double>((t - first.micros) % kFiveHours) / kFiveHours * 100;
    }
    return samples;
}

struct Period {
    std::string title;
    TimeWindow window;
    std::optional<PreviousRange> previous;
};

// 7, 30 and 90 days with the as many days before, and all time, in the application's order.
std::vector<Period> fourPeriods(Instant now) {
    std::vector<Period> periods;
    for (const int64_t days : {int64_t{7}, int64_t{30}, int64_t{90}}) {
        const Instant from{now.micros - days * kDay};
        periods.push_back({"Last " + std::to_string(days) + " days", {from, now},
                           PreviousRange{Instant{from.micros - days * kDay}, from}});
    }
    periods.push_back({"All time", {}, std::nullopt});
    return periods;
}

// FNV-1a over the bytes of values, in the order they are given.
class Digest {
public:
    template <typename T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i) m_hash = (m_hash ^ bytes[i]) * 1099511628211ULL;
    }
    void add(std::string_view text) {
        add(text.size());
        for (const char c : text) add(c);
    }
    void add(const std::string& text) { add(std::string_view(text)); }
    template <typename T>
    void add(const std::optional<T>& value) {
        add(value.has_value());
        if (value) add(*value);
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037ULL;
};

uint64_t digestOf(const Analysis& analysis) {
    Digest d;
    for (size_t c = 0; c < analysis.chats().size(); ++c) {
        const ChatLog& chat = analysis.chats()[c];
        d.add(std::string_view(chat.file));
        for (size_t r = 0; r < chat.replies.size(); ++r) {
            const Reply& reply = chat.replies[r];
            d.add(reply.id);
            d.add(reply.t.micros);
            d.add(reply.output);
            d.add(reply.context);
            d.add(reply.gap);
            d.add(reply.compaction);
            d.add(reply.ttlMinutes);
            d.add(reply.resave);
            const PriceTable::Entry* entry = analysis.priceEntry(c, r);
            d.add(entry ? entry - analysis.settings().prices.entries.data() : -1);
            d.add(analysis.replyCost(c, r));
            d.add(analysis.contexts(c)[r]);
            d.add(analysis.times(c)[r].micros);
            d.add(analysis.isComeback(c, r));
        }
        d.add(analysis.maxContext(c));
        d.add(analysis.inTimeOrder(c));
        const Analysis::Composition& composition = analysis.composition(c);
        d.add(composition.total);
        d.add(composition.toolOutput);
        d.add(composition.noisy);
        d.add(composition.biggestTool ? std::string_view(*composition.biggestTool) : std::string_view("-"));
        const Analysis::TypedFacts& typed = analysis.typedFacts(c);
        d.add(typed.count);
        d.add(typed.earliest.micros);
        d.add(typed.latest.micros);
    }
    for (const auto& [file, steps] : analysis.background()) {
        d.add(std::string_view(file));
        for (const BackgroundStep& step : steps) d.add(step);
    }
    return d.value();
}

int rebuild(const std::filesystem::path& database, int threads) {
    auto store = Store::init(database);
    Steps steps;
    const double before = statusMiB("VmRSS");
    fmt::print("{:<28} {:>9} {:>11} {:>12} {:>17}\n", "step", "elapsed", "CPU", "rss after", "peak during");
    std::vector<ChatLog> chats = steps.run("load", [&] { return store->loadChats(); });
    const double afterLoad = statusMiB("VmRSS");
    const double threadBefore = threadCpuSeconds();

    int64_t replies = 0;
    for (const ChatLog& chat : chats) replies += static_cast<int64_t>(chat.replies.size());
    if (replies == 0) {
        fmt::print(stderr, "rebuild: the database holds no replies\n");
        return 1;
    }
    const size_t chatCount = chats.size();

    const Analysis analysis = steps.run(
        "analysis", [&] { return Analysis(std::move(chats), bench::benchSettings(), threadExecutor(threads)); });
    fmt::print("analysis digest {:016x} (built on {} thread{})\n", digestOf(analysis), std::max(threads, 1),
               threads > 1 ? "s" : "");
    const Instant now{analysis.span()->second.micros + 1};
    const std::vector<Period> periods = fourPeriods(now);
    const std::vector<LimitSample> samples = readings(analysis.span()->first, analysis.span()->second);
    const FindingStyle& style = FindingStyle::plain();
    const FindingSettings findingSettings;

    const auto findings = steps.run("findings + advice (4)", [&] {
        std::vector<std::pair<std::vector<Finding>, Advice>> all;
        for (const Period& p : periods) {
            std::vector<Finding> found = allFindings(analysis, p.window, p.previous, findingSettings, style);
            Advice advice = buildAdvice(found, kAdviceItems, style);
            all.emplace_back(std::move(found), std::move(advice));
        }
        return all;
    });
    const auto [money, rates] = steps.run("plan money + chat rates", [&] {
        const std::optional<PlanMoney> planMoney = PlanMoney::make(analysis, Plan::pro, samples, now);
        std::map<std::string, double> chatRates;
        if (planMoney)
            for (const ChatLog& chat : analysis.chats())
                if (!chat.isHelper) chatRates.emplace(chat.file, planMoney->rate());
        return std::pair(planMoney, std::move(chatRates));
    });
    const auto summaries = steps.run("chat summaries", [&] { return analysis.chatSummaries(); });
    const auto weeks = steps.run("weekly buckets", [&] { return analysis.buckets(Analysis::Grouping::week); });
    const auto stops = steps.run("plan-limit stops", [&] { return PlanLimits::distinctHits(analysis.chats()); });
    const auto summary = steps.run("summary document", [&] {
        return encodeSummary(
            buildSummary(analysis, now.seconds(), false, Plan::pro, samples, findingSettings, threadExecutor(threads)));
    });
    const auto report = steps.run("report (30 days, md + html)", [&] {
        const Period& month = periods[1];
        const Report built = Report::build(analysis, month.title, month.window.from, month.window.to, month.previous,
                                           findings[1].first, now, style, "Dollars are API-equivalent.");
        return std::pair(built.markdown(), built.html());
    });

    const std::optional<double> peak = steps.peakAfterLoad();
    const double threadCpu = threadCpuSeconds() - threadBefore;
    const double added = afterLoad - before;
    const double limit = afterLoad + added / 2;

    size_t found = 0;
    for (const auto& [list, advice] : findings) found += list.size();
    fmt::print("{:<28} {:8.3f} s  (after loading: {:.3f} s, {:.3f} s CPU on this thread)\n", "total", steps.total(),
               steps.afterLoad(), threadCpu);
    fmt::print("chats {}, replies {}, findings {}, chat summaries {}, weeks {}, stops {}, rates {}, plan money {}\n",
               chatCount, replies, found, summaries.size(), weeks.size(), stops.size(), rates.size(),
               money ? fmt::format("${:.0f} a month", money->monthlyAPIUSD) : std::string("none"));
    fmt::print("summary.json {} bytes, report {} + {} bytes\n", summary.size(), report.first.size(),
               report.second.size());
    fmt::print("rss before loading   {:8.1f} MiB\n", before);
    fmt::print("rss after loading    {:8.1f} MiB (the loaded chats: {:.1f} MiB)\n", afterLoad, added);
    if (!peak) {
        fmt::print("peak after loading   unknown (cannot reset the peak through /proc/self/clear_refs)\n");
        return 0;
    }
    fmt::print("peak after loading   {:8.1f} MiB ({:+.1f} MiB over after loading, {:.0f}% of what loading added)\n",
               *peak, *peak - afterLoad, 100 * (*peak - afterLoad) / added);
    const bool ok = *peak < limit;
    fmt::print("no second copy       {} (peak {:.1f} MiB {} {:.1f} MiB = after loading + half of what loading added)\n",
               ok ? "yes" : "NO", *peak, ok ? "<" : ">=", limit);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    plovik::keepFreedMemory();  // as the app does
    int threads = 1;
    const bool threadsGiven = argc == 4 && std::string_view(argv[2]) == "--threads";
    if (threadsGiven) {
        const std::string_view text = argv[3];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), threads);
        if (ec != std::errc() || end != text.data() + text.size() || threads < 1) threads = 0;
    }
    if ((argc != 2 && !threadsGiven) || threads < 1 || std::string_view(argv[1]).starts_with("--")) {
        fmt::print(stderr, "usage: rebuild DATABASE [--threads N]\n");
        return 2;
    }
    if (!std::filesystem::exists(argv[1])) {
        fmt::print(stderr, "rebuild: no database at {}\n", argv[1]);
        return 2;
    }
    try {
        return rebuild(argv[1], threads);
    } catch (const Error& e) {
        fmt::print(stderr, "rebuild: {}\n", e.what());
        return 1;
    }
}
