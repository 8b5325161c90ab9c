/*
 * Checks the text and colour rules behind the sources and health panels through Sources and Health
 * calls, with no widgets built. Table-driven rows pin each rule with a worked case: the badge
 * precedence, the rounding of scan times, where digits are grouped and where they are not, and the
 * cut to five failure lines. The helpers build Instants from ISO strings, FormatHealth from plain
 * counters, and numbered FileFailure lists.
 */
#include "app/look/Palette.h"
#include "app/screens/setup/Health.h"
#include "app/screens/setup/Sources.h"
#include "tests/app/support/AppTest.h"

#include <QDateTime>
#include <QTest>

#include <optional>
#include <vector>

// Registered with Qt's meta-type system so FormatHealth can be a QTest data column, as
// healthSummary_data uses it.
Q_DECLARE_METATYPE(plovik::FormatHealth)

namespace plovik {

namespace {

std::optional<Instant> at(const char* iso) {
    // Always returns a value; the milliseconds since the epoch are multiplied by 1000 before going
    // into the Instant.
    return Instant{QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch() * 1000};
}

FormatHealth healthOf(std::map<std::string, int64_t> counters) {
    return FormatHealth(counters);
}

std::vector<FileFailure> failures(int n) {
    std::vector<FileFailure> out;
    // Entry i names p/i.jsonl with the message "boom i", so expected lines can be written out by
    // index.
    for (int i = 0; i < n; ++i) out.push_back({"p/" + std::to_string(i) + ".jsonl", "boom " + std::to_string(i)});
    return out;
}

}  // namespace

class SourcesLogicTest : public QObject {
    Q_OBJECT

private slots:
    void badgeTakesTheFirstThatHolds_data() {
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<bool>("hasMain");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("tint");
        // Rows run from the highest rule down: scanning beats a missing main folder, which beats
        // an unreachable folder, and only with all three false is it Up to date.
        QTest::newRow("scanning without a main folder")
            << true << false << true << QStringLiteral("Scanning\u2026") << QColor(Palette::accentBlue);
        QTest::newRow("no main folder, one missing")
            << false << false << true << QStringLiteral("Not set up") << QColor(Palette::textSecondary);
        QTest::newRow("a folder missing")
            << false << true << true << QStringLiteral("Folder missing") << QColor(Palette::accentAmber);
        QTest::newRow("all there") << false << true << false << QStringLiteral("Up to date")
                                   << QColor(Palette::accentGreen);
    }
    void badgeTakesTheFirstThatHolds() {
        QFETCH(bool, scanning);
        QFETCH(bool, hasMain);
        QFETCH(bool, unreachable);
        QFETCH(QString, text);
        QFETCH(QColor, tint);
        QCOMPARE(Sources::badge(scanning, hasMain, unreachable), (Sources::Tinted{text, tint}));
    }

    void tookRoundsAsPrintfDoes() {
        // No time gives no text. Under a second reads "<1 s" even at 0.999, which "%.0f" alone
        // would print as "1", so the sub-second case is decided before rounding.
        QCOMPARE(Sources::tookText(std::nullopt), std::optional<QString>());
        QCOMPARE(Sources::tookText(0.4), std::optional<QString>(QStringLiteral("<1 s")));
        QCOMPARE(Sources::tookText(0.999), std::optional<QString>(QStringLiteral("<1 s")));
        QCOMPARE(Sources::tookText(1.0), std::optional<QString>(QStringLiteral("1 s")));
        QCOMPARE(Sources::tookText(12.6), std::optional<QString>(QStringLiteral("13 s")));
        // Exact halves go to the even neighbour, as "%.0f" does.
        QCOMPARE(Sources::tookText(12.5), std::optional<QString>(QStringLiteral("12 s")));
        QCOMPARE(Sources::tookText(13.5), std::optional<QString>(QStringLiteral("14 s")));
        // No thousands separator: 1234 stays 1234.
        QCOMPARE(Sources::tookText(1234.0), std::optional<QString>(QStringLiteral("1234 s")));
    }

    void replyRangeNeedsBothEnds() {
        // Either end missing gives the same text.
        QCOMPARE(Sources::replyRange(std::nullopt, at("2026-07-01T10:00:00Z")), QStringLiteral("No replies yet"));
        QCOMPARE(Sources::replyRange(at("2026-07-01T10:00:00Z"), std::nullopt), QStringLiteral("No replies yet"));
        // Dates in the local zone (Berlin): 23:30 UTC is already the next day there.
        QCOMPARE(Sources::replyRange(at("2026-04-22T09:00:00Z"), at("2026-07-31T23:30:00Z")),
                 QStringLiteral("Apr 22, 2026 \u2013 Aug 1, 2026"));
    }

    void panelLookFollowsSwitchAndReach() {
        using Sources::PanelLook;
        // Only an enabled, reachable folder gets the green tint; opacity follows the switch alone,
        // 1.0 on and 0.7 off.
        QCOMPARE(Sources::panelLook(true, true), (PanelLook{QColor(Palette::accentGreen), 1.0}));
        QCOMPARE(Sources::panelLook(true, false), (PanelLook{std::nullopt, 1.0}));
        QCOMPARE(Sources::panelLook(false, true), (PanelLook{std::nullopt, 0.7}));
        QCOMPARE(Sources::panelLook(false, false), (PanelLook{std::nullopt, 0.7}));
    }

    void removalAskesWithPlainDigitsAndCancelsOnReturn() {
        // The file count is written in plain digits, and the path goes into the text exactly as
        // given, markup included.
        const Alert alert = Sources::removalAlert(1234, QStringLiteral("/home/me/<b>backup</b>"));
        QCOMPARE(alert.title, QStringLiteral("Remove this folder from Plovik?"));
        QCOMPARE(alert.text, QStringLiteral("Plovik forgets the 1234 files it read from /home/me/<b>backup</b>, "
                                            "including chats that are no longer in the folder. The folder itself is "
                                            "not touched."));
        QCOMPARE(alert.buttons.at(Sources::kRemoveButton), QStringLiteral("Remove"));
        QCOMPARE(alert.destructive, std::optional<int>(Sources::kRemoveButton));
        // A cancel button other than Remove must exist, so the alert can be dismissed without
        // removing anything.
        QVERIFY(alert.cancel.has_value());
        QVERIFY(*alert.cancel != Sources::kRemoveButton);
    }

    void healthBadge_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("badLines");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("tint");
        // Nothing read wins over failures; otherwise any bad line or failed file gives Check, and
        // only a clean read gives Healthy.
        QTest::newRow("nothing read, failures") << 0 << 0 << 2 << "Nothing read" << QColor(Palette::textSecondary);
        QTest::newRow("bad lines") << 10 << 3 << 0 << "Check" << QColor(Palette::accentAmber);
        QTest::newRow("failures") << 10 << 0 << 1 << "Check" << QColor(Palette::accentAmber);
        QTest::newRow("clean") << 10 << 0 << 0 << "Healthy" << QColor(Palette::accentGreen);
    }
    void healthBadge() {
        QFETCH(int, lines);
        QFETCH(int, badLines);
        QFETCH(int, failed);
        QFETCH(QString, text);
        QFETCH(QColor, tint);
        // Every line counts as a user record, so only bad_lines and the failure count vary between
        // rows.
        const FormatHealth health = healthOf({{"lines", lines}, {"bad_lines", badLines}, {"type:user", lines}});
        QCOMPARE(Health::badge(health, static_cast<size_t>(failed)), (Sources::Tinted{text, tint}));
    }

    void healthSummary_data() {
        QTest::addColumn<FormatHealth>("health");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("summary");
        // With no counters the summary is only the no-lines sentence, even with two failed files.
        QTest::newRow("nothing read") << healthOf({}) << 2 << "No lines read yet.";
        // Used adds the user and assistant records, 25 + 15 = 40. No bad lines reads "none
        // unreadable", and no failures adds no part.
        QTest::newRow("clean, used only") << healthOf({{"lines", 40}, {"type:assistant", 25}, {"type:user", 15}}) << 0
                                          << "40 lines \u00b7 40 used \u00b7 none unreadable";
        // type:summary is a kind counted but not needed. Line counts get a thousands separator,
        // 12,345, and a single failure takes the singular "file".
        QTest::newRow("other kinds and bad lines")
            << healthOf({{"lines", 12345}, {"bad_lines", 3}, {"type:user", 12001}, {"type:summary", 300}}) << 1
            << "12,345 lines \u00b7 12,001 used \u00b7 300 of other kinds, counted but not needed \u00b7 3 unreadable "
               "\u00b7 1 file couldn't be read";
        // Grouped counts against the failures' plain digits.
        QTest::newRow("1234 of each") << healthOf({{"lines", 1234}, {"type:user", 1234}}) << 1234
                                      << "1,234 lines \u00b7 1,234 used \u00b7 none unreadable \u00b7 1234 files "
                                         "couldn't be read";
    }
    void healthSummary() {
        QFETCH(FormatHealth, health);
        QFETCH(int, failed);
        QFETCH(QString, summary);
        QCOMPARE(Health::summary(health, static_cast<size_t>(failed)), summary);
    }

    void recordTypesCountKindsAndNeedOtherKinds() {
        // No label when every kind is used. With one counted-only kind beside two used ones, the
        // label counts 2 used and 1 counted only.
        QCOMPARE(Health::recordTypesLabel(healthOf({{"lines", 9}, {"type:user", 5}, {"type:assistant", 4}})),
                 std::optional<QString>());
        QCOMPARE(Health::recordTypesLabel(healthOf(
                     {{"lines", 900}, {"type:user", 500}, {"type:assistant", 300}, {"type:summary", 100}})),
                 std::optional<QString>(QStringLiteral("Record types (2 used, 1 counted only)")));
    }

    void failureLinesShowTheFirstFive() {
        QCOMPARE(Health::failureLines({}), std::vector<QString>());
        // Seven failures list only the first five, p/0 to p/4 in order, while the summary still
        // counts all seven.
        const std::vector<QString> lines = Health::failureLines(failures(7));
        QCOMPARE(lines.size(), size_t{5});
        QCOMPARE(lines.front(), QStringLiteral("p/0.jsonl: boom 0"));
        QCOMPARE(lines.back(), QStringLiteral("p/4.jsonl: boom 4"));
        QCOMPARE(Health::summary(healthOf({{"lines", 1}, {"type:user", 1}}), 7).endsWith(
                     QStringLiteral("7 files couldn't be read")),
                 true);
    }
};

PLOVIK_APP_TEST(SourcesLogicTest);

}  // namespace plovik


#include "SourcesLogicTest.moc"
