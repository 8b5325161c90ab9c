/*
 * Pure decisions for the welcome sheet, computed from plain inputs with no widgets and no stored
 * state. State folds the raw flags into the quick start's standing. The button, folder-row and
 * first-look choices read that State or their own small input structs, and the tile and progress
 * functions turn figures into the strings and fractions the sheet's widgets show. Because nothing
 * is kept between calls, the order of calls never changes an answer.
 */
#include "app/screens/help/Welcome.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace plovik::Welcome {

// Without a screen the fixed fallback is used; otherwise the allowance is taken off and the result
// clamped. A 1000 px screen gives 920, 1200 gives 1120 clamped to 940, and 500 gives 420 raised to
// 560.
int idealHeight(std::optional<int> screenHeight) {
    if (!screenHeight) return kHeightWithoutScreen;
    return std::clamp(*screenHeight - kScreenAllowance, kMinHeight, kMaxIdealHeight);
}

QSize idealSize(std::optional<int> screenHeight) {
    return {kIdealWidth, idealHeight(screenHeight)};
}

bool benefitsInOneRow(int contentWidth) {
    return contentWidth >= kOneRowWidth;
}

QString abbreviatedHome(const QString& path, const QString& home) {
    QString folder = home;
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    // An empty home abbreviates nothing.
    if (folder.isEmpty() || !path.startsWith(folder)) return path;
    if (path.size() == folder.size()) return QStringLiteral("~");
    // The prefix must end at a folder boundary, so "/home/username" under "/home/user" is left
    // alone. Under home "/", "/x" also stays, because its second character is not a slash.
    if (path.at(folder.size()) != u'/') return path;
    return u'~' + path.mid(folder.size());
}

std::optional<Plan> toldPlan(const QString& stored) {
    // Only converts the text; which strings name a plan is up to planFromRaw.
    return planFromRaw(stored.toStdString());
}

State state(const StateInputs& in) {
    State s;
    // The reachable flag counts only together with a main row.
    s.logsConnected = in.hasMainRow && in.mainReachable;
    s.numbersReady = in.hasAnalysis && in.hasChats;
    s.nudgesSetUp = in.nudgesInstalled;
    s.planTold = in.planStored;
    s.sawAdvice = in.sawAdvice;
    // Four steps are counted: logs, plan, advice and nudges. numbersReady is not a step. Connected
    // with a plan told gives 2.
    s.stepsDone = int(s.logsConnected) + int(s.planTold) + int(s.sawAdvice) + int(s.nudgesSetUp);
    return s;
}

FolderRow folderRow(const FolderInputs& in) {
    FolderRow row;
    // Unreachable wins only while no scan runs. An unreachable folder being scanned falls through
    // to the connected case and shows as reading.
    if (in.hasMainRow && !in.mainReachable && !in.scanning) {
        row.kind = FolderCase::unreachable;
        row.hint = QStringLiteral("Plovik can't open this folder.");
        row.buttonTitle = QStringLiteral("Choose it again…");
    } else if (!in.hasMainRow) {
        row.kind = FolderCase::noFolder;
        row.hint = QStringLiteral("Plovik only reads it.");
        row.buttonTitle = QStringLiteral("Choose projects folder…");
    } else {
        row.kind = FolderCase::connected;
        row.reading = in.scanning || in.building;
        // Connected, idle and without ready numbers leaves the hint empty.
        if (row.reading)
            row.hint = QStringLiteral("Reading your chats…");
        else if (in.numbersReady)
            row.hint = QStringLiteral("· ") + formatCount(in.mainChats, u"chat", u"chats") + QStringLiteral(" read");
    }
    return row;
}

ButtonLook adviceButton(const State& state) {
    ButtonLook look;
    look.title = QStringLiteral("Show my Advice");
    // Primary only while the advice is ready and still unseen. Once seen, it steps back to
    // secondary.
    look.kind =
        state.numbersReady && !state.sawAdvice ? GlassPillButton::Kind::primary : GlassPillButton::Kind::secondary;
    look.enabled = state.numbersReady;
    // Disabled until numbers are ready. The hint then says whether the wait is on step 1 or on the
    // first read.
    if (!state.numbersReady)
        look.hint = state.logsConnected ? QStringLiteral("Ready when the first read finishes.")
                                        : QStringLiteral("Ready after step 1.");
    return look;
}

ButtonLook nudgesButton(const State& state, const QString& installedOn) {
    ButtonLook look;
    look.title = state.nudgesSetUp ? QStringLiteral("Open Nudges") : QStringLiteral("Set up nudges…");
    look.kind =
        state.sawAdvice && !state.nudgesSetUp ? GlassPillButton::Kind::primary : GlassPillButton::Kind::secondary;
    if (state.nudgesSetUp) look.hint = QStringLiteral("Installed ") + installedOn + u'.';
    return look;
}

bool comparePlansEnabled(const State& state) {
    return state.numbersReady;
}

QString mainButtonTitle(const State& state) {
    return state.logsConnected ? QStringLiteral("Go to Dashboard") : QStringLiteral("Get started");
}

QString installedDate(Date date) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    // The time point becomes milliseconds since the epoch. QDateTime reads those in local time, so
    // the day shown is the user's local day.
    return formatCalendarDate(QDateTime::fromMSecsSinceEpoch(millis).date(), u"yMMMd");
}

FirstLook firstLook(const FirstLookInputs& in) {
    // A zero total falls through, so a connected, idle sheet shows the placeholder. Reading needs
    // a connected log as well as a scan or build.
    if (in.hasComparison && in.numbersReady && in.total > 0) return FirstLook::figures;
    if (in.logsConnected && (in.scanning || in.building)) return FirstLook::reading;
    return FirstLook::placeholder;
}

Placeholder placeholder(bool logsConnected) {
    // Connected and idle: the numbers are read, but nothing falls in the last 30 days. A text promising a read
    // under way would wait forever.
    if (logsConnected)
        return {QStringLiteral("hourglass"),
                QStringLiteral("No chats in the last 30 days yet. Your cost, how much of it is re-reading, and your "
                               "biggest win appear here once there are.")};
    return {QStringLiteral("sparkles"),
            QStringLiteral("Your cost, how much of it is re-reading, and your biggest win appear here as soon as "
                           "step 1 is done.")};
}

TileSpec costTile(const Money& money, double total, int64_t mainChats) {
    TileSpec tile{QStringLiteral("Cost"), Palette::accentBlue, std::nullopt, {}};
    // On the API plan the tile shows dollars with the chat count.
    if (money.plan == Plan::api) {
        tile.value = formatUSD(total);
        tile.note = QStringLiteral("API-equivalent, over ") + QString::number(mainChats) + u' ' +
                    countNoun(mainChats, u"chat", u"chats");
        return tile;
    }
    const std::optional<double> fee = monthlyFee(money.plan);
    // Otherwise the value is rate × total ÷ fee: rate 0.5, total 40 and fee 20 give 1.0 for
    // percentText. Any missing rate or fee, or a fee of zero or less, gives "—".
    tile.value = money.rate && fee && *fee > 0 ? Money::percentText(*money.rate * total / *fee) : QStringLiteral("—");
    // The note falls back from the month-share text, to the no-rate text, to the caption.
    tile.note = money.monthShareText(total).value_or(money.noRateText().value_or(money.caption()));
    return tile;
}

TileSpec reReadingTile(double reRead, double total) {
    return {QStringLiteral("Re-reading"), Palette::accentAmber,
            formatPercent(total > 0 ? std::optional(reRead / total) : std::nullopt),
            QStringLiteral("of it was Claude re-reading saved chats. Shorter chats cut this most.")};
}

TileSpec biggestWinTile(const Advice& advice) {
    // No value here, so the tile shows the note in its large style in place of a figure.
    return {QStringLiteral("Biggest win"), Palette::accentGreen, std::nullopt,
            advice.items.empty() ? QStringLiteral("No costly habits found in this period. Nice.")
                                 : QString::fromStdString(advice.headline)};
}

Progress progress(int done, int of) {
    // No steps: a default Progress, not drawn.
    if (of <= 0) return {};
    Progress p;
    p.drawn = true;
    p.complete = done >= of;
    // The fraction is clamped to 0…1, so done beyond of still reads complete at full ring. For
    // example, 2 of 4 gives 0.5 and "2 of 4 done".
    p.fraction = std::clamp(double(done) / double(of), 0.0, 1.0);
    p.text = p.complete
                 ? QStringLiteral("All done")
                 : QString::number(done) + QStringLiteral(" of ") + QString::number(of) + QStringLiteral(" done");
    return p;
}

}  // namespace plovik::Welcome
