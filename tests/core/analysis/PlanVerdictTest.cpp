/*
 * Tests how PlanComparison turns its measures into a verdict, a headline, reasons, an advice
 * share, a basis note, a confidence and fixed assumptions, and how it formats dates, percentages
 * and dollars. Most tests fill a comparison by hand through Measures and explained, then call
 * explain directly through PlanComparisonTestAccess, so each rule can be hit without real logs.
 * Date texts depend on ICU's default locale and time zone, which IcuDefaults pins for a scope and
 * then restores. The last test runs make end to end on a small Analysis from the fixtures.
 */
#include "core/analysis/PlanComparison.h"
#include "tests/core/analysis/PlanFixtures.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <clocale>
#include <memory>

namespace plovik {

// Runs the verdict stage on hand-made measures and columns.
class PlanComparisonTestAccess {
public:
    // Calls the explanation stage directly on a comparison whose columns and measures were set by
    // hand.
    static void explain(PlanComparison& comparison, const PlanHistory& history, std::optional<double> adviceSavingUSD,
                        int64_t stopsSeen) {
        comparison.explain(history, adviceSavingUSD, stopsSeen);
    }
};

namespace {

using namespace testing;
using Verdict = PlanComparison::Verdict;

// The multiplication sign used in plan titles and in counts such as "5×".
const std::string kTimes = "\u00D7";

struct Fit {
    // An empty value means the fit of this plan is unknown.
    std::optional<bool> fits;
    // The share of this plan's weekly limit that the busiest week would use. 0.75 means 75%, and a
    // value above 1 means past the limit.
    std::optional<double> busiestWeekShare;
};

// The measures and columns that the verdict stage reads, set up by chained setters.
struct Measures {
    Plan plan = Plan::pro;
    // The default of $120 a month is 6× Pro's $20 fee and high enough that no pay-per-use verdict
    // fires.
    double monthly = 120;
    Fit proFit;
    Fit max5Fit;
    Fit max20Fit;
    int64_t stops = 0;
    int64_t weekly = 0;
    int64_t fiveHour = 0;
    int64_t window = 90;
    // The weekly allowance and its basis. Left default, it gives the unknown weekly basis and no
    // advice share.
    PlanComparison::Allowance allowance;
    std::optional<double> adviceSavingUSD;
    PlanHistory history;

    // Sets the history's current plan too, so the comparison and its history name the same plan.
    Measures& current(Plan p) {
        plan = p;
        history.current = p;
        return *this;
    }
    Measures& monthlyAPIUSD(double usd) {
        monthly = usd;
        return *this;
    }
    Measures& pro(Fit f) {
        proFit = f;
        return *this;
    }
    Measures& max5(Fit f) {
        max5Fit = f;
        return *this;
    }
    Measures& max20(Fit f) {
        max20Fit = f;
        return *this;
    }
    Measures& stopsSeen(int64_t n) {
        stops = n;
        return *this;
    }
    Measures& seenWeekly(int64_t n) {
        weekly = n;
        return *this;
    }
    Measures& seenFiveHour(int64_t n) {
        fiveHour = n;
        return *this;
    }
    Measures& days(int64_t n) {
        window = n;
        return *this;
    }
};

// Builds the Pro, Max 5× and Max 20× columns in that order from the fits, then adds an API column
// that always fits, before explaining.
PlanComparison explained(const Measures& m) {
    PlanComparison comparison;
    comparison.current = m.plan;
    comparison.days = m.window;
    comparison.monthlyAPIUSD = m.monthly;
    comparison.allowance = m.allowance;
    comparison.seenWeekly = m.weekly;
    comparison.seenFiveHour = m.fiveHour;
    const std::pair<Plan, Fit> columns[] = {{Plan::pro, m.proFit}, {Plan::max5, m.max5Fit}, {Plan::max20, m.max20Fit}};
    for (const auto& [plan, fit] : columns) {
        PlanComparison::Column column;
        column.plan = plan;
        column.fits = fit.fits;
        column.busiestWeekShare = fit.busiestWeekShare;
        comparison.columns.push_back(column);
    }
    PlanComparison::Column api;
    api.plan = Plan::api;
    api.fits = true;
    comparison.columns.push_back(api);
    PlanComparisonTestAccess::explain(comparison, m.history, m.adviceSavingUSD, m.stops);
    return comparison;
}

// Pins ICU's default locale and time zone and puts both back afterwards.
class IcuDefaults {
public:
    // The saved zone comes from createDefault, which returns a copy this object owns.
    IcuDefaults(const char* locale, const char* zone)
        : m_locale(icu::Locale::getDefault()), m_zone(icu::TimeZone::createDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        // adoptDefault takes ownership of the zone it is given.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }
    // Restores in the destructor, so the defaults come back even when an assertion ends the scope
    // early.
    ~IcuDefaults() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
        // Ownership of the saved zone passes back to ICU, so the unique_ptr must let go of it.
        icu::TimeZone::adoptDefault(m_zone.release());
    }
    // Copies are deleted because two copies would hand the same saved zone to adoptDefault twice.
    IcuDefaults(const IcuDefaults&) = delete;
    IcuDefaults& operator=(const IcuDefaults&) = delete;

private:
    icu::Locale m_locale;
    std::unique_ptr<icu::TimeZone> m_zone;
};

TEST(PlanVerdict, StepsInOrderThenPayPerUse) {
    struct Case {
        const char* name;
        Measures m;
        Verdict verdict;
        const char* headline;
    };
    const Fit fits{true, std::nullopt};
    const Fit fails{false, std::nullopt};
    const Fit unknown{std::nullopt, std::nullopt};
    // From the cases: an upgrade or downgrade target comes first. A downgrade needs a smaller plan
    // that fits at a share of at most 80%, and the smallest such plan wins. A non-fitting plan
    // leads to the smallest bigger plan that fits, or else the next bigger one. Pay per use then
    // wins when the month is below 80% of the chosen plan's fee ($16 for Pro, $80 for Max 5×, $160
    // for Max 20×). An unknown fit after stops gives the unknown verdict before the pay-per-use
    // check.
    const Case cases[] = {
        {"Pro fits", Measures().pro(fits), Verdict::stay(), "Pro fits how you work."},
        {"Pro fits, a month below $16", Measures().monthlyAPIUSD(12).pro(fits), Verdict::api(),
         "Paying per use (API) would likely cost less."},
        {"exactly $16 is not below", Measures().monthlyAPIUSD(16).pro(fits), Verdict::stay(), "Pro fits how you work."},
        {"Max 5\u00D7 fits, Pro would at 75%", Measures().current(Plan::max5).pro({true, 0.75}).max5(fits),
         Verdict::downgrade(Plan::pro), "Pro would likely be enough."},
        {"... at exactly 80%", Measures().current(Plan::max5).pro({true, 0.8}).max5(fits),
         Verdict::downgrade(Plan::pro), "Pro would likely be enough."},
        {"... below $16 a month", Measures().current(Plan::max5).monthlyAPIUSD(15).pro({true, 0.75}).max5(fits),
         Verdict::api(), "Paying per use (API) would likely cost less."},
        {"Max 5\u00D7 fits, Pro at 85%", Measures().current(Plan::max5).pro({true, 0.85}).max5(fits), Verdict::stay(),
         "Max 5\u00D7 fits how you work."},
        {"... below $80 a month", Measures().current(Plan::max5).monthlyAPIUSD(79).pro({true, 0.85}).max5(fits),
         Verdict::api(), "Paying per use (API) would likely cost less."},
        {"a smaller plan without a share is no target", Measures().current(Plan::max5).pro(fits).max5(fits),
         Verdict::stay(), "Max 5\u00D7 fits how you work."},
        {"Max 20\u00D7 fits, both smaller plans would: the smallest",
         Measures().current(Plan::max20).monthlyAPIUSD(500).pro({true, 0.5}).max5({true, 0.1}).max20(fits),
         Verdict::downgrade(Plan::pro), "Pro would likely be enough."},
        {"Pro does not fit, Max 5\u00D7 does", Measures().pro(fails).max5(fits).max20(fits).stopsSeen(4),
         Verdict::upgrade(Plan::max5), "Consider Max 5\u00D7."},
        {"Pro does not fit, only Max 20\u00D7 does",
         Measures().monthlyAPIUSD(300).pro(fails).max5(unknown).max20(fits).stopsSeen(4), Verdict::upgrade(Plan::max20),
         "Consider Max 20\u00D7."},
        {"nothing bigger fits: the next bigger plan", Measures().pro(fails).max5(fails).max20(unknown).stopsSeen(4),
         Verdict::upgrade(Plan::max5), "Consider Max 5\u00D7."},
        {"the upgrade's fee decides pay per use", Measures().monthlyAPIUSD(60).pro(fails).max5(fits).stopsSeen(4),
         Verdict::api(), "Paying per use (API) would likely cost less."},
        {"Max 20\u00D7 does not fit", Measures().current(Plan::max20).monthlyAPIUSD(500).max20(fails).stopsSeen(9),
         Verdict::stay(), "Max 20\u00D7 is the largest plan, and your use goes past its limits."},
        {"unknown fit after stops", Measures().monthlyAPIUSD(12).pro(unknown).stopsSeen(2), Verdict::unknown(),
         "Not enough to go on yet."},
        {"unknown fit without stops", Measures().pro(unknown), Verdict::stay(), "Pro fits how you work."},
        {"... below $16 a month", Measures().monthlyAPIUSD(12).pro(unknown), Verdict::api(),
         "Paying per use (API) would likely cost less."},
    };
    for (const Case& c : cases) {
        const Measures& m = c.m;
        const PlanComparison comparison = explained(m);
        EXPECT_EQ(comparison.verdict, c.verdict) << c.name;
        EXPECT_EQ(comparison.headline, c.headline) << c.name;
    }
}

TEST(PlanVerdict, Reasons) {
    struct Case {
        const char* name;
        Measures m;
        std::vector<std::string> reasons;
    };
    const Fit fits{true, std::nullopt};
    const Fit fails{false, std::nullopt};
    // From the cases: the busiest week shows only when the current plan has a share. The stops
    // line lists the weekly and 5-hour counts in parentheses. A pay-per-use verdict adds its cost,
    // and the last line puts the month against the current plan's fee.
    const Case cases[] = {
        {"stay, with the busiest week",
         Measures().pro({true, 0.834}),
         {"Your busiest week used about 83% of Pro's weekly limit.", "No plan limit stopped you in the last 90 days.",
          "At API prices your use is about $120 a month, 6" + kTimes + " Pro's fee."}},
        {"2.5 fees print as 2 (ties to even), dollars round halves up",
         Measures().monthlyAPIUSD(50).pro(fits),
         {"No plan limit stopped you in the last 90 days.",
          "At API prices your use is about $50 a month, 2" + kTimes + " Pro's fee."}},
        {"pay per use",
         Measures().monthlyAPIUSD(12.5).pro(fits),
         {"No plan limit stopped you in the last 90 days.", "Paying per use would have cost about $13 a month.",
          "At API prices your use is about $13 a month, 0.6" + kTimes + " Pro's fee."}},
        {"downgrade",
         Measures().current(Plan::max5).monthlyAPIUSD(119.5).pro({true, 0.75}).max5({true, 0.15}),
         {"Your busiest week used about 15% of Max 5" + kTimes + "'s weekly limit.",
          "No plan limit stopped you in the last 90 days.",
          "Pro would have covered your busiest week at about 75%, for $20 instead of $100.",
          "At API prices your use is about $120 a month, 1" + kTimes + " Max 5" + kTimes + "'s fee."}},
        {"upgrade with the target's share",
         Measures().pro({false, 3.0}).max5({true, 0.6}).stopsSeen(5).seenWeekly(1).seenFiveHour(3),
         {"Your busiest week used about 300% of Pro's weekly limit.",
          "A plan limit stopped you 5" + kTimes + " in the last 90 days (weekly 1" + kTimes + ", 5-hour 3" + kTimes +
              ").",
          "Max 5" + kTimes + " would have covered your busiest week at about 60%.",
          "At API prices your use is about $120 a month, 6" + kTimes + " Pro's fee."}},
        {"upgrade without a share: Max 5\u00D7 to Max 20\u00D7",
         Measures().current(Plan::max5).monthlyAPIUSD(300).max5(fails).max20(fits).stopsSeen(4).seenFiveHour(4),
         {"A plan limit stopped you 4" + kTimes + " in the last 90 days (5-hour 4" + kTimes + ").",
          "Max 20" + kTimes + " allows 4" + kTimes + " as much as Max 5" + kTimes + ".",
          "At API prices your use is about $300 a month, 3" + kTimes + " Max 5" + kTimes + "'s fee."}},
        {"upgrade without a share: Pro to Max 20\u00D7",
         Measures().monthlyAPIUSD(300).pro(fails).max5(fails).max20(fits).stopsSeen(4).seenWeekly(4),
         {"A plan limit stopped you 4" + kTimes + " in the last 90 days (weekly 4" + kTimes + ").",
          "Max 20" + kTimes + " allows 20" + kTimes + " as much as Pro.",
          "At API prices your use is about $300 a month, 15" + kTimes + " Pro's fee."}},
        {"a month under one fee: one decimal; a window of one day",
         Measures().current(Plan::max20).monthlyAPIUSD(80).max20(fits).days(1),
         {"No plan limit stopped you in the last day.", "Paying per use would have cost about $80 a month.",
          "At API prices your use is about $80 a month, 0.4" + kTimes + " Max 20" + kTimes + "'s fee."}},
        {"... and just under one fee, with stops in one day",
         Measures().monthlyAPIUSD(19).pro(fails).max5(fits).stopsSeen(1).seenWeekly(1).days(1),
         {"A plan limit stopped you 1" + kTimes + " in the last day (weekly 1" + kTimes + ").",
          "Paying per use would have cost about $19 a month.",
          "At API prices your use is about $19 a month, 0.9" + kTimes + " Pro's fee."}},
        {"stops of another kind only",
         Measures().pro(Fit{}).stopsSeen(2),
         {"A plan limit stopped you 2" + kTimes + " in the last 90 days ().",
          "At API prices your use is about $120 a month, 6" + kTimes + " Pro's fee."}},
    };
    for (const Case& c : cases) {
        const Measures& m = c.m;
        EXPECT_EQ(explained(m).reasons, c.reasons) << c.name;
    }
}

// The monthly value of the weekly allowance is 70 × 30 / 7 = $300. The $10 saving is 10 / 300,
// about 3% of it, and that share adds one last reason.
TEST(PlanVerdict, AdviceShareOfAWeek) {
    Measures m = Measures().pro({true, std::nullopt});
    m.allowance.weeklyUSD = 70;
    m.adviceSavingUSD = 10;
    const PlanComparison with = explained(m);
    EXPECT_EQ(with.adviceShareOfWeek, 10 / ((70.0 * 30) / 7));
    EXPECT_EQ(with.reasons.back(), "Advice's biggest win alone would free about 3% of a week on Pro.");
    ASSERT_EQ(with.reasons.size(), 3u);

    // A saving with no weekly allowance, a zero saving and no saving each leave the share empty
    // and the reasons at two.
    for (const auto& [saving, weekly] :
         {std::pair<std::optional<double>, std::optional<double>>{10, std::nullopt}, {0, 70}, {std::nullopt, 70}}) {
        m.adviceSavingUSD = saving;
        m.allowance.weeklyUSD = weekly;
        const PlanComparison without = explained(m);
        EXPECT_EQ(without.adviceShareOfWeek, std::nullopt);
        EXPECT_EQ(without.reasons.size(), 2u);
    }
}

TEST(PlanVerdict, BasisNoteAndConfidence) {
    using Basis = PlanComparison::WeeklyBasis;
    struct Case {
        Basis basis;
        int64_t fiveHourHits;
        const char* note;
        const char* confidence;
    };
    // Confidence is low with a single weekly stop or no weekly basis, and medium in the cases that
    // also have 5-hour stops. The 5-hour clause appears only when there are 5-hour stops, and
    // "time" and "stop" take the plural from 2 on.
    const Case cases[] = {
        {Basis::fromHits(1), 0, "Weekly limit estimated from 1 time the weekly limit stopped you.", "low"},
        {Basis::fromHits(2), 2,
         "Weekly limit estimated from 2 times the weekly limit stopped you; 5-hour limit from 2 stops.", "medium"},
        {Basis::fromReadings(12.5), 1,
         "Weekly limit measured from your status line's readings; 5-hour limit from 1 stop.", "medium"},
        {Basis::unknown(), 0, "Plovik hasn't seen your weekly limit yet, so rows that need it show UNKNOWN.", "low"},
    };
    for (const Case& c : cases) {
        Measures m = Measures().pro({true, std::nullopt});
        m.allowance.weeklyBasis = c.basis;
        m.allowance.fiveHourHits = c.fiveHourHits;
        const PlanComparison comparison = explained(m);
        EXPECT_EQ(comparison.basisNote, c.note);
        EXPECT_EQ(comparison.confidence, c.confidence) << c.note;
    }
}

TEST(PlanVerdict, AssumptionsAndDisclaimer) {
    // Pinned because the changed-plan assumption prints a date.
    const IcuDefaults pinned("en_US", "America/New_York");
    Measures m = Measures().current(Plan::max5).max5({true, std::nullopt});

    const std::vector<std::string> fixed = {
        "Max 5\u00D7 and Max 20\u00D7 are taken as exactly 5 and 20 times Pro's limits. Anthropic describes them that "
        "way but doesn't publish exact limits.",
        "Limits are estimated from what you had used, at API prices, when a limit stopped you, assuming you were on "
        "Max 5\u00D7 then. Changed plan recently? Say so under Your plan.",
        "Only Claude Code on this computer is counted. Chats on claude.ai, the Claude app or another computer use the "
        "same limits, so your real limit may be higher than estimated.",
        "Other plans' stops are replayed in 5-hour and 7-day windows; Claude Code's own windows start when you first "
        "use it, so real stops can differ.",
        "Limits depend on the model you use and change when Anthropic changes them.",
        "The API column uses list prices, without discounts or tax.",
    };
    // Only the second assumption varies. It names the current plan when no earlier plan is known.
    EXPECT_EQ(explained(m).assumptions, fixed);

    // A change time alone is no change.
    m.history.changedMicros = at("2026-10-01T12:00:00Z").micros;
    EXPECT_EQ(explained(m).assumptions, fixed);

    // With an earlier plan set, the second assumption names both plans around the change date.
    m.history.previous = Plan::pro;
    std::vector<std::string> changed = fixed;
    changed[1] =
        "Limits are estimated from what you had used, at API prices, when a limit stopped you, on the plan you "
        "had then (Pro before Oct 1, 2026, Max 5\u00D7 after).";
    EXPECT_EQ(explained(m).assumptions, changed);

    EXPECT_EQ(PlanComparison::disclaimer(),
              "Indicative only: a guide to choosing a plan, not a quote or a promise. Plovik doesn't know Anthropic's "
              "exact limits; it estimates them from your own logs.");
}

TEST(PlanVerdict, DatesFollowTheDefaultLocaleAndZone) {
    const Instant t = at("2026-10-01T02:00:00Z");
    // No instant gives an empty text.
    EXPECT_EQ(PlanComparison::dateText(std::nullopt), "");
    {
        const IcuDefaults pinned("en_US", "UTC");
        EXPECT_EQ(PlanComparison::dateText(t), "Oct 1, 2026");
    }
    {
        const IcuDefaults pinned("en_US", "America/Los_Angeles");
        // 02:00 UTC is still Sep 30 in Los Angeles, so the date follows the zone, not UTC.
        EXPECT_EQ(PlanComparison::dateText(t), "Sep 30, 2026");
    }
    {
        const IcuDefaults pinned("de_DE", "Europe/Berlin");
        EXPECT_EQ(PlanComparison::dateText(t), "01.10.2026");
    }
}

TEST(PlanVerdict, PercentAndDollarTexts) {
    // Halves round away from zero: 0.005 → 1%, 0.125 → 13%, -0.005 → -1%. A tiny negative that
    // rounds to zero prints as 0%, not -0%.
    const std::pair<double, const char*> percents[] = {{0.834, "83%"}, {0.005, "1%"},  {0.125, "13%"}, {1.2, "120%"},
                                                       {0, "0%"},      {-0.001, "0%"}, {-0.005, "-1%"}};
    for (const auto& [x, text] : percents) EXPECT_EQ(PlanComparison::percentText(x), text) << x;
    const std::pair<double, const char*> dollarTexts[] = {
        {119.5, "$120"}, {2.5, "$3"}, {0.49, "$0"}, {1e15 + 0.5, "$1000000000000001"}};
    for (const auto& [x, text] : dollarTexts) EXPECT_EQ(PlanComparison::dollarText(x), text) << x;

    // The process locale (German: "." groups thousands, "," marks decimals) changes nothing.
    {
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        // The body runs only when the German locale is installed. When setlocale fails, it returns
        // null and the checks are skipped.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            EXPECT_EQ(PlanComparison::dollarText(1234567.4), "$1234567");
            // 12.345 is 1234.5%, which rounds up to 1235% with no grouping dots.
            EXPECT_EQ(PlanComparison::percentText(12.345), "1235%");
            EXPECT_EQ(explained(Measures().monthlyAPIUSD(25000).pro({true, std::nullopt})).reasons.back(),
                      "At API prices your use is about $25000 a month, 1250" + kTimes + " Pro's fee.");
        }
        // Restores the saved process locale whether or not the German one was set.
        std::setlocale(LC_ALL, saved.c_str());
    }

    // Beyond 64-bit integers the rounded double is written as it is.
    EXPECT_EQ(PlanComparison::dollarText(1e20), "$100000000000000000000");
    const std::string huge = PlanComparison::percentText(1e300);
    EXPECT_GT(huge.size(), 300u);
    // 1e300 as a percent is a run of more than 300 digits with no dot or exponent, and only the
    // final '%' is not a digit.
    EXPECT_EQ(huge.find_first_not_of("0123456789"), huge.size() - 1) << huge;
    EXPECT_EQ(huge.back(), '%');
}

// The comparison end to end: a user who moved from Max 5× to Pro inside the window, without any estimate.
TEST(PlanVerdict, MovedDownWithoutEstimates) {
    const IcuDefaults pinned("en_US", "UTC");
    // $80 over the 20 days since the first reply gives 80 / 20 × 30.4375 = $121.75 a month, shown
    // as $122, which is 6× Pro's fee.
    const Analysis analysis = analysisOf({dollars(daysAgo(20), 50), dollars(daysAgo(2), 30)});
    const PlanHistory moved{Plan::pro, Plan::max5, at("2026-07-14T09:00:00Z").micros};
    // Both stops are of the other kind, so they count as stops but give no weekly or 5-hour
    // estimate.
    const std::vector<LimitHit> otherStops = {{daysAgo(3), LimitHit::Kind::other, std::nullopt},
                                              {daysAgo(1), LimitHit::Kind::other, std::nullopt}};

    const auto stopped = PlanComparison::make(analysis, Plan::pro, moved, {}, otherStops, 25.0, kNow, 90);
    ASSERT_TRUE(stopped);
    // The stops with unknown fits give the unknown verdict. With no weekly estimate, the advice
    // share stays empty.
    EXPECT_EQ(stopped->verdict, Verdict::unknown());
    EXPECT_EQ(stopped->headline, "Not enough to go on yet.");
    EXPECT_EQ(stopped->reasons,
              (std::vector<std::string>{"A plan limit stopped you 2" + kTimes + " in the last 90 days ().",
                                        "At API prices your use is about $122 a month, 6" + kTimes + " Pro's fee."}));
    EXPECT_EQ(stopped->adviceShareOfWeek, std::nullopt);
    EXPECT_EQ(stopped->confidence, "low");
    EXPECT_EQ(stopped->basisNote, "Plovik hasn't seen your weekly limit yet, so rows that need it show UNKNOWN.");
    // The history moved from Max 5× to Pro, so the second assumption names Max 5× before the
    // change date and Pro after it.
    EXPECT_EQ(stopped->assumptions[1],
              "Limits are estimated from what you had used, at API prices, when a limit stopped you, on the plan you "
              "had then (Max 5\u00D7 before Jul 14, 2026, Pro after).");

    // Without stops the unknown fit no longer blocks, and Pro stays.
    const auto clear = PlanComparison::make(analysis, Plan::pro, moved, {}, {}, std::nullopt, kNow, 90);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->verdict, Verdict::stay());
    EXPECT_EQ(clear->reasons[0], "No plan limit stopped you in the last 90 days.");
}

}  // namespace
}  // namespace plovik
