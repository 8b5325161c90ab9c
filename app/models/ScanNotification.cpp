/*
 * Builds the text of the weekly notification from a summary and posts it through the notifier. The
 * cost part is always present. The red-line share and the big comebacks join only when their
 * counts are at least one, separated by a middle dot.
 */
#include "app/models/ScanNotification.h"

#include "app/look/Formatters.h"

#include <QStringList>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>

namespace plovik::ScanNotification {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A whole number as plain ASCII digits: no grouping, no locale.
QString plainInteger(double whole) {
    return QString::fromStdString(fmt::format("{:.0f}", whole));
}

}  // namespace

QString body(const PeriodSummary& lastSevenDays, const Money& money) {
    QStringList parts;
    // The API plan gets " API-equivalent"; every other plan is named by its title after " on ".
    const QString suffix = money.plan == Plan::api ? QStringLiteral(" API-equivalent")
                                                   : QStringLiteral(" on ") + fromView(title(money.plan));
    parts.append(money.textOrDash(lastSevenDays.usd.total()) + suffix);
    // With no main replies the share is left out, so it never divides by zero.
    if (lastSevenDays.mainReplies >= 1) {
        // For example, 5 red-line replies out of 40 main replies is 12.5, which rounds to 13.
        const double share = static_cast<double>(lastSevenDays.habits.redLineReplies) /
                             static_cast<double>(lastSevenDays.mainReplies) * 100;
        // std::round takes halves away from zero; the result is whole, so formatting it rounds nothing more.
        parts.append(plainInteger(std::round(share)) + QStringLiteral("% of replies over the red line"));
    }
    const int64_t comebacks = lastSevenDays.habits.bigComebacks.count;
    // countNoun picks the singular or plural wording from the count.
    if (comebacks >= 1) parts.append(QString::number(comebacks) + u' ' + countNoun(comebacks, u"big comeback", u"big comebacks"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void post(const std::optional<PeriodSummary>& lastSevenDays, const Money& money, Notifier& notifier) {
    // No summary means no call to the notifier at all.
    if (!lastSevenDays) return;
    notifier.post({QString::fromUtf16(kIdentifier), QString::fromUtf16(kTitle), body(*lastSevenDays, money)});
}

}  // namespace plovik::ScanNotification
