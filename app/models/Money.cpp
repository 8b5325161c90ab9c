/*
 * Turns amounts of API-equivalent dollars into the texts the panels show, by the user's plan and
 * its rate. On the API plan amounts go straight to formatUSD. On other plans they are multiplied
 * by the rate into plan dollars and, where a share is shown, divided by the plan's monthly fee.
 * Without a rate the methods give a dash or nothing. dollarText and percentText hold the number
 * formats all of them share.
 */
#include "app/models/Money.h"

#include "app/look/Formatters.h"

#include <cmath>

namespace plovik {

namespace {

const QString kDash = QStringLiteral("\u2014");

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString Money::text(double amount) const {
    if (plan == Plan::api) return formatUSD(amount);
    if (!rate) return kDash;
    // The share divides plan dollars by the monthly fee: amount 10 at rate 0.25 is $2.50, which
    // over a $100 fee is 0.025 and reads 2.5%.
    const double x = amount * *rate;
    return dollarText(x) + QStringLiteral(" (") + percentText(x / *monthlyFee(plan)) + u')';
}

QString Money::textOrDash(std::optional<double> amount) const {
    return amount ? text(*amount) : kDash;
}

QString Money::planDollarText(std::optional<double> amount) const {
    if (!amount) return kDash;
    if (plan == Plan::api) return formatUSD(*amount);
    if (!rate) return kDash;
    return dollarText(*amount * *rate);
}

std::optional<QString> Money::monthShareText(std::optional<double> amount) const {
    if (!amount || plan == Plan::api || !rate) return std::nullopt;
    const double x = *amount * *rate;
    return percentText(x / *monthlyFee(plan)) + QStringLiteral(" of your ") + fromView(title(plan)) +
           QStringLiteral(" month");
}

QString Money::caption() const {
    if (plan == Plan::api) return QStringLiteral("API-equivalent");
    return QStringLiteral("share of your ") + fromView(titleWithFee(plan)) + QStringLiteral(" plan");
}

std::optional<QString> Money::noRateText() const {
    if (!lacksRate()) return std::nullopt;
    return QStringLiteral("No use in the last 90 days to measure your ") + fromView(title(plan)) +
           QStringLiteral(" month by, so its $ can't be shown. To see them, show money as API equivalent in "
                          "Settings \u203a Money and prices.");
}

QString Money::dollarText(double dollars) {
    // Nonzero amounts under ten cents get three decimals, so 0.046 reads $0.046; zero itself takes
    // formatUSD's form.
    if (dollars != 0 && std::fabs(dollars) < 0.1) return u'$' + localeNumber(dollars, 3);
    return formatUSD(dollars);
}

QString Money::percentText(double fraction) {
    const double p = fraction * 100;
    if (p == 0) return QStringLiteral("0%");
    // Any share below a tenth of a percent, negative ones included, reads "<0.1%"; under 10% one
    // decimal is kept, from 10% none.
    if (std::fabs(p) < 0.1) return QStringLiteral("<0.1%");
    return localeNumber(p, std::fabs(p) < 10 ? 1 : 0) + u'%';
}

FindingStyle findingStyle(const Money& money) {
    // The lambda captures money by value, so the style can outlive the Money it was made from.
    return FindingStyle{
        [money](double usd) { return money.text(usd).toStdString(); },
        [](int64_t tokens) { return formatTokens(tokens).toStdString(); },
        !money.lacksRate(),
    };
}

}  // namespace plovik
