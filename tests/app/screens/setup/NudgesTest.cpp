/*
 * Tests the nudge setup logic through pure functions of Nudges, with no widgets. The functions
 * cover coupling the amber and red thresholds, the badge and actions for each installer status,
 * the chips, the note about an existing status line, and the width at which the layout goes to two
 * columns. The helpers build a config from three thresholds and a fully installed status, and each
 * data row changes one field from there.
 */
#include "app/look/Palette.h"
#include "app/screens/setup/Nudges.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <optional>

// Makes these types usable as QTest data columns.
Q_DECLARE_METATYPE(plovik::NudgeConfig)
Q_DECLARE_METATYPE(plovik::NudgeInstaller::Status)
Q_DECLARE_METATYPE(plovik::Nudges::Actions)

namespace plovik {

using namespace Qt::StringLiterals;

namespace {

using Command = NudgeInstaller::CommandState;

// Comeback defaults to 100, so most rows can leave it out.
NudgeConfig thresholds(int64_t amber, int64_t red, int64_t comeback = 100) {
    NudgeConfig config;
    config.amberK = amber;
    config.redK = red;
    config.comebackK = comeback;
    return config;
}

// Everything installed and current, as after a fresh install.
NudgeInstaller::Status active() {
    NudgeInstaller::Status status;
    // A default Status has all four flags false; here every one is set.
    status.statusLineInstalled = status.guardInstalled = status.scriptsPresent = status.scriptsCurrent = true;
    status.command = Command::current;
    status.cleanupPeriodDays = 365;
    return status;
}

}  // namespace

class NudgesLogicTest : public QObject {
    Q_OBJECT

private slots:
    // The rows set the rule: whichever of amber and red moved keeps its value and the other is
    // placed 10 away, and when both moved amber wins. For example, amber raised to 300 with red at
    // 150 pushes red to 310, and red lowered to 100 with amber at 100 pulls amber to 90.
    void amberStaysBelowRed_data() {
        QTest::addColumn<NudgeConfig>("before");
        QTest::addColumn<NudgeConfig>("after");
        QTest::addColumn<NudgeConfig>("kept");
        QTest::newRow("amber raised below red: untouched")
            << thresholds(100, 150) << thresholds(140, 150) << thresholds(140, 150);
        QTest::newRow("amber raised to red") << thresholds(100, 150) << thresholds(150, 150) << thresholds(150, 160);
        QTest::newRow("amber raised past red") << thresholds(100, 150) << thresholds(300, 150) << thresholds(300, 310);
        QTest::newRow("red lowered to amber") << thresholds(100, 150) << thresholds(100, 100) << thresholds(90, 100);
        QTest::newRow("red at 60 and amber at 60") << thresholds(60, 150) << thresholds(60, 60) << thresholds(50, 60);
        QTest::newRow("re-read with amber above red, both new")
            << thresholds(100, 150) << thresholds(250, 200) << thresholds(250, 260);
        QTest::newRow("re-read with only red below amber")
            << thresholds(100, 150) << thresholds(100, 80) << thresholds(70, 80);
        QTest::newRow("comeback is coupled to neither")
            << thresholds(100, 150, 100) << thresholds(100, 150, 400) << thresholds(100, 150, 400);
        // With neither threshold changed, an existing out-of-order pair is left as it is.
        QTest::newRow("an old pair out of order stays when neither moves")
            << thresholds(200, 150, 100) << thresholds(200, 150, 120) << thresholds(200, 150, 120);
        // Amber at the int64 maximum cannot have 10 added, so red is held at the maximum too.
        QTest::newRow("a huge amber saturates")
            << thresholds(100, 150) << thresholds(std::numeric_limits<int64_t>::max(), 150)
            << thresholds(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max());
    }
    void amberStaysBelowRed() {
        QFETCH(NudgeConfig, before);
        QFETCH(NudgeConfig, after);
        QFETCH(NudgeConfig, kept);
        const NudgeConfig result = Nudges::keepAmberBelowRed(before, after);
        QCOMPARE(result.amberK, kept.amberK);
        QCOMPARE(result.redK, kept.redK);
        QCOMPARE(result.comebackK, kept.comebackK);
        // operator== is checked as well, so no field outside the three compared ones can differ.
        QVERIFY(result == kept);
    }

    void badgeAndActionsFollowTheStatus_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<NudgeInstaller::Status>("status");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<Nudges::Actions>("actions");
        // Designated initializers leave every unnamed action false.
        const Nudges::Actions install{.install = true};
        const Nudges::Actions uninstall{.uninstall = true};
        const Nudges::Actions update{.update = true, .uninstall = true};

        QTest::newRow("no folder") << false << NudgeInstaller::Status{} << u"Not set up"_s
                                   << QColor(Palette::textSecondary) << install;
        QTest::newRow("nothing installed")
            << true << NudgeInstaller::Status{} << u"Not installed"_s << QColor(Palette::textSecondary) << install;
        QTest::newRow("active") << true << active() << u"Active"_s << QColor(Palette::accentGreen) << uninstall;
        NudgeInstaller::Status foreign = active();
        foreign.command = Command::foreign;
        // A command file that is not ours still counts as active.
        QTest::newRow("a foreign command file keeps it active")
            << true << foreign << u"Active"_s << QColor(Palette::accentGreen) << uninstall;
        NudgeInstaller::Status oldScripts = active();
        oldScripts.scriptsCurrent = false;
        QTest::newRow("scripts differ") << true << oldScripts << u"Update available"_s << QColor(Palette::accentAmber)
                                        << update;
        NudgeInstaller::Status noCommand = active();
        noCommand.command = Command::absent;
        QTest::newRow("command file missing")
            << true << noCommand << u"Update available"_s << QColor(Palette::accentAmber) << update;
        NudgeInstaller::Status olderCommand = active();
        olderCommand.command = Command::ours;
        QTest::newRow("an older command file of ours")
            << true << olderCommand << u"Update available"_s << QColor(Palette::accentAmber) << update;
        NudgeInstaller::Status noGuard = active();
        noGuard.guardInstalled = false;
        // A missing guard shows as not installed rather than as an update.
        QTest::newRow("guard missing") << true << noGuard << u"Not installed"_s << QColor(Palette::textSecondary)
                                       << install;
    }
    void badgeAndActionsFollowTheStatus() {
        QFETCH(bool, folder);
        QFETCH(NudgeInstaller::Status, status);
        QFETCH(QString, badge);
        QFETCH(QColor, tint);
        QFETCH(Nudges::Actions, actions);
        QCOMPARE(Nudges::badge(folder, status).text, badge);
        QCOMPARE(Nudges::badge(folder, status).tint, tint);
        // Actions are checked only where a folder is set, so the "no folder" row's actions are
        // never compared.
        if (folder) QVERIFY(Nudges::actions(status) == actions);
    }

    void chipsShowWhatIsInstalled_data() {
        QTest::addColumn<NudgeInstaller::Status>("status");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("on");
        const QStringList texts365 = {u"Status line"_s, u"Comeback guard"_s, u"/plovik command"_s,
                                      u"History 365 days"_s};
        QTest::newRow("active") << active() << texts365 << QList<bool>{true, true, true, true};

        NudgeInstaller::Status unset = active();
        unset.cleanupPeriodDays.reset();
        // With no history period set, the chip reads 30 days and is off.
        QTest::newRow("history not set: 30, off")
            << unset << QStringList{u"Status line"_s, u"Comeback guard"_s, u"/plovik command"_s, u"History 30 days"_s}
            << QList<bool>{true, true, true, false};
        NudgeInstaller::Status year = active();
        year.cleanupPeriodDays = 364;
        year.command = Command::foreign;
        // The rows put 364 days off and 365 and 12000 on; a foreign command is off, while an older
        // command of ours is on.
        QTest::newRow("364 days off, a foreign command off")
            << year << QStringList{u"Status line"_s, u"Comeback guard"_s, u"/plovik command"_s, u"History 364 days"_s}
            << QList<bool>{true, true, false, false};
        // A default status, with only the history period and command set.
        NudgeInstaller::Status long_ = NudgeInstaller::Status{};
        long_.cleanupPeriodDays = 12000;
        long_.command = Command::ours;
        QTest::newRow("plain digits, an older command of ours on")
            << long_
            << QStringList{u"Status line"_s, u"Comeback guard"_s, u"/plovik command"_s, u"History 12000 days"_s}
            << QList<bool>{false, false, true, true};
    }
    void chipsShowWhatIsInstalled() {
        QFETCH(NudgeInstaller::Status, status);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, on);
        QStringList shownTexts;
        QList<bool> shownOn;
        for (const Nudges::Chip& chip : Nudges::chips(status)) {
            shownTexts << chip.text;
            shownOn << chip.on;
        }
        QCOMPARE(shownTexts, texts);
        QCOMPARE(shownOn, on);
    }

    void otherStatusLineIsNamed() {
        NudgeInstaller::Status status;
        // With no other status line there is no note.
        QCOMPARE(Nudges::otherStatusLineNote(status), std::nullopt);
        status.otherStatusLine = "~/bin/line.sh <b>";
        // The path appears in the note exactly as given, with "<b>" kept as literal text.
        QCOMPARE(Nudges::otherStatusLineNote(status),
                 QStringLiteral("Your current status line (~/bin/line.sh <b>) is replaced on install and comes back "
                                "if you uninstall."));
    }

    void layoutSwitchesAt1300() {
        QVERIFY(!Nudges::twoColumns(1000));
        QVERIFY(!Nudges::twoColumns(1299));
        // The switch happens exactly at 1300: 1299 stays one column.
        QVERIFY(Nudges::twoColumns(1300));
    }
};

PLOVIK_APP_TEST(NudgesLogicTest);

}  // namespace plovik

#include "NudgesTest.moc"
