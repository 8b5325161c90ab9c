#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "core/store/Scanner.h"
#include "tests/app/shell/window/WindowTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/ParseGate.h"

#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <memory>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

fs::path realData() {
    return PLOVIK_REALDATA;
}

}  // namespace

class ShutdownTest : public QObject {
    Q_OBJECT

private slots:
    // The window closes and goes while a scan's parses and a rebuild's load are held. Once the gates open, what was
    // in flight ends and reports to no one: no parse starts after the stop, every load ends, the store is let go,
    // and nothing is applied to the models that are gone (the sanitizers watch that).
    void closingWhileAScanAndARebuildRun() {
        test::Gate parses;  // outlive the home, whose context waits for the work they hold
        test::Gate loads;
        FixtureHome home(FixtureHome::Contents::empty);
        test::noScanOnOpen(home);
        const fs::path logs = home.home() / "logs";
        fs::copy(realData() / "spotter", logs, fs::copy_options::recursive);
        // Two parses at once, so that once two are held no other can be about to start.
        home.context().setScannerFactory([&parses](std::shared_ptr<Store> store, int) {
            return Scanner(std::move(store), ParseOptions::scanner(), 2, test::parseThrough(parses));
        });

        auto window = std::make_unique<MainWindow>(home.context());
        window->insights().setChatLoader([&loads](Store& store) {
            loads.pass();
            return store.loadChats();
        });
        window->navigator().setShowWelcome(false);
        window->show();
        QVERIFY(QTest::qWaitFor([&] { return loads.entered() == 1; }, 60000));
        QVERIFY(window->insights().building());

        home.platform().dialogs->folderAnswers.push_back(test::qs(logs));
        window->library().addExtraFolder();
        QVERIFY(QTest::qWaitFor([&] { return parses.entered() == 2; }, 60000));
        QVERIFY(window->library().scanning());

        const std::weak_ptr<Store> store = window->library().store();
        QVERIFY(window->close());
        window.reset();
        QVERIFY(!store.expired());  // the scan and the load still hold it

        const int parsed = parses.entered();
        const int loaded = loads.entered();
        parses.open();
        loads.open();
        home.context().waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();  // late results, for models that are gone
        QCoreApplication::processEvents();
        QCOMPARE(parses.entered(), parsed);
        QCOMPARE(loads.entered(), loaded);
        QVERIFY(store.expired());
    }
};

PLOVIK_APP_TEST(ShutdownTest);

}  // namespace plovik

#include "ShutdownTest.moc"
