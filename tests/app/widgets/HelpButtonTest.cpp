/*
 * Tests HelpButton in two ways: a table of topics checked against the tooltip that
 * HelpButton::toolTipFor returns, and a real click on a button built over an empty fixture home's
 * preferences and command bus. The click test listens to CommandBus::helpRequested with a spy and
 * with a lambda that reads the stored help page at the moment the signal fires. Together they show
 * that the page is written before the request goes out.
 */
#include "app/platform/CommandBus.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/widgets/HelpButton.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QSignalSpy>
#include <QTest>

namespace plovik {

class HelpButtonTest : public QObject {
    Q_OBJECT

private slots:
    void toolTipNamesTheTopic_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("tip");
        QTest::newRow("known") << QStringLiteral("whereItWent") << QStringLiteral("Help: Where It Went");
        // The row name says the nudges screen opens the thresholds topic, while the key "nudges"
        // itself is no known topic and falls back to the generic title in the next row.
        QTest::newRow("nudges screen's topic")
            << QStringLiteral("thresholds") << QStringLiteral("Help: Installing and Thresholds");
        QTest::newRow("unknown") << QStringLiteral("nudges") << QStringLiteral("Plovik Help");
        // The lookup is case-sensitive, so "WhatIf" with a capital W counts as unknown.
        QTest::newRow("case matters") << QStringLiteral("WhatIf") << QStringLiteral("Plovik Help");
        QTest::newRow("empty") << QString() << QStringLiteral("Plovik Help");
    }
    void toolTipNamesTheTopic() {
        QFETCH(QString, topic);
        QFETCH(QString, tip);
        QCOMPARE(HelpButton::toolTipFor(topic), tip);
    }

    // A click stores the page first, so the help window reads the new topic when the request reaches the shell.
    void clickStoresThePageThenAsksForTheHelp_data() {
        QTest::addColumn<QString>("topic");
        QTest::newRow("known") << QStringLiteral("chatDetail");
        // A topic with no tooltip is still written to the preferences and sent with the request.
        QTest::newRow("unknown is stored all the same") << QStringLiteral("noSuchTopic");
    }
    void clickStoresThePageThenAsksForTheHelp() {
        QFETCH(QString, topic);
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        HelpButton button(topic, false, context.preferences(), context.commands());
        QString pageWhenAsked;
        QSignalSpy requests(&context.commands(), &CommandBus::helpRequested);
        // The lambda runs inside the emit, so it records the preference as it stands when the
        // request leaves, not after the click has finished.
        connect(&context.commands(), &CommandBus::helpRequested, this,
                [&] { pageWhenAsked = context.preferences().text(PreferenceKeys::helpPage); });
        // The button is given its hinted size so that the centre of rect() is a point on the
        // button.
        button.resize(button.sizeHint());
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).toString(), topic);
        QCOMPARE(pageWhenAsked, topic);
    }
};

PLOVIK_APP_TEST(HelpButtonTest);

}  // namespace plovik

#include "HelpButtonTest.moc"
