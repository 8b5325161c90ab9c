/*
 * Builds the dashboard's six metric tiles from one set of inputs: three on habits and three on
 * money and plan limits. Each tile takes its value and note from the current period, a delta from
 * the same measure of the previous period when there is one, and a spark line from the last
 * kTrendWeeks weekly buckets. Money is compared in plan dollars: a period's dollars through its
 * money rate, a week's through the plan fee over the month's API-equivalent dollars. The plan
 * limit tile shows usage readings when the period has any, else how often a limit stopped the
 * user.
 */
#include "app/screens/dashboard/DashboardTiles.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/models/Navigator.h"

#include <QPointer>
#include <QStringList>

#include <utility>

namespace plovik::DashboardTiles {

namespace {

const QString kDash = QStringLiteral("\u2014");

QString plain(int64_t n) {
    return QString::number(n);
}

// The last `count` elements, oldest first.
template <typename T>
std::span<const T> lastOf(std::span<const T> all, size_t count) {
    // With ten elements and a count of four this gives the last four; with three elements, all
    // three.
    return all.size() <= count ? all : all.subspan(all.size() - count);
}

std::optional<double> ratio(int64_t part, int64_t whole) {
    // A whole below 1 gives no share rather than a division by zero; 3 of 12 gives 0.25.
    if (whole < 1) return std::nullopt;
    return static_cast<double>(part) / static_cast<double>(whole);
}

// A period's dollars in the unit the tiles compare: API dollars on the API plan, else plan dollars; nothing
// without a rate.
std::optional<double> converted(const Money& money, std::optional<double> usd) {
    if (!usd) return std::nullopt;
    if (money.plan == Plan::api) return usd;
    if (!money.rate) return std::nullopt;
    // For example, 50 API dollars at a rate of 0.1 are 5 plan dollars.
    return *usd * *money.rate;
}

// The same conversion for a week of the trend lines, from the plan and its month as they are now.
std::optional<double> convertedWeek(const DashboardTileInputs& in, double usd) {
    if (in.plan == Plan::api) return usd;
    // A month measured as worth nothing gives no rate, not an infinite one.
    if (!in.planMoney || !(in.planMoney->monthlyAPIUSD > 0)) return std::nullopt;
    // For example, a fee of 200 against a month measured at 800 API dollars turns a 40 dollar week
    // into 10. The negated test also refuses a month measured as NaN.
    return usd * in.planMoney->fee / in.planMoney->monthlyAPIUSD;
}

// One point per bucket for which `point` gives a value, oldest first; the others are left out, never drawn as 0.
template <typename F>
std::vector<double> weeklyLine(const DashboardTileInputs& in, F point) {
    // Buckets are skipped rather than zeroed, so a line can have fewer points than weeks, and its
    // points are not spaced by calendar week.
    std::vector<double> line;
    for (const Analysis::Bucket& bucket : lastOf(in.weeks, kTrendWeeks))
        if (const std::optional<double> value = point(bucket.summary)) line.push_back(*value);
    return line;
}

std::optional<double> previousOf(const DashboardTileInputs& in, auto value) {
    // Without a previous period the delta has nothing to compare against.
    if (!in.previous) return std::nullopt;
    return value(*in.previous);
}

MetricTileSpec redLineTile(const DashboardTileInputs& in) {
    const auto share = [](const PeriodSummary& s) { return ratio(s.habits.redLineReplies, s.mainReplies); };
    const PeriodSummary& now = in.current;
    QString money;
    if (in.money.plan == Plan::api)
        money = formatUSD(now.habits.redLineUSD);
    else if (!in.money.rate)
        money = kDash;
    else
        money = Money::percentText(now.habits.redLineUSD * *in.money.rate / monthlyFee(in.money.plan).value_or(1));

    MetricTileSpec tile;
    tile.label = QStringLiteral("Red-line replies");
    tile.icon = QStringLiteral("flame.fill");
    tile.tint = Palette::accentRed;
    tile.value = formatPercent(share(now));
    tile.note = formatInteger(now.habits.redLineReplies) + QStringLiteral(" of ") + formatInteger(now.mainReplies) +
                u' ' + countNoun(now.mainReplies, u"reply", u"replies") +
                QStringLiteral(" sent while the chat was over ") + plain(in.thresholds.redK) +
                QStringLiteral("K · ") + money;
    tile.delta = Delta{share(now), previousOf(in, share), Delta::Kind::Points, true};
    tile.spark = weeklyLine(in, share);
    return tile;
}

MetricTileSpec comebackTile(const DashboardTileInputs& in) {
    const PeriodSummary::Amount& comebacks = in.current.habits.bigComebacks;
    MetricTileSpec tile;
    tile.label = QStringLiteral("Big comebacks");
    tile.icon = QStringLiteral("arrow.clockwise.circle.fill");
    tile.tint = Palette::accentAmber;
    tile.value = in.money.planDollarText(comebacks.usd);
    tile.note = plain(comebacks.count) + u' ' + countNoun(comebacks.count, u"time", u"times") +
                QStringLiteral(" the saved chat had expired and over ") +
                plain(in.thresholds.comebackK) + QStringLiteral("K was saved again");
    // The month share is added only when the money can give one.
    if (const std::optional<QString> share = in.money.monthShareText(comebacks.usd))
        tile.note += QStringLiteral(" · ") + *share;
    const auto before =
        previousOf(in, [&](const PeriodSummary& s) { return converted(in.money, s.habits.bigComebacks.usd); });
    tile.delta = Delta{converted(in.money, comebacks.usd), before, Delta::Kind::Percent, true};
    tile.spark = weeklyLine(in, [&](const PeriodSummary& s) { return convertedWeek(in, s.habits.bigComebacks.usd); });
    return tile;
}

MetricTileSpec handOffTile(const DashboardTileInputs& in) {
    const auto rate = [](const PeriodSummary& s) { return ratio(s.habits.chatsKeptUnder, s.habits.chatsEnded); };
    const PeriodSummary::Habits& habits = in.current.habits;
    MetricTileSpec tile;
    tile.label = QStringLiteral("Hand-off rate");
    tile.icon = QStringLiteral("arrow.right.circle.fill");
    tile.tint = Palette::accentGreen;
    tile.value = formatPercent(rate(in.current));
    // No chat ended leaves the ratio empty, so the value is formatted from none and the note says
    // why.
    tile.note = habits.chatsEnded != 0
                    ? plain(habits.chatsKeptUnder) + QStringLiteral(" of ") + plain(habits.chatsEnded) + u' ' +
                          countNoun(habits.chatsEnded, u"chat", u"chats") + QStringLiteral(" ended before the red line")
                    : QStringLiteral("No chat of 5 or more replies ended in this period");
    tile.delta = Delta{rate(in.current), previousOf(in, rate), Delta::Kind::Points, false};
    tile.spark = weeklyLine(in, rate);
    return tile;
}

MetricTileSpec costTile(const DashboardTileInputs& in, std::function<void()> comparePlans) {
    const double total = in.current.usd.total();
    MetricTileSpec tile;
    tile.label = in.money.plan == Plan::api
                     ? QStringLiteral("API-equivalent cost")
                     : QStringLiteral("Cost on ") +
                           QString::fromUtf8(title(in.money.plan).data(), qsizetype(title(in.money.plan).size()));
    tile.icon = QStringLiteral("dollarsign.circle.fill");
    tile.tint = Palette::accentMint;
    tile.value = in.money.planDollarText(total);
    // The note prefers the month share with the API-equivalent dollars, then the money's own text
    // for a missing rate, then a general line.
    if (const std::optional<QString> share = in.money.monthShareText(total))
        tile.note = *share + QStringLiteral(" · ") + formatUSD(total) + QStringLiteral(" API-equivalent");
    else
        tile.note = in.money.noRateText().value_or(QStringLiteral("What the same use would cost on the API"));
    if (in.money.plan != Plan::api && in.planMoney && in.planMoney->basis.kind == PlanMoney::Basis::Kind::average)
        tile.note += QStringLiteral(" · against your average month");
    // The models are named so that the user can price them in the price editor.
    if (in.current.unpricedReplies > 0)
        tile.note += QStringLiteral(" · ") + plain(in.current.unpricedReplies) + u' ' +
                     countNoun(in.current.unpricedReplies, u"reply from an unpriced model",
                               u"replies from unpriced models") +
                     QStringLiteral(" left out (") +
                     LogText::line(in.current.unpricedModelsText()) + QStringLiteral(")");
    const auto before = previousOf(in, [&](const PeriodSummary& s) { return converted(in.money, s.usd.total()); });
    tile.delta = Delta{converted(in.money, total), before, Delta::Kind::Percent, true};
    tile.spark = weeklyLine(in, [&](const PeriodSummary& s) { return convertedWeek(in, s.usd.total()); });
    tile.link = QStringLiteral("Compare plans");
    tile.action = std::move(comparePlans);
    return tile;
}

MetricTileSpec perMessageTile(const DashboardTileInputs& in) {
    const auto per = [](const PeriodSummary& s) -> std::optional<double> {
        // No typed message gives no price per message rather than a division by zero; 12 dollars
        // over 40 messages give 0.3.
        if (s.typedMessages < 1) return std::nullopt;
        return s.usd.total() / static_cast<double>(s.typedMessages);
    };
    const PeriodSummary& now = in.current;
    MetricTileSpec tile;
    tile.label = QStringLiteral("$ per typed message");
    tile.icon = QStringLiteral("text.bubble.fill");
    tile.tint = Palette::accentBlue;
    tile.value = in.money.planDollarText(per(now));
    const QString each =
        now.typedMessages < 1
            ? kDash
            : localeNumber(static_cast<double>(now.replies) / static_cast<double>(now.typedMessages), 1);
    tile.note = formatCount(now.typedMessages, u"message", u"messages") + QStringLiteral(" typed · ") + each +
                QStringLiteral(" replies each");
    const auto before = previousOf(in, [&](const PeriodSummary& s) { return converted(in.money, per(s)); });
    tile.delta = Delta{converted(in.money, per(now)), before, Delta::Kind::Percent, true};
    // A week without typed messages has no point; one with them is converted like the other money
    // lines.
    tile.spark = weeklyLine(in, [&](const PeriodSummary& s) -> std::optional<double> {
        const std::optional<double> value = per(s);
        return value ? convertedWeek(in, *value) : std::nullopt;
    });
    return tile;
}

// A reading as a whole percentage, halves away from zero: 62.5 reads "63%".
QString percentText(std::optional<double> reading) {
    return reading ? roundedText(*reading) + u'%' : kDash;
}

MetricTileSpec limitUsedTile(const DashboardTileInputs& in, const std::vector<LimitSample>& all,
                             const PlanLimitSummary& readings, const QString& stopsText) {
    MetricTileSpec tile;
    tile.label = QStringLiteral("Plan limit used");
    tile.icon = QStringLiteral("gauge.with.needle.fill");
    tile.tint = Palette::accentPurple;
    tile.value = percentText(readings.latest.sevenDay);
    tile.note = QStringLiteral("of the weekly limit, ") + formatDateTime(readings.latest.t.micros) +
                QStringLiteral(" · 5-hour ") + percentText(readings.latest.fiveHour) + QStringLiteral(", peak ") +
                percentText(readings.peakFiveHour) + QStringLiteral(" in this period") + stopsText;
    // Unlike the other tiles, this spark line is the weekly limit's peak per day over the last
    // kPeakDays days, with days split at the given offset.
    const std::vector<std::pair<int64_t, double>> peaks = PlanLimits::weeklyPeaksByDay(all, in.offset);
    for (const auto& [day, peak] : lastOf(std::span<const std::pair<int64_t, double>>(peaks), kPeakDays))
        tile.spark.push_back(peak);
    return tile;
}

MetricTileSpec limitReachedTile(const DashboardTileInputs& in, const std::vector<LimitHit>& all,
                                const LimitHitSummary& stops) {
    const int64_t total = stops.total();
    MetricTileSpec tile;
    tile.label = QStringLiteral("Plan limit reached");
    tile.icon = QStringLiteral("gauge.with.needle.fill");
    // Red only once a limit has stopped the user in the period.
    tile.tint = total > 0 ? Palette::accentRed : Palette::accentPurple;
    // Without a reply in the period Claude Code had nothing to stop: the tile says that rather than "None".
    const bool noReplies = in.current.replies < 1;
    // A count reads like "3×"; none reads "None", or a dash when the period has no replies.
    tile.value = total != 0 ? plain(total) + u'×' : noReplies ? kDash : QStringLiteral("None");
    if (total < 1) {
        tile.note = noReplies ? QStringLiteral("No replies in this period")
                              : QStringLiteral("Claude Code didn't stop you at a plan limit in this period");
        // The last stop on record can lie before the period; its day is still named.
        if (!all.empty()) tile.note += QStringLiteral(" · last on ") + formatDay(all.back().t.micros);
    } else {
        QStringList parts;
        if (stops.weekly > 0) parts << QStringLiteral("weekly ") + plain(stops.weekly) + u'×';
        if (stops.fiveHour > 0) parts << QStringLiteral("5-hour ") + plain(stops.fiveHour) + u'×';
        if (stops.other > 0) parts << QStringLiteral("other ") + plain(stops.other) + u'×';
        tile.note = QStringLiteral("Times a plan limit stopped Claude Code: ") + parts.join(QStringLiteral(", "));
        if (stops.last) tile.note += QStringLiteral(" · last on ") + formatDay(stops.last->t.micros);
    }
    // One point per week: the stops whose time falls in that bucket, so weeks without stops draw
    // 0.
    for (const Analysis::Bucket& bucket : lastOf(in.weeks, kTrendWeeks))
        tile.spark.push_back(static_cast<double>(PlanLimits::hitSummary(all, bucket.start, bucket.end).total()));
    return tile;
}

MetricTileSpec planLimitTile(const DashboardTileInputs& in) {
    // The stops and readings are copied into vectors for the PlanLimits calls.
    const std::vector<LimitHit> hits(in.stops.begin(), in.stops.end());
    const LimitHitSummary stops = PlanLimits::hitSummary(hits, in.range.from, in.range.to);
    const std::vector<LimitSample> samples(in.readings.begin(), in.readings.end());
    // Readings in the range make this the usage tile, with the stop count added to its note;
    // without readings the tile counts stops alone.
    if (const std::optional<PlanLimitSummary> readings = PlanLimits::summary(samples, in.range)) {
        const QString stopsText = stops.total() != 0 ? QStringLiteral(" · limit reached ") + plain(stops.total()) +
                                                           QStringLiteral("× in this period")
                                                     : QString();
        return limitUsedTile(in, samples, *readings, stopsText);
    }
    return limitReachedTile(in, hits, stops);
}

}  // namespace

std::array<MetricTileSpec, 3> habitTiles(const DashboardTileInputs& in) {
    return {redLineTile(in), comebackTile(in), handOffTile(in)};
}

std::array<MetricTileSpec, 3> moneyTiles(const DashboardTileInputs& in, std::function<void()> comparePlans) {
    return {costTile(in, std::move(comparePlans)), perMessageTile(in), planLimitTile(in)};
}

// The habit tiles first, then the money tiles, in the order each group builds them.
std::array<MetricTileSpec, 6> allTiles(const DashboardTileInputs& in, std::function<void()> comparePlans) {
    std::array<MetricTileSpec, 3> habits = habitTiles(in);
    std::array<MetricTileSpec, 3> money = moneyTiles(in, std::move(comparePlans));
    return {std::move(habits[0]), std::move(habits[1]), std::move(habits[2]),
            std::move(money[0]),  std::move(money[1]),  std::move(money[2])};
}

std::function<void()> comparePlansAction(Navigator& navigator) {
    // The tile can keep the action after the navigator is gone: the guarded pointer then makes it
    // do nothing. Plans are switched on only when not already shown.
    return [target = QPointer<Navigator>(&navigator)] {
        if (target && !target->showPlans()) target->setShowPlans(true);
    };
}

}  // namespace plovik::DashboardTiles
