#pragma once

#include "core/analysis/Plan.h"
#include "core/findings/Finding.h"

#include <QString>

#include <optional>

namespace plovik {

// How an amount of API-equivalent dollars is shown to this user: as plain dollars on the API plan, else as the
// plan's dollars it is worth and its share of the plan's month. A new one is made for every request; it has
// no equality on purpose.
struct Money {
    Plan plan = Plan::api;
    // Plan dollars per API-equivalent dollar: the monthly fee over the API-equivalent dollars of a month of use.
    std::optional<double> rate;

    // "$12.50" on the API plan, "—" without a rate, else plan dollars and the month's share: "$2.50 (2.5%)".
    QString text(double amount) const;
    // text(amount), or "—" for no amount on every plan.
    QString textOrDash(std::optional<double> amount) const;
    // The plan dollars alone.
    QString planDollarText(std::optional<double> amount) const;
    // "3.2% of your Max 5× month"; nothing on the API plan, without a rate or without an amount.
    std::optional<QString> monthShareText(std::optional<double> amount) const;
    // What the figures mean: "share of your Pro ($20) plan" or "API-equivalent".
    QString caption() const;

    // A subscription plan without a rate: there was no use in the last 90 days to measure the plan's month by, so
    // every amount reads "—".
    bool lacksRate() const { return plan != Plan::api && !rate; }
    // Why the amounts read "—" on such a plan, and where to see them anyway; the one text every panel, tile and cell
    // that shows "—" for that reason gives. Nothing on the API plan or with a rate.
    std::optional<QString> noRateText() const;

    // Dollars with a third decimal for amounts under ten cents: "$0.046".
    static QString dollarText(double dollars);
    // A fraction (1 is 100%) as "0%", "<0.1%", "5.2%" or "25%".
    static QString percentText(double fraction);
};

// The findings' texts in this user's terms: dollars through Money::text, tokens through formatTokens. On a plan
// without a rate no amount can be shown, and the advice's headline leaves out what the win is worth.
FindingStyle findingStyle(const Money& money);

}  // namespace plovik
