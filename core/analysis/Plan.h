#pragma once

#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/common/RawValues.h"
#include "core/logs/PlanLimits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

class Analysis;

// The user's Claude plan; `api` stands for paying per use at list prices.
enum class Plan { pro, max5, max20, api };

// The raw value is also the plan's identity and its JSON form.
inline constexpr RawTable<Plan, 4> kPlanRaw = {{
    {Plan::pro, "pro"},
    {Plan::max5, "max5"},
    {Plan::max20, "max20"},
    {Plan::api, "api"},
}};
inline constexpr auto kAllPlans = valuesOf(kPlanRaw);

inline std::string_view toRaw(Plan plan) { return rawOf(kPlanRaw, plan); }
inline std::optional<Plan> planFromRaw(std::string_view raw) { return fromRawIn(kPlanRaw, raw); }
// "Pro", "Max 5×", "Max 20×", "API".
std::string_view title(Plan plan);
// "Pro ($20)" … "API equivalent": how a picker names the plans.
std::string_view titleWithFee(Plan plan);
// US dollars a month; nothing for `api`.
std::optional<double> monthlyFee(Plan plan);
// The plan's limits in multiples of Pro's; nothing for `api`.
std::optional<double> limitMultiplier(Plan plan);
// "last day" or "last N days".
std::string lastDaysText(int64_t days);

std::string encodePlan(Plan plan);
// Throws DecodeError for anything but one of the four raw values as a JSON string.
Plan decodePlan(std::string_view json);

// The plan the user is on and, when they changed it, the one before and when. Stored by the app.
struct PlanHistory {
    Plan current = Plan::pro;
    std::optional<Plan> previous;
    std::optional<int64_t> changedMicros;  // microseconds since 1970

    // The plan in force at t.
    Plan plan(Instant t) const;
    // The plans in force during [from, to], oldest first.
    std::vector<Plan> plans(Instant from, Instant to) const;

    bool operator==(const PlanHistory&) const = default;
};

// "previous" and "changedMicros" are written only when present.
JSONValue toJSONValue(const PlanHistory& history);
std::string encodePlanHistory(const PlanHistory& history);
// "current" is required; "previous" and "changedMicros" are absent when missing or null. Throws DecodeError for
// text that is not JSON, a text that is no plan's raw value, a value of the wrong type or a time beyond 64 bits.
PlanHistory decodePlanHistory(std::string_view json);
PlanHistory decodePlanHistory(JsonRef value);

// One priced reply: its time and its API-equivalent dollars.
struct PricedPoint {
    Instant t;
    double usd = 0;
    bool operator==(const PricedPoint&) const = default;
};

// What one month of a plan is worth in API-equivalent dollars, measured from the user's own use.
struct PlanMoney {
    // How the month was measured.
    struct Basis {
        enum class Kind { limits, average };
        Kind kind = Kind::average;
        double points = 0;     // limits: the total rise of the weekly-limit percentage over the pairs used
        int64_t readings = 0;  // limits: the pairs used + 1
        int64_t days = 0;      // average: the days the average month was spread over

        static Basis limits(double points, int64_t readings) { return {Kind::limits, points, readings, 0}; }
        static Basis average(int64_t days) { return {Kind::average, 0, 0, days}; }
        bool operator==(const Basis&) const = default;
    };
    struct LimitsMonth {
        double monthlyAPIUSD = 0;
        double points = 0;
        int64_t readings = 0;
        bool operator==(const LimitsMonth&) const = default;
    };
    struct AverageMonth {
        double monthlyAPIUSD = 0;
        int64_t days = 0;
        bool operator==(const AverageMonth&) const = default;
    };

    Plan plan = Plan::pro;  // never `api`
    double fee = 0;
    double monthlyAPIUSD = 0;
    Basis basis;

    // Nothing for `api` and when neither the weekly-limit readings nor the last 90 days give a month.
    static std::optional<PlanMoney> make(const Analysis& analysis, Plan plan, const std::vector<LimitSample>& samples,
                                         Instant now);

    std::string basisText() const;
    // Plan dollars per API-equivalent dollar.
    double rate() const { return fee / monthlyAPIUSD; }
    double feeShare(double dollars) const { return dollars / fee; }

    // Every priced reply of the analysis, stably sorted by time.
    static std::vector<PricedPoint> pricedSeries(const Analysis& analysis);
    // The month measured from pairs of weekly-limit readings: how many dollars one point of the weekly limit bought.
    static std::optional<LimitsMonth> limitsMonth(const std::vector<PricedPoint>& series,
                                                  const std::vector<LimitSample>& samples, Instant now);
    // The average month of the points of the last 90 days.
    static std::optional<AverageMonth> averageMonth(const std::vector<PricedPoint>& series, Instant now);
    // The dollars of the points with after < t <= upTo.
    static double dollarsBetween(const std::vector<PricedPoint>& series, Instant after, Instant upTo);

    bool operator==(const PlanMoney&) const = default;
};

}  // namespace plovik
