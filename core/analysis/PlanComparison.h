#pragma once

#include "core/analysis/Plan.h"
#include "core/common/Instant.h"
#include "core/logs/ChatLog.h"
#include "core/logs/PlanLimits.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

class Analysis;

// Whether the user's plan suits how they work, from their own logs: the recent use priced at API list prices,
// the busiest week, the plan limits estimated from the moments a limit stopped them, one column per plan with
// replayed stops and fit, and a verdict with the texts that explain it.
struct PlanComparison {
    // How the current plan's weekly allowance was estimated.
    struct WeeklyBasis {
        enum class Kind { hits, readings, none };
        Kind kind = Kind::none;
        int64_t hits = 0;   // hits: the weekly stops the estimate rests on
        double points = 0;  // readings: the rise of the weekly-limit percentage it rests on

        static WeeklyBasis fromHits(int64_t count) { return {Kind::hits, count, 0}; }
        static WeeklyBasis fromReadings(double points) { return {Kind::readings, 0, points}; }
        static WeeklyBasis unknown() { return {}; }
        bool operator==(const WeeklyBasis&) const = default;
    };

    // The estimated limits of the current plan in API-equivalent dollars.
    struct Allowance {
        std::optional<double> weeklyUSD;
        WeeklyBasis weeklyBasis;
        std::optional<double> fiveHourUSD;
        int64_t fiveHourHits = 0;  // the 5-hour stops the estimate rests on
        bool operator==(const Allowance&) const = default;
    };

    struct Column {
        Plan plan = Plan::pro;
        double monthlyCost = 0;                  // the fee; for the API column the month's API-equivalent dollars
        std::optional<double> monthShare;        // of the plan's weekly limits that an average month would use
        std::optional<double> busiestWeekShare;  // of the plan's weekly limit that the busiest week used
        std::optional<int64_t> stops;            // in the window: seen, or replayed on this plan's limits
        bool stopsSeen = false;
        std::optional<double> costPerMessage;
        std::optional<double> value;  // API-equivalent dollars per dollar of fee
        std::optional<bool> fits;     // absent when it cannot be told

        std::string_view id() const { return toRaw(plan); }
    };

    struct Verdict {
        enum class Kind { upgrade, downgrade, stay, api, unknown };
        Kind kind = Kind::unknown;
        std::optional<Plan> plan;  // upgrade and downgrade: the plan to move to

        static Verdict upgrade(Plan to) { return {Kind::upgrade, to}; }
        static Verdict downgrade(Plan to) { return {Kind::downgrade, to}; }
        static Verdict stay() { return {Kind::stay, std::nullopt}; }
        static Verdict api() { return {Kind::api, std::nullopt}; }
        static Verdict unknown() { return {Kind::unknown, std::nullopt}; }
        bool operator==(const Verdict&) const = default;
    };

    Plan current = Plan::pro;
    int64_t days = 0;
    double monthlyAPIUSD = 0;
    double busiestWeekUSD = 0;
    std::optional<Instant> busiestWeekStart;
    double typedPerMonth = 0;
    Allowance allowance;
    int64_t seenFiveHour = 0;
    int64_t seenWeekly = 0;
    std::vector<Column> columns;  // Pro, Max 5×, Max 20×, API
    Verdict verdict;
    std::string headline;
    std::vector<std::string> reasons;
    std::optional<double> adviceShareOfWeek;
    std::string confidence;
    std::string basisNote;
    std::vector<std::string> assumptions;

    // Nothing for the `api` plan and when the last `days` days hold no positive priced use. `history` is the
    // stored one when its current plan is `plan`; `hits` are the distinct stops; `adviceSavingUSD` the largest
    // monthly saving of the findings.
    static std::optional<PlanComparison> make(const Analysis& analysis, Plan plan,
                                              const std::optional<PlanHistory>& history,
                                              const std::vector<LimitSample>& samples,
                                              const std::vector<LimitHit>& hits, std::optional<double> adviceSavingUSD,
                                              Instant now, int64_t days);

    // Nothing for an empty list; the mean of the two middle values for an even count.
    static std::optional<double> median(std::vector<double> values);
    // Stops when the points are spent in windows of `window` microseconds placed on the points themselves: a
    // window stops once when its running sum goes above the allowance.
    static int64_t replayStops(std::span<const PricedPoint> points, int64_t window, double allowance);

    // x × 100 rounded to a whole number, halves away from zero, and "%".
    static std::string percentText(double x);
    // "$" and x rounded to a whole number, halves away from zero.
    static std::string dollarText(double x);
    // The date in the medium style of the default locale and time zone; empty when absent.
    static std::string dateText(std::optional<Instant> t);
    static bool isDowngradeTarget(const Column& column, double currentMultiplier);
    static bool isUpgradeTarget(const Column& column, double currentMultiplier);
    static const std::string& disclaimer();

private:
    // Tests give the verdict hand-made columns through a seam of their own.
    friend class PlanComparisonTestAccess;

    // Fills the verdict and every text from the measures and columns; `stopsSeen` counts the window's stops of
    // every kind.
    void explain(const PlanHistory& history, std::optional<double> adviceSavingUSD, int64_t stopsSeen);
    const Column& columnOf(Plan plan) const;
};

}  // namespace plovik
