/*
 * Checks how Navigator picks its first screen and welcome sheet from two stored preferences, and
 * that it notifies only on real changes. Each test reads or writes preferences.json in one
 * temporary folder, and init deletes that file beforehand, so every run starts with nothing
 * stored. Every Preferences gets the same fixed test clock. The free screen functions are checked
 * too: titles, help topics, symbols and raw-value parsing.
 */
#include "app/models/Navigator.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>
#include <optional>

// QTest data columns and QFETCH carry values through QVariant, so std::optional<PreferenceValue>
// must be a declared metatype for the table below to compile.
Q_DECLARE_METATYPE(std::optional<plovik::PreferenceValue>)

namespace plovik {

class NavigatorTest : public QObject {
    Q_OBJECT

    std::filesystem::path preferencesFile() const {
        // This is the one preferences file that every Preferences in these tests opens, and its
        // folder lives as long as the test object.
        return std::filesystem::path(m_folder.path().toStdString()) / "preferences.json";
    }

private slots:
    // Qt calls init before each test function and before each of its data rows, so no row sees
    // values stored by another.
    void init() { std::filesystem::remove(preferencesFile()); }

    // Only a stored Boolean turns the welcome off, so the text "false" and the number 0 leave it
    // at true. Only text equal to a screen's raw value, matched with case, picks a screen. So
    // "Start" gives startingWeight, while "startingWeight", "trend" or the number 2 fall back to
    // the dashboard.
    void startsFromTheTwoStoredSettings_data() {
        QTest::addColumn<std::optional<PreferenceValue>>("welcomeAtLaunch");
        QTest::addColumn<std::optional<PreferenceValue>>("screen");
        QTest::addColumn<bool>("showWelcome");
        QTest::addColumn<int>("expectedScreen");

        using V = PreferenceValue;
        const std::optional<V> none;
        // The expected screen is carried as int, so the table needs no metatype for Screen, and
        // the test casts the navigator's screen the same way.
        const auto dashboard = static_cast<int>(Screen::dashboard);
        QTest::newRow("nothing stored") << none << none << true << dashboard;
        QTest::newRow("welcome switched off") << std::optional(V::boolean(false)) << none << false << dashboard;
        QTest::newRow("welcome on") << std::optional(V::boolean(true)) << none << true << dashboard;
        QTest::newRow("the text false is no Boolean")
            << std::optional(V::text(QStringLiteral("false"))) << none << true << dashboard;
        QTest::newRow("the number 0 is no Boolean") << std::optional(V::integer(0)) << none << true << dashboard;
        QTest::newRow("raw value Start") << none << std::optional(V::text(QStringLiteral("Start"))) << true
                                         << static_cast<int>(Screen::startingWeight);
        QTest::newRow("raw value What-if")
            << none << std::optional(V::text(QStringLiteral("What-if"))) << true << static_cast<int>(Screen::whatIf);
        QTest::newRow("case name is no raw value")
            << none << std::optional(V::text(QStringLiteral("startingWeight"))) << true << dashboard;
        QTest::newRow("raw values are case-sensitive")
            << none << std::optional(V::text(QStringLiteral("trend"))) << true << dashboard;
        QTest::newRow("a number is no screen") << none << std::optional(V::integer(2)) << true << dashboard;
    }

    void startsFromTheTwoStoredSettings() {
        QFETCH(std::optional<PreferenceValue>, welcomeAtLaunch);
        QFETCH(std::optional<PreferenceValue>, screen);
        QFETCH(bool, showWelcome);
        QFETCH(int, expectedScreen);
        {
            // The writer closes at the end of this block, before a second Preferences opens the
            // same file, so the navigator sees only what reached the file; an absent optional
            // leaves its key unstored.
            Preferences writer(preferencesFile(), m_clock);
            if (welcomeAtLaunch) writer.set(PreferenceKeys::welcomeAtLaunch, *welcomeAtLaunch);
            if (screen) writer.set(PreferenceKeys::screen, *screen);
        }
        Preferences preferences(preferencesFile(), m_clock);
        // Counting changed on the reading Preferences shows that the navigator writes nothing
        // back, neither when it is made nor when the screen or welcome flag changes.
        QSignalSpy written(&preferences, &Preferences::changed);
        Navigator navigator(preferences);
        QCOMPARE(navigator.showWelcome(), showWelcome);
        QCOMPARE(static_cast<int>(navigator.screen()), expectedScreen);
        // A new navigator has no chat open, no finding in focus, and neither the settings nor the
        // plans sheet shown, whatever was stored.
        QCOMPARE(navigator.openChat(), std::nullopt);
        QCOMPARE(navigator.focusFinding(), std::nullopt);
        QVERIFY(!navigator.showSettings() && !navigator.showPlans());

        // The screen chosen during a run is not remembered, and closing the welcome sheet never turns it off.
        navigator.setScreen(Screen::sources);
        navigator.setShowWelcome(false);
        QCOMPARE(written.count(), 0);
        // After setScreen moved to sources, the stored screen is still exactly what the row wrote,
        // or still absent.
        QCOMPARE(preferences.value(Preferences::name(PreferenceKeys::screen)), screen);
    }

    // Each setter notifies only on a real change, and goToChat moves the screen only when it must.
    void settersNotifyOnlyRealChanges() {
        // before sets up state while no spy is attached, act is the part that gets counted, and
        // notified holds the expected count per signal in the order noted.
        struct Case {
            const char* name;
            std::function<void(Navigator&)> before;
            std::function<void(Navigator&)> act;
            std::array<int, 6> notified;  // screen, openChat, focusFinding, settings, plans, welcome
        };
        const auto nothing = [](Navigator&) {};
        const QString chat = QStringLiteral("chat-1");
        // For example, goToChat from the dashboard notifies screen and openChat once each, but on
        // the chats screen only openChat. An empty QString is a value unlike std::nullopt, so
        // setting it notifies. In the last case settings turns on once, and welcome goes from true
        // to false once; the repeated false adds nothing.
        const std::array<Case, 11> cases{{
            {"same screen", nothing, [](Navigator& n) { n.setScreen(Screen::dashboard); }, {0, 0, 0, 0, 0, 0}},
            {"other screen", nothing, [](Navigator& n) { n.setScreen(Screen::trend); }, {1, 0, 0, 0, 0, 0}},
            {"goToChat from the Dashboard", nothing, [&](Navigator& n) { n.goToChat(chat); }, {1, 1, 0, 0, 0, 0}},
            {"goToChat on the Chats screen",
             [](Navigator& n) { n.setScreen(Screen::chats); },
             [&](Navigator& n) { n.goToChat(chat); },
             {0, 1, 0, 0, 0, 0}},
            {"goToChat to the chat shown",
             [&](Navigator& n) { n.goToChat(chat); },
             [&](Navigator& n) { n.goToChat(chat); },
             {0, 0, 0, 0, 0, 0}},
            {"absent chat stays absent",
             nothing,
             [](Navigator& n) { n.setOpenChat(std::nullopt); },
             {0, 0, 0, 0, 0, 0}},
            {"an empty id is not absent", nothing, [](Navigator& n) { n.setOpenChat(QString()); }, {0, 1, 0, 0, 0, 0}},
            {"same finding",
             [](Navigator& n) { n.setFocusFinding(QStringLiteral("F2")); },
             [](Navigator& n) { n.setFocusFinding(QStringLiteral("F2")); },
             {0, 0, 0, 0, 0, 0}},
            {"finding cleared",
             [](Navigator& n) { n.setFocusFinding(QStringLiteral("F2")); },
             [](Navigator& n) { n.setFocusFinding(std::nullopt); },
             {0, 0, 1, 0, 0, 0}},
            {"plans twice",
             nothing,
             [](Navigator& n) {
                 n.setShowPlans(true);
                 n.setShowPlans(true);
             },
             {0, 0, 0, 0, 1, 0}},
            {"each sheet by its flag",
             [](Navigator& n) { n.setShowWelcome(true); },
             [](Navigator& n) {
                 n.setShows(Navigator::Sheet::settings, true);
                 n.setShows(Navigator::Sheet::welcome, false);
                 n.setShows(Navigator::Sheet::welcome, false);
             },
             {0, 0, 0, 1, 0, 1}},
        }};
        for (const Case& c : cases) {
            // Each case gets a fresh Preferences and Navigator over the same file. Since the
            // navigator stores nothing, every case starts on the dashboard with no chat open.
            Preferences preferences(preferencesFile(), m_clock);
            Navigator navigator(preferences);
            c.before(navigator);
            // The spies are attached after before has run, so only what act triggers is counted.
            QSignalSpy screen(&navigator, &Navigator::screenChanged);
            QSignalSpy openChat(&navigator, &Navigator::openChatChanged);
            QSignalSpy focus(&navigator, &Navigator::focusFindingChanged);
            QSignalSpy settings(&navigator, &Navigator::showSettingsChanged);
            QSignalSpy plans(&navigator, &Navigator::showPlansChanged);
            QSignalSpy welcome(&navigator, &Navigator::showWelcomeChanged);
            c.act(navigator);
            // QSignalSpy::count returns qsizetype, so each count is cast to int to compare with
            // the expected array in one step.
            const std::array<int, 6> counts{static_cast<int>(screen.count()), static_cast<int>(openChat.count()),
                                            static_cast<int>(focus.count()),  static_cast<int>(settings.count()),
                                            static_cast<int>(plans.count()),  static_cast<int>(welcome.count())};
            // QVERIFY2 prints the case name, which tells which of the eleven cases failed.
            QVERIFY2(counts == c.notified, c.name);
        }
    }

    void goToChatShowsThatChatsPage() {
        Preferences preferences(preferencesFile(), m_clock);
        Navigator navigator(preferences);
        // goToChat both switches to the chats screen and opens the given chat, starting from the
        // dashboard a new navigator shows.
        navigator.goToChat(QStringLiteral("chat-7"));
        QCOMPARE(navigator.screen(), Screen::chats);
        QCOMPARE(navigator.openChat(), std::optional(QStringLiteral("chat-7")));
    }

    void screensKeepTheirTabOrderTextsAndHelpPages() {
        QStringList titles;
        // kAllScreens sets the tab order. The titles Start and What-if are also the raw values
        // that screenFromRaw and the stored screen setting accept.
        for (Screen screen : kAllScreens) titles << title(screen);
        QCOMPARE(titles, (QStringList{QStringLiteral("Dashboard"), QStringLiteral("Findings"), QStringLiteral("Trend"),
                                      QStringLiteral("Chats"), QStringLiteral("Start"), QStringLiteral("What-if"),
                                      QStringLiteral("Nudges"), QStringLiteral("Sources")}));
        // Help topics need not follow the case names: nudges opens the thresholds page, while
        // startingWeight keeps its own name.
        QCOMPARE(helpTopic(Screen::nudges), QStringLiteral("thresholds"));
        QCOMPARE(helpTopic(Screen::startingWeight), QStringLiteral("startingWeight"));
        QCOMPARE(symbol(Screen::startingWeight), QStringLiteral("scalemass.fill"));
        QCOMPARE(screenFromRaw(QStringView(u"What-if")), std::optional(Screen::whatIf));
        QCOMPARE(screenFromRaw(QStringView(u"what-if")), std::nullopt);
    }

private:
    QTemporaryDir m_folder;
    // Every Preferences is given this clock, fixed at the fixture's now.
    test::TestClock m_clock{test::FixtureHome::now()};
};

PLOVIK_APP_TEST(NavigatorTest);

}  // namespace plovik

#include "NavigatorTest.moc"
