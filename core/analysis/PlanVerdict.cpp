// The verdict of a plan comparison and the texts that explain it.

#include "core/analysis/PlanComparison.h"
#include "core/common/PythonCompat.h"

#include <fmt/format.h>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <memory>

namespace plovik {

namespace {

// The largest busiest-week share at which a smaller plan counts as enough, and the share of a fee below which
// paying per use is advised.
constexpr double kEnoughShare = 0.8;
// The fallback upgrade in verdictFor takes the first plan in this order whose multiplier is above
// the current one.
constexpr std::array<Plan, 3> kPlanColumns = {Plan::pro, Plan::max5, Plan::max20};
// The multiplication sign written after counts, as in "3×".
constexpr std::string_view kTimes = "\u00D7";

using PythonCompat::wholeText;

std::string text(std::string_view view) {
    return std::string(view);
}

// A plan without a limit multiplier counts as 0, so it is never larger than a plan that has one.
double multiplierOf(Plan plan) {
    return limitMultiplier(plan).value_or(0);
}

// With an unknown fit, the verdict is unknown if any stop was seen and stay otherwise. A fitting
// plan moves down to the first column, in column order, that passes isDowngradeTarget. A plan that
// does not fit moves to the first larger column known to fit; failing that, to the first larger
// plan in kPlanColumns even if its fit is false or unknown. Stay is left only when no plan is
// larger.
PlanComparison::Verdict verdictFor(const std::vector<PlanComparison::Column>& columns,
                                   const PlanComparison::Column& current, int64_t stopsSeen) {
    using Verdict = PlanComparison::Verdict;
    const double c = multiplierOf(current.plan);
    if (!current.fits) return stopsSeen > 0 ? Verdict::unknown() : Verdict::stay();
    if (*current.fits) {
        for (const auto& column : columns)
            if (PlanComparison::isDowngradeTarget(column, c)) return Verdict::downgrade(column.plan);
        return Verdict::stay();
    }
    for (const auto& column : columns)
        if (PlanComparison::isUpgradeTarget(column, c)) return Verdict::upgrade(column.plan);
    for (const Plan plan : kPlanColumns)
        if (multiplierOf(plan) > c) return Verdict::upgrade(plan);
    return Verdict::stay();
}

// The plan is dereferenced for upgrade and downgrade because those Verdict factories always set
// it.
std::string headlineFor(const PlanComparison::Verdict& verdict, const PlanComparison::Column& current) {
    using Kind = PlanComparison::Verdict::Kind;
    switch (verdict.kind) {
        case Kind::upgrade:
            return "Consider " + text(title(*verdict.plan)) + ".";
        case Kind::downgrade:
            return text(title(*verdict.plan)) + " would likely be enough.";
        case Kind::stay:
            // Staying is also the advice when the plan does not fit but none larger exists.
            if (current.fits == false)
                return text(title(current.plan)) + " is the largest plan, and your use goes past its limits.";
            return text(title(current.plan)) + " fits how you work.";
        case Kind::api:
            return "Paying per use (API) would likely cost less.";
        case Kind::unknown:
            break;
    }
    return "Not enough to go on yet.";
}

// For example, 3 stops with 1 weekly and 2 five-hour ones read "A plan limit stopped you 3× in the
// … (weekly 1×, 5-hour 2×)."
std::string stopsReason(int64_t stopsSeen, int64_t days, int64_t weekly, int64_t fiveHour) {
    if (stopsSeen == 0) return fmt::format("No plan limit stopped you in the {}.", lastDaysText(days));
    std::string parts;
    if (weekly > 0) parts += fmt::format("weekly {}{}", weekly, kTimes);
    if (fiveHour > 0) parts += fmt::format("{}5-hour {}{}", parts.empty() ? "" : ", ", fiveHour, kTimes);
    return fmt::format("A plan limit stopped you {}{} in the {} ({}).", stopsSeen, kTimes, lastDaysText(days), parts);
}

std::string weeklyBasisPiece(const PlanComparison::WeeklyBasis& basis) {
    using Kind = PlanComparison::WeeklyBasis::Kind;
    switch (basis.kind) {
        case Kind::hits:
            return "Weekly limit estimated from " +
                   (basis.hits == 1 ? text("1 time") : fmt::format("{} times", basis.hits)) +
                   " the weekly limit stopped you";
        case Kind::readings:
            return "Weekly limit measured from your status line's readings";
        case Kind::none:
            break;
    }
    return "Plovik hasn't seen your weekly limit yet, so rows that need it show UNKNOWN";
}

// Readings, or at least two weekly stops, give medium; a single stop or no basis gives low.
std::string confidenceFor(const PlanComparison::WeeklyBasis& basis) {
    using Kind = PlanComparison::WeeklyBasis::Kind;
    if (basis.kind == Kind::readings) return "medium";
    if (basis.kind == Kind::hits && basis.hits >= 2) return "medium";
    return "low";
}

// The second assumption names the earlier plan and the change date only when both are recorded;
// otherwise it assumes the current plan held throughout.
std::vector<std::string> assumptionsFor(const PlanHistory& history, Plan current) {
    std::string limits = "Limits are estimated from what you had used, at API prices, when a limit stopped you, ";
    if (history.previous && history.changedMicros)
        limits += "on the plan you had then (" + text(title(*history.previous)) + " before " +
                  PlanComparison::dateText(Instant{*history.changedMicros}) + ", " + text(title(current)) + " after).";
    else
        limits +=
            "assuming you were on " + text(title(current)) + " then. Changed plan recently? Say so under Your plan.";
    return {
        "Max 5\u00D7 and Max 20\u00D7 are taken as exactly 5 and 20 times Pro's limits. Anthropic describes them that "
        "way but doesn't publish exact limits.",
        std::move(limits),
        "Only Claude Code on this computer is counted. Chats on claude.ai, the Claude app or another computer use the "
        "same limits, so your real limit may be higher than estimated.",
        "Other plans' stops are replayed in 5-hour and 7-day windows; Claude Code's own windows start when you first "
        "use it, so real stops can differ.",
        "Limits depend on the model you use and change when Anthropic changes them.",
        "The API column uses list prices, without discounts or tax.",
    };
}

}  // namespace

// The verdict comes first because the headline and most reasons depend on its kind. Both
// `columnOf(current)` and `monthlyFee(current)` are dereferenced, so the current plan must have a
// column and a fee.
void PlanComparison::explain(const PlanHistory& history, std::optional<double> adviceSavingUSD, int64_t stopsSeen) {
    const Column& cur = columnOf(current);
    const double currentFee = *monthlyFee(current);

    verdict = verdictFor(columns, cur, stopsSeen);
    if (verdict.kind != Verdict::Kind::unknown) {
        // This override also applies to stay. The fee used is the fee of the plan the verdict
        // points to, or the current fee for stay. For example, a $100 fee with $70 of monthly API
        // use gives 0.8 × 100 = 80 > 70, so the verdict becomes api.
        const double fee = *monthlyFee(verdict.plan.value_or(current));
        if (kEnoughShare * fee > monthlyAPIUSD) verdict = Verdict::api();
    }
    headline = headlineFor(verdict, cur);

    reasons.clear();
    if (cur.busiestWeekShare)
        reasons.push_back("Your busiest week used about " + percentText(*cur.busiestWeekShare) + " of " +
                          text(title(current)) + "'s weekly limit.");
    reasons.push_back(stopsReason(stopsSeen, days, seenWeekly, seenFiveHour));
    if (verdict.kind == Verdict::Kind::api) {
        reasons.push_back("Paying per use would have cost about " + dollarText(monthlyAPIUSD) + " a month.");
    } else if (verdict.kind == Verdict::Kind::downgrade) {
        // isDowngradeTarget only accepts a column with a busiest-week share, so dereferencing that
        // share here is sound.
        const Column& target = columnOf(*verdict.plan);
        reasons.push_back(text(title(target.plan)) + " would have covered your busiest week at about " +
                          percentText(*target.busiestWeekShare) + ", for " + dollarText(*monthlyFee(target.plan)) +
                          " instead of " + dollarText(currentFee) + ".");
    } else if (verdict.kind == Verdict::Kind::upgrade) {
        const Column& target = columnOf(*verdict.plan);
        // An upgrade found by the fallback loop may lack a share. In that case the reason states
        // the ratio of multipliers instead, truncated: multipliers of 20 and 5 give 4×.
        if (target.busiestWeekShare)
            reasons.push_back(text(title(target.plan)) + " would have covered your busiest week at about " +
                              percentText(*target.busiestWeekShare) + ".");
        else
            reasons.push_back(text(title(target.plan)) + " allows " +
                              wholeText(std::trunc(multiplierOf(target.plan) / multiplierOf(current))) + text(kTimes) +
                              " as much as " + text(title(current)) + ".");
    }
    // "%.0f" of the exact value: ties go to the even neighbour, unlike the rounding of percentText. Below one fee,
    // one decimal, so that a small month does not read as 0 fees.
    const double fees = monthlyAPIUSD / currentFee;
    // For example, $45 of API use on a $20 fee gives 2.25, shown as "2×". $12 on the same fee
    // gives 0.6, shown as "0.6×".
    reasons.push_back("At API prices your use is about " + dollarText(monthlyAPIUSD) + " a month, " +
                      (fees < 1 ? PythonCompat::fixedText(fees, 1) : wholeText(fees)) + text(kTimes) + " " +
                      text(title(current)) + "'s fee.");
    // Reset first, so that a rerun without a saving or without a weekly estimate leaves no stale
    // share behind.
    adviceShareOfWeek.reset();
    if (adviceSavingUSD && *adviceSavingUSD > 0 && allowance.weeklyUSD) {
        // weekly × 30 / 7 is a month of allowance. For example, a $30 saving against $70 a week
        // gives 30 / 300, which shows as "10%".
        const double share = *adviceSavingUSD / ((*allowance.weeklyUSD * 30) / 7);
        reasons.push_back("Advice's biggest win alone would free about " + percentText(share) + " of a week on " +
                          text(title(current)) + ".");
        adviceShareOfWeek = share;
    }

    // For example: "Weekly limit estimated from 2 times the weekly limit stopped you; 5-hour limit
    // from 1 stop."
    basisNote = weeklyBasisPiece(allowance.weeklyBasis);
    if (allowance.fiveHourHits > 0)
        basisNote += "; 5-hour limit from " +
                     (allowance.fiveHourHits == 1 ? text("1 stop") : fmt::format("{} stops", allowance.fiveHourHits)) +
                     ".";
    else
        basisNote += ".";
    confidence = confidenceFor(allowance.weeklyBasis);
    assumptions = assumptionsFor(history, current);
}

// For example, 0.125 becomes 12.5, which rounds to "13%".
std::string PlanComparison::percentText(double x) {
    return wholeText(std::round(x * 100)) + "%";
}

std::string PlanComparison::dollarText(double x) {
    std::string text(1, '$');
    text += wholeText(std::round(x));
    return text;
}

// Instant holds microseconds and ICU's UDate holds milliseconds, hence the division by 1000. An
// absent time, or a formatter ICU fails to create, gives an empty string.
std::string PlanComparison::dateText(std::optional<Instant> t) {
    if (!t) return {};
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    if (!format) return {};
    icu::UnicodeString formatted;
    format->format(static_cast<UDate>(t->micros) / 1000.0, formatted);
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

// The column must be smaller than the current plan, be known to fit, and have a busiest-week share
// of at most 0.8. A plan without a multiplier never qualifies.
bool PlanComparison::isDowngradeTarget(const Column& column, double currentMultiplier) {
    const std::optional<double> m = limitMultiplier(column.plan);
    return m && *m < currentMultiplier && column.fits == true && column.busiestWeekShare &&
           *column.busiestWeekShare <= kEnoughShare;
}

// An unknown fit does not count; only a fit that is known to be true makes a larger plan a target.
bool PlanComparison::isUpgradeTarget(const Column& column, double currentMultiplier) {
    const std::optional<double> m = limitMultiplier(column.plan);
    return m && *m > currentMultiplier && column.fits == true;
}

// The static text is built once, so the returned reference stays valid for the whole program.
const std::string& PlanComparison::disclaimer() {
    static const std::string kText =
        "Indicative only: a guide to choosing a plan, not a quote or a promise. Plovik doesn't know Anthropic's exact "
        "limits; it estimates them from your own logs.";
    return kText;
}

}  // namespace plovik
