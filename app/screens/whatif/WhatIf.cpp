/*
 * Turns the stored What-if choice and a finished replay into the plain values and texts the screen
 * draws, without touching any widget. sliders() defines each habit's thresholds; storedChoice
 * reads every slider's preference through usable() so it stays in range, and habitOf turns the
 * thousand-token values into a Habit for the replay. Choice::value reaches the field behind a
 * slider by the address of its PreferenceKey, which is how a slider and a Choice field are tied
 * together. tiles, chatRows, chatsMoneyNote, moreChats, assumptions and indicativeExtra each read
 * a WhatIfResult, plus the Money in play where they need it, and return strings, specs or rows.
 */
#include "app/screens/whatif/WhatIf.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/platform/Preferences.h"
#include "core/analysis/ChatSummary.h"

#include <algorithm>

namespace plovik::WhatIf {
namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The restart size: one size when both ends agree, else "lo–hi".
QString restartText(const WhatIfResult::Range& range) {
    // Both ends are formatted by formatTokens; when they differ they are joined by an en dash with
    // no spaces, lower first.
    if (range.lower == range.upper) return formatTokens(range.lower);
    return formatTokens(range.lower) + u'\u2013' + formatTokens(range.upper);
}

// A fraction raised to 0 when negative; nothing when the whole is not above 0.
std::optional<double> shareOf(double part, double whole) {
    // Written as !(whole > 0) so that a NaN whole also gives nothing, since every comparison with
    // NaN is false. A negative part is held at 0: part 30 of 120 gives 0.25, and part -10 of 120
    // gives 0.
    if (!(whole > 0)) return std::nullopt;
    return std::max(0.0, part / whole);
}

// The cases are tried in order: a no-rate reason from Money wins over everything, then a negative
// saving, then the API plan, then the month share for other plans.
QString savedNote(double saved, double kept, double actual, const Money& money) {
    if (const std::optional<QString> why = money.noRateText())
        return saved < 0 ? QStringLiteral("This habit would have cost more. ") + *why : *why;
    if (saved < 0)
        return QStringLiteral("This habit would have cost ") + money.textOrDash(-saved) + QStringLiteral(" more");
    // On the API plan the saving is set against the API-equivalent cost of what was actually
    // spent.
    if (money.plan == Plan::api)
        return QStringLiteral("of ") + money.planDollarText(actual) +
               QStringLiteral(" API-equivalent cost in this period");
    // The share uses kept, the saving held at 0. When monthShareText gives nothing, the share part
    // is empty and the text starts with " freed".
    return money.monthShareText(kept).value_or(QString()) + QStringLiteral(" freed, of ") +
           money.planDollarText(actual) + QStringLiteral(" used in this period");
}

}  // namespace

QString title(HabitKind kind) {
    // The same raw string is the picker's label and the stored preference value, so chooseKind and
    // storedChoice must both go through kHabitKindRaw.
    const std::string_view raw = rawOf(kHabitKindRaw, kind);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QColor colour(HabitKind kind) {
    switch (kind) {
        case HabitKind::handOff:
            return Palette::accentRed;
        case HabitKind::freshAfterBreak:
            return Palette::accentAmber;
        case HabitKind::compact:
            // compact breaks out of the switch to the return below, so a value outside the three
            // kinds also gets purple and every path returns.
            break;
    }
    return Palette::accentPurple;
}

QString noun(HabitKind kind, int64_t count) {
    switch (kind) {
        case HabitKind::handOff:
            return countNoun(count, u"hand-off", u"hand-offs");
        case HabitKind::freshAfterBreak:
            return countNoun(count, u"fresh start", u"fresh starts");
        case HabitKind::compact:
            break;
    }
    // The count decides singular or plural in countNoun: 1 gives "compaction", 2 gives
    // "compactions".
    return countNoun(count, u"compaction", u"compactions");
}

QString capitalisedWords(const QString& text) {
    QString out = text;
    // A word starts only after whitespace or a hyphen. Other punctuation ends a word without
    // starting one, and a digit uses up the word start, so "10k" keeps its lower-case k.
    bool wordStart = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart) c = c.toUpper();
            wordStart = false;
        } else {
            // Example: "fresh starts" becomes "Fresh Starts"; in "hand-offs" the hyphen makes the
            // "o" a word start.
            wordStart = c.isSpace() || c == u'-';
        }
    }
    return out;
}

// Each entry gives key, title, detail, lower, upper, step and unit. storedChoice reads these by
// index, so the order of the two fresh-after-break sliders (minutes first, size second) must stay
// as it is.
std::vector<Slider> sliders(HabitKind kind) {
    switch (kind) {
        case HabitKind::handOff:
            return {{&PreferenceKeys::whatIfHandOffK, QStringLiteral("Hand off at"),
                     QStringLiteral("Ask for a hand-off note and start a fresh chat once it is over this size"), 50,
                     400, 10, QStringLiteral("K")}};
        case HabitKind::freshAfterBreak:
            return {{&PreferenceKeys::whatIfBreakMinutes, QStringLiteral("Break longer than"),
                     QStringLiteral("Coming back after this long\u2026"), 5, 240, 5, QStringLiteral(" min")},
                    {&PreferenceKeys::whatIfBreakK, QStringLiteral("Chat over"),
                     QStringLiteral("\u2026to a chat over this size: start fresh with a hand-off note instead"), 20,
                     400, 10, QStringLiteral("K")}};
        case HabitKind::compact:
            break;
    }
    return {{&PreferenceKeys::whatIfCompactK, QStringLiteral("Compact at"),
             QStringLiteral("Run /compact once the chat is over this size"), 50, 800, 10, QStringLiteral("K")}};
}

// The stored value is only clamped, not snapped to the step: on the hand-off slider (50–400) 30
// reads as 50, 1000 as 400, and 155 stays 155.
int64_t usable(const Slider& slider, int64_t stored) {
    return std::clamp<int64_t>(stored, slider.lower, slider.upper);
}

namespace {

// The key is matched by address against the PreferenceKeys objects, not by name, so any other key,
// a copy included, falls through to compactK. The template lets the const and non-const overloads
// share one body; auto& keeps the constness of choice.
template <typename C>
auto& sliderValue(C& choice, const PreferenceKey& key) {
    if (&key == &PreferenceKeys::whatIfHandOffK) return choice.handOffK;
    if (&key == &PreferenceKeys::whatIfBreakMinutes) return choice.breakMinutes;
    if (&key == &PreferenceKeys::whatIfBreakK) return choice.breakK;
    return choice.compactK;
}

}  // namespace

int64_t& Choice::value(const PreferenceKey& key) {
    return sliderValue(*this, key);
}

int64_t Choice::value(const PreferenceKey& key) const {
    return sliderValue(*this, key);
}

Choice storedChoice(const Preferences& preferences) {
    const auto read = [&preferences](HabitKind kind, size_t index) {
        // sliders() builds a new vector on each call, so the slider is copied out before that
        // temporary goes away.
        const Slider slider = sliders(kind)[index];
        return usable(slider, preferences.integer(*slider.key));
    };
    Choice choice;
    // The habit kind is read from its stored title through the same raw table the picker uses.
    choice.kind = preferences.rawValue(PreferenceKeys::whatIfHabit, kHabitKindRaw);
    choice.handOffK = read(HabitKind::handOff, 0);
    choice.breakMinutes = read(HabitKind::freshAfterBreak, 0);
    choice.breakK = read(HabitKind::freshAfterBreak, 1);
    choice.compactK = read(HabitKind::compact, 0);
    return choice;
}

// Slider sizes are in thousands of tokens: handOffK 150 gives a hand-off at 150000 tokens. Break
// minutes pass through as minutes.
Habit habitOf(const Choice& choice) {
    switch (choice.kind) {
        case HabitKind::handOff:
            return Habit::handOff(choice.handOffK * 1000);
        case HabitKind::freshAfterBreak:
            return Habit::freshAfterBreak(static_cast<double>(choice.breakMinutes), choice.breakK * 1000);
        case HabitKind::compact:
            break;
    }
    return Habit::compact(choice.compactK * 1000);
}

std::array<MetricTileSpec, 3> tiles(const WhatIfResult& result, HabitKind kind, const Money& money) {
    // Example: actual $40 and simulated $30 give saved 10, kept 10 and a share of 0.25. Simulated
    // $45 gives saved -5, kept 0 and a share held at 0.
    const double saved = result.actualUSD - result.simulatedUSD;
    const double kept = std::max(saved, 0.0);
    // The same share in cost units, free of prices; it is nothing when there were no actual units.
    const std::optional<double> units = shareOf(result.actualUnits - result.simulatedUnits, result.actualUnits);
    const auto chats = static_cast<int64_t>(result.chats.size());

    std::array<MetricTileSpec, 3> specs;
    specs[0].label = QStringLiteral("Would have saved");
    specs[0].icon = QStringLiteral("dollarsign.circle.fill");
    specs[0].tint = Palette::accentGreen;
    specs[0].value = money.planDollarText(kept);
    specs[0].note = savedNote(saved, kept, result.actualUSD, money);

    specs[1].label = QStringLiteral("Share of cost");
    specs[1].icon = QStringLiteral("percent");
    specs[1].tint = Palette::accentMint;
    // A negative saving reads as 0 here, and a zero actual cost hands formatPercent nothing.
    specs[1].value = formatPercent(shareOf(saved, result.actualUSD));
    specs[1].note = QStringLiteral("In cost units (prices aside): ") + formatPercent(units);

    // Count 2 forces the plural, and the label is capitalised: "Hand-Offs", "Fresh Starts",
    // "Compactions".
    specs[2].label = capitalisedWords(noun(kind, 2));
    specs[2].icon = QStringLiteral("arrow.counterclockwise.circle.fill");
    specs[2].tint = colour(kind);
    specs[2].value = formatInteger(result.resets);
    // No changed chats means the habit's threshold was never reached in the period's replay.
    if (chats == 0)
        specs[2].note = QStringLiteral("The habit never triggered in this period");
    else
        specs[2].note = QStringLiteral("in ") + formatCount(chats, u"chat", u"chats");
    return specs;
}

// At most kListedChats rows, in the result's order. Each row's money comes from moneyForChat for
// that chat's file, so two rows may be priced on different terms.
std::vector<ChatRow> chatRows(const WhatIfResult& result, HabitKind kind,
                              const std::function<Money(std::string_view file)>& moneyForChat) {
    std::vector<ChatRow> rows;
    const size_t listed = std::min(result.chats.size(), kListedChats);
    rows.reserve(listed);
    for (size_t i = 0; i < listed; ++i) {
        const WhatIfResult::ChatEffect& chat = result.chats[i];
        const Money money = moneyForChat(chat.file);
        ChatRow row;
        row.file = fromStd(chat.file);
        row.name = LogText::line(chat.name);
        // The detail joins the project, the count with its noun and the actual cost, separated by
        // middle dots.
        row.detail = LogText::line(ProjectName::displayName(chat.project)) + QStringLiteral(" \u00b7 ") +
                     QString::number(chat.resets) + u' ' + noun(kind, chat.resets) + QStringLiteral(" \u00b7 cost ") +
                     money.planDollarText(chat.actualUSD);
        // A negative savedUSD means the habit would have cost more: savedUSD -2 shows "+" and the
        // text for 2, while 3 shows "≈ " and the text for 3.
        row.costlier = chat.savedUSD < 0;
        row.saving = row.costlier ? QString(u'+' + money.planDollarText(-chat.savedUSD))
                                  : QString(QStringLiteral("\u2248 ") + money.planDollarText(chat.savedUSD));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<QString> chatsMoneyNote(const WhatIfResult& result, const Money& money) {
    // With no listed chats there are no row dollars to explain, so no note even when there is no
    // rate.
    if (result.chats.empty()) return std::nullopt;
    return money.noRateText();
}

std::optional<QString> moreChats(const WhatIfResult& result) {
    // Example: 13 changed chats with 10 listed gives "and 3 more"; 10 or fewer gives nothing.
    if (result.chats.size() <= kListedChats) return std::nullopt;
    return QStringLiteral("and ") + QString::number(result.chats.size() - kListedChats) + QStringLiteral(" more");
}

// Every kind gets five texts: two that depend on the habit and three shared. The "**" marks are
// turned into bold by the view.
std::vector<QString> assumptions(HabitKind kind, const WhatIfResult& result) {
    std::vector<QString> texts;
    const QString output = formatTokens(result.handoffOutput);
    if (kind == HabitKind::compact) {
        const QString after = formatTokens(result.afterCompaction);
        // The bold run is opened before the size and closed at the start of this text, so both
        // branches must begin with "**".
        const QString why = result.compactionsSeen > 0
                                ? QStringLiteral("**: the typical size after ") +
                                      formatCount(result.compactionsSeen, u"compaction", u"compactions") +
                                      QStringLiteral(" in your logs.")
                                : QStringLiteral("**: a default, as your logs have no compactions yet.");
        texts.push_back(QStringLiteral("After compacting, the chat is **") + after + why);
        texts.push_back(QStringLiteral("Each compaction reads the whole chat once and writes a summary of about **") +
                        output + QStringLiteral("**."));
    } else {
        texts.push_back(QStringLiteral("A fresh chat starts at **") + restartText(result.restartRange) +
                        QStringLiteral("**: your own typical size at reply 10 of a new chat in that project (set-up "
                                       "plus getting back up to speed)."));
        texts.push_back(QStringLiteral("Writing the hand-off note costs **") + output +
                        QStringLiteral("** of output. A fixed estimate: the logs can't yet show which replies wrote "
                                       "hand-off notes."));
    }
    texts.push_back(
        QStringLiteral("The fresh or compacted chat is saved once at the 1-hour rate. After that it grows "
                       "the way the real chat did, just smaller."));
    texts.push_back(QStringLiteral(
        "Your messages, the AI's replies and tool use stay the same. Only the size of the chat changes."));
    texts.push_back(
        QStringLiteral("Helper agents, and replies before the period starts, are left as they were. After "
                       "a real compaction the replay follows the real chat again."));
    return texts;
}

std::optional<QString> indicativeExtra(int64_t unpricedReplies) {
    // Zero or negative counts give nothing. 1 gives the singular sentence and 3 the plural one,
    // each after the formatted count.
    if (unpricedReplies < 1) return std::nullopt;
    return formatCount(unpricedReplies, u"reply", u"replies") +
           countNoun(unpricedReplies, u" from a model without a known price is left out.",
                     u" from models without a known price are left out.");
}

}  // namespace plovik::WhatIf
