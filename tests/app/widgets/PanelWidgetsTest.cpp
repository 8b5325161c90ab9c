/*
 * Tests the small panel widgets one by one. KCard's rounding to its step and its rule that only a
 * moved slider sends an edit. How statusLineSamples turns NudgeConfig thresholds into sample
 * lines, saturating at the 64-bit limits. StatusLinePreview colours, PathPill's middle cut,
 * PanelHeader's optional help button, and ErrorBanner's plain text. The sizes helper flattens a
 * sample list into "text [level]" lines, so a whole list compares as one string.
 */
#include "app/look/Palette.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/KCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/PathPill.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/StatusLinePreview.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <limits>
#include <memory>

namespace plovik {
namespace {

using Level = NudgeConfig::Level;
// The 64-bit limits push both snap and the thresholds to the point of saturation.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The card's range runs from 50 to 300, and the edits below step it by 10.
std::unique_ptr<KCard> amberCard(int64_t value) {
    return std::make_unique<KCard>(QStringLiteral("Amber"), QStringLiteral("Finish the task, then hand off"), value,
                                   KCard::Range{50, 300}, Palette::accentAmber, QStringLiteral("K"), 10);
}

// The level is cast to int, so it shows as 0, 1 or 2.
QString sizes(const std::vector<StatusLineSample>& samples) {
    QStringList lines;
    for (const StatusLineSample& sample : samples)
        lines << sample.text + QStringLiteral(" [") + QString::number(static_cast<int>(sample.level)) +
                     QStringLiteral("]");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

class PanelWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void kCardSnapsToTheStep_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("value");
        // snap rounds to the nearest multiple of the step: 123.4 / 10 = 12.34 rounds to 12, which
        // gives 120.
        QTest::newRow("down to 120") << 123.4 << 10 << qint64{120};
        QTest::newRow("half goes up") << 125.0 << 10 << qint64{130};
        QTest::newRow("up to the end") << 299.0 << 10 << qint64{300};
        // Halves round away from zero: −15 / 10 = −1.5 becomes −2, which gives −20.
        QTest::newRow("negative half goes away from zero") << -15.0 << 10 << qint64{-20};
        // 152.5 / 5 = 30.5 rounds up to 31, which gives 155.
        QTest::newRow("step 5, half") << 152.5 << 5 << qint64{155};
        QTest::newRow("step 5, below half") << 152.4 << 5 << qint64{150};
        // With a step of 0 taken as 1, 7.5 rounds up to 8.
        QTest::newRow("step 0 counts as 1") << 7.5 << 0 << qint64{8};
        // Any result past the 64-bit range clamps to the limit instead of overflowing.
        QTest::newRow("beyond 64 bits saturates") << 1e300 << 10 << qint64{kMax};
        QTest::newRow("below 64 bits saturates") << -1e300 << 10 << qint64{kMin};
    }
    void kCardSnapsToTheStep() {
        QFETCH(double, position);
        QFETCH(int, step);
        QFETCH(qint64, value);
        QCOMPARE(static_cast<qint64>(KCard::snap(position, step)), value);
    }

    // A value from outside is shown as it is and never sent back, even where the slider cannot show it.
    void kCardWritesOnlyWhenTheSliderMoves() {
        const std::unique_ptr<KCard> made = amberCard(120);
        KCard& card = *made;
        QSignalSpy edits(&card, &KCard::valueEdited);
        card.setValue(450);
        QCOMPARE(card.valueText(), QStringLiteral("450"));
        QCOMPARE(card.value(), int64_t{450});
        // 450 lies above the range, so the slider stops at 300 while the card keeps and shows 450.
        QCOMPARE(card.slider()->value(), 300);
        card.setValue(20);
        QCOMPARE(card.valueText(), QStringLiteral("20"));
        QCOMPARE(edits.size(), 0);

        card.setValue(200);
        // A single step from 200 moves to 210 and sends exactly one edit.
        card.slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the keyboard's step
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).at(0).value<int64_t>(), 210);
        card.slider()->setSliderPosition(125);  // a drag
        QCOMPARE(edits.size(), 2);
        // A drag to 125 snaps to 130, which is sent, kept as the value and put back on the slider.
        QCOMPARE(edits.at(1).at(0).value<int64_t>(), 130);
        QCOMPARE(card.value(), int64_t{130});
        QCOMPARE(card.slider()->value(), 130);
        card.slider()->setSliderPosition(133);  // still 130: nothing new to write
        QCOMPARE(edits.size(), 2);
    }

    // However narrow its row makes it, a card keeps room for its whole title beside any number of its range.
    void kCardTitleShowsWholeAtItsLeastWidth_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("value");
        QTest::newRow("red line, 60") << QStringLiteral("Red line") << qint64{60};
        QTest::newRow("red line, 400") << QStringLiteral("Red line") << qint64{400};
        QTest::newRow("comeback, 20") << QStringLiteral("Comeback") << qint64{20};
    }
    void kCardTitleShowsWholeAtItsLeastWidth() {
        QFETCH(QString, title);
        QFETCH(qint64, value);
        // The range runs from 20 to 400, so the title must fit beside any value from 20 to 400.
        KCard card(title, QStringLiteral("Write a hand-off, then /clear"), 20, KCard::Range{20, 400},
                   Palette::accentRed, QStringLiteral("K"), 10);
        card.resize(card.minimumSizeHint());
        // The layout is activated so the least width takes effect before the value and title are
        // read.
        card.layout()->activate();
        card.setValue(value);  // the least width already holds the range's widest number
        QCOMPARE(card.shownTitle(), title.toUpper());
    }

    void statusLineSamplesFollowTheThresholds() {
        NudgeConfig config;
        QCOMPARE(sizes(statusLineSamples(config)),
                 QStringLiteral("\u25cf 60K [0]\n"
                                "\u25cf AMBER 110K: finish this task, then hand off [1]\n"
                                "\u25cf RED 160K: write a hand-off, then /clear [2]\n"
                                "\u25cf RED 200K: write a hand-off, then /clear | saved chat expired (75m): next reply "
                                "re-saves\u2026 Hand off instead? [2]"));
        // With amberK at 30, the ok sample would be 30 − 40 = −10 and is raised to 10.
        config.amberK = 30;  // 30 - 40 is below the floor of 10
        config.comebackK = 400;
        config.idleWarn = false;
        config.colors = false;
        const std::vector<StatusLineSample> samples = statusLineSamples(config);
        // The amber sample is amberK + 10 = 40. Turning idleWarn off drops the fourth,
        // expired-chat sample.
        QCOMPARE(sizes(samples), QStringLiteral("\u25cf 10K [0]\n"
                                                "\u25cf AMBER 40K: finish this task, then hand off [1]\n"
                                                "\u25cf RED 160K: write a hand-off, then /clear [2]"));
        // Turning colours off reaches every sample, not only the first.
        for (const StatusLineSample& sample : samples) QCOMPARE(sample.colors, false);
        config.idleWarn = true;
        // The expired-chat sample follows comebackK: 400 shows as 450K.
        QVERIFY(statusLineSamples(config).back().text.startsWith(QStringLiteral("\u25cf RED 450K")));
    }

    // A hand-edited nudge.json may hold thresholds at the 64-bit limits: the sizes saturate instead of wrapping.
    void statusLineSamplesSaturate() {
        NudgeConfig config;
        config.amberK = kMax;
        config.redK = kMax;
        config.comebackK = kMax;
        // The ok sample is kMax − 40, which ends in 767. The amber sample kMax + 10 clamps to
        // kMax, reaches redK, and so shows as RED.
        QCOMPARE(sizes(statusLineSamples(config)),
                 QStringLiteral("\u25cf 9223372036854775767K [0]\n"
                                "\u25cf RED 9223372036854775807K: write a hand-off, then /clear [2]\n"
                                "\u25cf RED 9223372036854775807K: write a hand-off, then /clear [2]\n"
                                "\u25cf RED 9223372036854775807K: write a hand-off, then /clear | saved chat expired "
                                "(75m): next reply re-saves\u2026 Hand off instead? [2]"));
        config.amberK = kMin;
        config.redK = kMin;
        // At kMin, the ok sample is raised to the floor of 10, which is above redK, so it too is
        // RED.
        QCOMPARE(statusLineSamples(config).front().text,
                 QStringLiteral("\u25cf RED 10K: write a hand-off, then /clear"));
        // The amber sample is kMin + 10, which ends in 798 instead of wrapping round.
        QCOMPARE(statusLineSamples(config).at(1).text,
                 QStringLiteral("\u25cf RED -9223372036854775798K: write a hand-off, then /clear"));
    }

    void statusLineColours_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("colors");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("ok") << int(Level::ok) << true << Palette::accentGreen;
        QTest::newRow("amber") << int(Level::amber) << true << Palette::accentAmber;
        QTest::newRow("red") << int(Level::red) << true << Palette::accentRed;
        // With colours off, every level draws in the primary text colour.
        QTest::newRow("ok, colours off") << int(Level::ok) << false << Palette::textPrimary;
        QTest::newRow("amber, colours off") << int(Level::amber) << false << Palette::textPrimary;
        QTest::newRow("red, colours off") << int(Level::red) << false << Palette::textPrimary;
    }
    void statusLineColours() {
        QFETCH(int, level);
        QFETCH(bool, colors);
        QFETCH(QColor, colour);
        QCOMPARE(StatusLinePreview::colourOf(static_cast<Level>(level), colors), colour);
    }

    void pathPillKeepsBothEndsOfALongPath() {
        const QString path = QStringLiteral("/home/someone/work/clients/acme/very/deep/folder/structure/projects");
        PathPill pill(path, QStringLiteral("No folder chosen"));
        pill.resize(pill.sizeHint());
        QCOMPARE(pill.shownText(), path);
        QCOMPARE(pill.textColour(), Palette::textSecondary);
        // At half its natural width, the pill cuts out the middle and keeps both the first folder
        // and the last.
        pill.resize(pill.sizeHint().width() / 2, pill.sizeHint().height());
        const QString shown = pill.shownText();
        QVERIFY2(shown.startsWith(QStringLiteral("/home/")) && shown.endsWith(QStringLiteral("/projects")) &&
                     shown.contains(QChar(0x2026)),
                 qPrintable(shown));

        pill.setPath(std::nullopt);
        pill.resize(pill.sizeHint());
        QCOMPARE(pill.shownText(), QStringLiteral("No folder chosen"));
        // With no path, it shows the placeholder in the dimmer tertiary colour.
        QCOMPARE(pill.textColour(), Palette::textTertiary);
    }

    void panelHeaderHasAHelpButtonOnlyWithATopic() {
        const PanelHeader plain(QStringLiteral("Thresholds"), QStringLiteral("slider.horizontal.3"));
        QVERIFY(!plain.helpButton());
        QVERIFY(!plain.findChild<HelpButton*>());
        const auto* row = qobject_cast<QHBoxLayout*>(plain.layout());
        QCOMPARE(row->spacing(), 10);
        // Without a topic, the header row ends in a spacer, not a button.
        QVERIFY(row->itemAt(row->count() - 1)->spacerItem());  // the row ends in its empty space
        // The title is shown uppercased.
        QCOMPARE(plain.titleLabel()->text(), QStringLiteral("THRESHOLDS"));

        test::FixtureHome home(test::FixtureHome::Contents::empty);
        const PanelHeader helped(QStringLiteral("Breaks"), QStringLiteral("clock.arrow.circlepath"),
                                 QStringLiteral("breaks"), home.context());
        QVERIFY(helped.helpButton());
        QCOMPARE(helped.helpButton()->topic(), QStringLiteral("breaks"));
        // A header's help button uses the small size, not the large one.
        QVERIFY(!helped.helpButton()->large());
        const auto* helpedRow = qobject_cast<QHBoxLayout*>(helped.layout());
        // With a topic, the help button is the last item in the row.
        QCOMPARE(helpedRow->itemAt(helpedRow->count() - 1)->widget(), helped.helpButton());
    }

    void errorBannerShowsMarkupAsText() {
        const QString text = QStringLiteral("The scan stopped: <b>/tmp/x</b> &amp; <img src=\"file:///etc/passwd\">");
        ErrorBanner banner(text);
        QCOMPARE(banner.text(), text);
        // The label uses plain text, so the tags and entities show as typed rather than as rich
        // text.
        QCOMPARE(banner.label()->textFormat(), Qt::PlainText);
    }
};

PLOVIK_APP_TEST(PanelWidgetsTest);

}  // namespace plovik

#include "PanelWidgetsTest.moc"
