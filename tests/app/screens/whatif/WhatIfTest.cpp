/*
 * Tests the What-if screen's helpers that turn stored preferences and a replay's WhatIfResult into
 * what the page shows. The stored choice is read within each slider's range, and the choice
 * becomes a Habit whose sizes are in tokens. The result then yields three metric tiles, at most
 * ten chat rows with a footer, a money note, assumption texts and the indicative note. The helpers
 * `effect` and `withChats` build the results, and most cases are data-driven through paired
 * `_data` slots.
 */
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/whatif/WhatIf.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QTest>

#include <limits>
#include <optional>
#include <string>

// Registered so that QTest::addColumn and QFETCH can carry these types in the data tables below.
Q_DECLARE_METATYPE(plovik::WhatIf::HabitKind)
Q_DECLARE_METATYPE(std::optional<double>)

namespace plovik {
namespace {

using WhatIf::HabitKind;

// One chat's effect with file "chat-i.jsonl", project "-home-me-shop", name "Chat i", the given
// resets, a cost of 4.0 and the given saving; the chat rows below show that cost as "$4.00" in
// plain dollars.
WhatIfResult::ChatEffect effect(int i, int64_t resets, double saved) {
    return {"chat-" + std::to_string(i) + ".jsonl", "-home-me-shop", "Chat " + std::to_string(i), resets, 4.0, saved};
}

// Gives `count` chats, each with one reset and 1.0 saved; the result's own `resets` stays at its
// default, so tests that show a count set it themselves.
WhatIfResult withChats(int count) {
    WhatIfResult result;
    for (int i = 0; i < count; ++i) result.chats.push_back(effect(i, 1, 1.0));
    return result;
}

}  // namespace

class WhatIfTest : public QObject {
    Q_OBJECT

private slots:
    // Stored slider values are held within their slider's range before use; a value inside is used as stored,
    // even off the step; a stored habit that is no title reads as the first habit.
    void theChoiceIsReadWithinTheSlidersRanges_data() {
        // Each row pairs the stored habit text and three stored slider values with the kind and
        // values storedChoice is expected to use.
        QTest::addColumn<QString>("habit");
        QTest::addColumn<qint64>("handOffK");
        QTest::addColumn<qint64>("breakMinutes");
        QTest::addColumn<qint64>("breakK");
        QTest::addColumn<HabitKind>("kind");
        QTest::addColumn<qint64>("usedHandOffK");
        QTest::addColumn<qint64>("usedBreakMinutes");
        QTest::addColumn<qint64>("usedBreakK");
        // 3,000,000 is held to 400, the top of the hand-off slider's range.
        QTest::newRow("far above") << "Hand off at a size" << qint64{3'000'000} << qint64{60} << qint64{100}
                                   << HabitKind::handOff << qint64{400} << qint64{60} << qint64{100};
        // The qint64 extremes must clamp without overflow: the maximum becomes 400 and the minimum
        // becomes a 5-minute break.
        QTest::newRow("64-bit extremes") << "Fresh start after a break" << std::numeric_limits<qint64>::max()
                                         << std::numeric_limits<qint64>::min() << qint64{100}
                                         << HabitKind::freshAfterBreak << qint64{400} << qint64{5} << qint64{100};
        QTest::newRow("negative break") << "Fresh start after a break" << qint64{150} << qint64{-30} << qint64{100}
                                        << HabitKind::freshAfterBreak << qint64{150} << qint64{5} << qint64{100};
        QTest::newRow("off the step") << "Compact at a size" << qint64{155} << qint64{7} << qint64{33}
                                      << HabitKind::compact << qint64{155} << qint64{7} << qint64{33};
        // Below every range: 0 goes up to 50, 4 minutes to 5 and 19 to 20, the lower bounds these
        // rows pin.
        QTest::newRow("below") << "Hand off at a size" << qint64{0} << qint64{4} << qint64{19} << HabitKind::handOff
                               << qint64{50} << qint64{5} << qint64{20};
        // A habit text that matches no title falls back to the first habit, hand-off.
        QTest::newRow("no title") << "Hand off sometimes" << qint64{150} << qint64{60} << qint64{100}
                                  << HabitKind::handOff << qint64{150} << qint64{60} << qint64{100};
    }
    void theChoiceIsReadWithinTheSlidersRanges() {
        QFETCH(QString, habit);
        QFETCH(qint64, handOffK);
        QFETCH(qint64, breakMinutes);
        QFETCH(qint64, breakK);
        QFETCH(HabitKind, kind);
        QFETCH(qint64, usedHandOffK);
        QFETCH(qint64, usedBreakMinutes);
        QFETCH(qint64, usedBreakK);
        // An empty home, so only the values written below are in the preferences.
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        preferences.set(PreferenceKeys::whatIfHabit, PreferenceValue::text(habit));
        preferences.set(PreferenceKeys::whatIfHandOffK, PreferenceValue::integer(handOffK));
        preferences.set(PreferenceKeys::whatIfBreakMinutes, PreferenceValue::integer(breakMinutes));
        preferences.set(PreferenceKeys::whatIfBreakK, PreferenceValue::integer(breakK));
        // Stored as -1 in every row and always read back as 50, the compact slider's lower bound.
        preferences.set(PreferenceKeys::whatIfCompactK, PreferenceValue::integer(-1));

        const WhatIf::Choice choice = WhatIf::storedChoice(preferences);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.handOffK, usedHandOffK);
        QCOMPARE(choice.breakMinutes, usedBreakMinutes);
        QCOMPARE(choice.breakK, usedBreakK);
        QCOMPARE(choice.compactK, int64_t{50});
        // Never written back: the stored value stays until a slider moves.
        QCOMPARE(preferences.integer(PreferenceKeys::whatIfHandOffK), handOffK);
    }

    void theHabitIsInTokens() {
        // Slider values are in thousands of tokens. The fields are kind, hand-off size, break
        // minutes, break size and compact size, so 400 becomes 400'000 tokens.
        WhatIf::Choice choice{HabitKind::handOff, 400, 240, 400, 800};
        QCOMPARE(WhatIf::habitOf(choice), Habit::handOff(400'000));
        choice.kind = HabitKind::freshAfterBreak;
        // The break minutes go into the habit as they are (240.0), and only the size is multiplied
        // by 1000.
        QCOMPARE(WhatIf::habitOf(choice), Habit::freshAfterBreak(240.0, 400'000));
        choice.kind = HabitKind::compact;
        QCOMPARE(WhatIf::habitOf(choice), Habit::compact(800'000));
        // Defaults, with nothing stored.
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        // A default-constructed Choice is exactly what storedChoice gives when nothing is stored.
        QCOMPARE(WhatIf::storedChoice(home.context().preferences()), WhatIf::Choice{});
    }

    void savingTiles_data() {
        QTest::addColumn<Plan>("plan");
        QTest::addColumn<std::optional<double>>("rate");
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("simulated");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("share");
        // A plan with no rate per dollar.
        const std::optional<double> none;
        // On the API plan the saving is actual minus simulated: 10.0 - 7.5 = $2.50, which is 25%
        // of $10.00.
        QTest::newRow("api saved") << Plan::api << none << 10.0 << 7.5 << "$2.50"
                                   << "of $10.00 API-equivalent cost in this period"
                                   << "25%";
        QTest::newRow("api nothing saved") << Plan::api << none << 10.0 << 10.0 << "$0.00"
                                           << "of $10.00 API-equivalent cost in this period"
                                           << "0%";
        // A Pro plan with rate 0.4 scales the dollars: 2.5 × 0.4 = $1.00 saved, of 10 × 0.4 =
        // $4.00 used.
        QTest::newRow("pro saved") << Plan::pro << std::optional<double>(0.4) << 10.0 << 7.5 << "$1.00"
                                   << "5.0% of your Pro month freed, of $4.00 used in this period"
                                   << "25%";
        // Without a rate the dollars read "—" and the note says why, once for the tile.
        const QString why = *Money{Plan::pro, none}.noRateText();
        QTest::newRow("pro without a rate") << Plan::pro << none << 10.0 << 7.5 << "\u2014" << why << "25%";
        // When the simulated cost is higher and no rate exists, the "cost more" sentence comes
        // before the same explanation, and the share is 0%.
        QTest::newRow("pro costlier without a rate")
            << Plan::pro << none << 10.0 << 12.0 << "\u2014" << QString(QStringLiteral("This habit would have cost more. ") + why) << "0%";
        // A costlier habit is shown as $0.00 saved with a 0% share, and the note gives the extra:
        // 12 - 10 = $2.00, or $0.80 at rate 0.4.
        QTest::newRow("api costlier") << Plan::api << none << 10.0 << 12.0 << "$0.00"
                                      << "This habit would have cost $2.00 more"
                                      << "0%";
        QTest::newRow("pro costlier") << Plan::pro << std::optional<double>(0.4) << 10.0 << 12.0 << "$0.00"
                                      << "This habit would have cost $0.80 (4.0%) more"
                                      << "0%";
        // With nothing priced the share would divide by zero, so it reads "—".
        QTest::newRow("nothing priced") << Plan::api << none << 0.0 << 0.0 << "$0.00"
                                        << "of $0.00 API-equivalent cost in this period"
                                        << "\u2014";
    }
    void savingTiles() {
        QFETCH(Plan, plan);
        QFETCH(std::optional<double>, rate);
        QFETCH(double, actual);
        QFETCH(double, simulated);
        QFETCH(QString, value);
        QFETCH(QString, note);
        QFETCH(QString, share);
        WhatIfResult result;
        result.actualUSD = actual;
        result.simulatedUSD = simulated;
        // Units 200 against 150 give the 25% in the second tile's note in every row, apart from
        // the dollars.
        result.actualUnits = 200;
        result.simulatedUnits = 150;
        // Tile 0 is the saving, tile 1 the share and tile 2 the count of resets.
        const auto tiles = WhatIf::tiles(result, HabitKind::handOff, Money{plan, rate});
        QCOMPARE(tiles[0].label, QStringLiteral("Would have saved"));
        QCOMPARE(tiles[0].value, value);
        QCOMPARE(tiles[0].note, note);
        QCOMPARE(tiles[1].value, share);
        QCOMPARE(tiles[1].note, QStringLiteral("In cost units (prices aside): 25%"));
    }

    // The share in units is clamped: 130 against 100 reads 0% rather than -30%, and an actual of 0
    // units reads "—".
    void unitShareIsNeverNegative() {
        WhatIfResult result;
        result.actualUnits = 100;
        result.simulatedUnits = 130;
        QCOMPARE(WhatIf::tiles(result, HabitKind::compact, Money{})[1].note,
                 QStringLiteral("In cost units (prices aside): 0%"));
        result.actualUnits = 0;
        QCOMPARE(WhatIf::tiles(result, HabitKind::compact, Money{})[1].note,
                 QStringLiteral("In cost units (prices aside): \u2014"));
    }

    void countTile_data() {
        QTest::addColumn<HabitKind>("kind");
        QTest::addColumn<int>("chats");
        QTest::addColumn<qint64>("resets");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("note");
        // Zero chats give the "never triggered" note. One chat takes the singular noun, and counts
        // are grouped with commas (1,234 and 1,200).
        QTest::newRow("never") << HabitKind::handOff << 0 << qint64{0} << "Hand-Offs"
                               << "0"
                               << "The habit never triggered in this period";
        QTest::newRow("one chat") << HabitKind::freshAfterBreak << 1 << qint64{1} << "Fresh Starts"
                                  << "1"
                                  << "in 1 chat";
        QTest::newRow("many") << HabitKind::compact << 1200 << qint64{1234} << "Compactions"
                              << "1,234"
                              << "in 1,200 chats";
    }
    void countTile() {
        QFETCH(HabitKind, kind);
        QFETCH(int, chats);
        QFETCH(qint64, resets);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QString, note);
        // The chat count comes from the result's chats, and the tile's value comes from `resets`.
        WhatIfResult result = withChats(chats);
        result.resets = resets;
        const MetricTileSpec tile = WhatIf::tiles(result, kind, Money{})[2];
        QCOMPARE(tile.label, label);
        QCOMPARE(tile.value, value);
        QCOMPARE(tile.note, note);
        // The count tile is tinted with the habit's own colour.
        QCOMPARE(tile.tint, WhatIf::colour(kind));
    }

    void capitalisesEveryWord_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each letter after a space or a hyphen is upper-cased, and letters already in capitals
        // stay as they are.
        QTest::newRow("hyphen") << "hand-offs"
                                << "Hand-Offs";
        QTest::newRow("two words") << "fresh starts"
                                   << "Fresh Starts";
        QTest::newRow("one") << "compactions"
                             << "Compactions";
        QTest::newRow("already") << "A-B c"
                                 << "A-B C";
    }
    void capitalisesEveryWord() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(WhatIf::capitalisedWords(text), expected);
    }

    // Each row in its own chat's money; the noun singular for one reset; a costlier chat in red with a "+".
    void chatRowsTexts() {
        WhatIfResult result;
        // Chat 0 saves 2.5; chat 1 costs 0.5 more and has two resets, so its noun is plural.
        result.chats = {effect(0, 1, 2.5), effect(1, 2, -0.5)};
        // A second project shows that each row takes the project of its own chat.
        result.chats[1].project = "-home-me-api";
        // Each chat is priced in its own money: chat-0 on the default Money, in plain dollars, and
        // every other chat on Pro at 0.4.
        const auto money = [](std::string_view file) {
            return file == "chat-0.jsonl" ? Money{} : Money{Plan::pro, 0.4};
        };
        const std::vector<WhatIf::ChatRow> hand = WhatIf::chatRows(result, HabitKind::handOff, money);
        QCOMPARE(hand.size(), size_t{2});
        // The project "-home-me-shop" shows as "shop", and the saving of 2.5 reads "≈ $2.50". The
        // last field is false because the chat did not cost more.
        QCOMPARE(hand[0], (WhatIf::ChatRow{QStringLiteral("chat-0.jsonl"), QStringLiteral("Chat 0"),
                                           QStringLiteral("shop \u00b7 1 hand-off \u00b7 cost $4.00"),
                                           QStringLiteral("\u2248 $2.50"), false}));
        // At rate 0.4 the cost reads 4.0 × 0.4 = $1.60 and the extra 0.5 × 0.4 reads "+$0.20". The
        // last field is true, marking the costlier chat.
        QCOMPARE(hand[1], (WhatIf::ChatRow{QStringLiteral("chat-1.jsonl"), QStringLiteral("Chat 1"),
                                           QStringLiteral("api \u00b7 2 hand-offs \u00b7 cost $1.60"),
                                           QStringLiteral("+$0.20"), true}));
        QCOMPARE(WhatIf::chatRows(result, HabitKind::freshAfterBreak, money)[0].detail,
                 QStringLiteral("shop \u00b7 1 fresh start \u00b7 cost $4.00"));
        QCOMPARE(WhatIf::chatRows(result, HabitKind::compact, money)[1].detail,
                 QStringLiteral("api \u00b7 2 compactions \u00b7 cost $1.60"));
        // Names and projects from the logs come without bidirectional controls, which would reverse the line.
        result.chats[0].name = "RTL \u202eevil.exe\u202c";
        // Bidirectional isolates in the project are stripped too, so the detail still starts with
        // "shop ·".
        result.chats[0].project = "-home-me-\u2067shop\u2069";
        const WhatIf::ChatRow first = WhatIf::chatRows(result, HabitKind::handOff, money)[0];
        QCOMPARE(first.name, QStringLiteral("RTL evil.exe"));
        QVERIFY2(first.detail.startsWith(QStringLiteral("shop \u00b7")), qPrintable(first.detail));
    }

    // The chats' card says once why its dollars read "—" when it lists any chat on a plan without a rate.
    void chatsSayWhyTheirDollarsCantBeShown() {
        // Max5 with no rate: its dollars cannot be shown.
        const Money noRate{Plan::max5, std::nullopt};
        struct Row {
            const char* name;
            int chats;
            Money money;
            std::optional<QString> note;
        };
        // The note appears only when the plan lacks a rate and at least one chat is listed; it is
        // absent when there are no chats, when a rate exists, or on the API plan.
        const Row rows[] = {
            {"no rate", 3, noRate, noRate.noRateText()},
            {"no rate, no chats", 0, noRate, std::nullopt},
            {"rate", 3, Money{Plan::max5, 0.5}, std::nullopt},
            {"api", 3, Money{}, std::nullopt},
        };
        for (const Row& row : rows)
            QVERIFY2(WhatIf::chatsMoneyNote(withChats(row.chats), row.money) == row.note, row.name);
    }

    // At most ten rows are shown, and the footer counts the rest: 1500 chats show 10 rows and "and
    // 1490 more".
    void tenRowsThenTheRest_data() {
        QTest::addColumn<int>("chats");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("more");
        QTest::newRow("none") << 0 << 0 << QString();
        QTest::newRow("ten") << 10 << 10 << QString();
        QTest::newRow("eleven") << 11 << 10 << "and 1 more";
        QTest::newRow("many") << 1500 << 10 << "and 1490 more";
    }
    void tenRowsThenTheRest() {
        QFETCH(int, chats);
        QFETCH(int, rows);
        QFETCH(QString, more);
        const WhatIfResult result = withChats(chats);
        const auto shown = WhatIf::chatRows(result, HabitKind::handOff, [](std::string_view) { return Money{}; });
        QCOMPARE(int(shown.size()), rows);
        // The rows are the first chats in order, so the last one shown is chat-(rows-1).
        if (rows > 0) QCOMPARE(shown.back().file, QStringLiteral("chat-%1.jsonl").arg(rows - 1));
        // moreChats gives no text at ten chats or fewer; value_or turns that into an empty string
        // to compare with the row.
        QCOMPARE(WhatIf::moreChats(result).value_or(QString()), more);
    }

    void assumptionTexts_data() {
        QTest::addColumn<HabitKind>("kind");
        QTest::addColumn<qint64>("lower");
        QTest::addColumn<qint64>("upper");
        QTest::addColumn<qint64>("seen");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString restart = QStringLiteral(
            "**: your own typical size at reply 10 of a new chat in that project (set-up plus getting back up to "
            "speed).");
        const QString note = QStringLiteral(
            "Writing the hand-off note costs **2.0K** of output. A fixed estimate: the logs can't yet show which "
            "replies wrote hand-off notes.");
        const QString summary =
            QStringLiteral("Each compaction reads the whole chat once and writes a summary of about **2.0K**.");
        // Equal bounds print one size ("30K"), and a range prints both ends joined by an en dash
        // ("25K–48K").
        QTest::newRow("hand off, one size") << HabitKind::handOff << qint64{30'000} << qint64{30'000} << qint64{0}
                                            << QStringLiteral("A fresh chat starts at **30K") + restart << note;
        QTest::newRow("fresh start, a range")
            << HabitKind::freshAfterBreak << qint64{25'000} << qint64{48'000} << qint64{4}
            << QStringLiteral("A fresh chat starts at **25K\u201348K") + restart << note;
        // Compactions seen in the logs make the first text give the typical size after them (42K)
        // and their count with a comma (1,200).
        QTest::newRow("compact, seen")
            << HabitKind::compact << qint64{25'000} << qint64{48'000} << qint64{1'200}
            << "After compacting, the chat is **42K**: the typical size after 1,200 compactions in your logs."
            << summary;
        // With no compactions seen, the first text says the 30K size is a default.
        QTest::newRow("compact, none seen")
            << HabitKind::compact << qint64{30'000} << qint64{30'000} << qint64{0}
            << "After compacting, the chat is **30K**: a default, as your logs have no compactions yet." << summary;
    }
    void assumptionTexts() {
        QFETCH(HabitKind, kind);
        QFETCH(qint64, lower);
        QFETCH(qint64, upper);
        QFETCH(qint64, seen);
        QFETCH(QString, first);
        QFETCH(QString, second);
        WhatIfResult result;
        result.restartRange = {lower, upper};
        // 2000 tokens of hand-off output print as "**2.0K**" in both the hand-off note and the
        // compaction summary text.
        result.handoffOutput = 2000;
        result.compactionsSeen = seen;
        // The size after compaction follows whether any compactions were seen, as the two compact
        // rows expect.
        result.afterCompaction = seen > 0 ? 42'000 : 30'000;
        const std::vector<QString> texts = WhatIf::assumptions(kind, result);
        QCOMPARE(texts.size(), size_t{5});
        QCOMPARE(texts[0], first);
        QCOMPARE(texts[1], second);
        QCOMPARE(texts[2], QStringLiteral("The fresh or compacted chat is saved once at the 1-hour rate. After that it "
                                          "grows the way the real chat did, just smaller."));
        QCOMPARE(texts[4], QStringLiteral("Helper agents, and replies before the period starts, are left as they "
                                          "were. After a real compaction the replay follows the real chat again."));
    }

    void indicativeExtra() {
        // No unpriced replies give no note; any other count is grouped with commas, so 1234 reads
        // "1,234".
        QCOMPARE(WhatIf::indicativeExtra(0), std::nullopt);
        QCOMPARE(WhatIf::indicativeExtra(3),
                 QStringLiteral("3 replies from models without a known price are left out."));
        QCOMPARE(WhatIf::indicativeExtra(1234),
                 QStringLiteral("1,234 replies from models without a known price are left out."));
    }
};

PLOVIK_APP_TEST(WhatIfTest);

}  // namespace plovik

#include "WhatIfTest.moc"
