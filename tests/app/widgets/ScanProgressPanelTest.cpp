#include "app/widgets/GlassCard.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/SymbolIcon.h"
#include "tests/app/support/AppTest.h"

#include <QLabel>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<plovik::ScanProgress>)

namespace plovik {
namespace {

const QString kReading = QStringLiteral("Reading your chats\u2026");
const QString kWorking = QStringLiteral("Working out your numbers\u2026");

std::optional<ScanProgress> progress(int64_t filesToRead, int64_t filesRead, int64_t bytesToRead, int64_t bytesRead) {
    return ScanProgress{filesToRead, filesRead, bytesToRead, bytesRead};
}

}  // namespace

class ScanProgressPanelTest : public QObject {
    Q_OBJECT

private slots:
    void viewFollowsTheScan_data() {
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<std::optional<ScanProgress>>("progress");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("determinate");
        QTest::addColumn<double>("bar");
        QTest::addColumn<QString>("countLine");

        QTest::newRow("scanning, nothing reported yet")
            << true << std::optional<ScanProgress>() << kReading << false << 0.0 << QString();
        QTest::newRow("no bytes to read: files measure it")
            << true << progress(5, 2, 0, 0) << kReading << true << 0.4
            << QStringLiteral("2 of 5 chat files \u00b7 0 bytes of 0 bytes");
        QTest::newRow("bytes measure it when there are some")
            << true << progress(4, 1, 2'000'000, 1'500'000) << kReading << true << 0.75
            << QStringLiteral("1 of 4 chat files \u00b7 1.5 MB of 2.0 MB");
        QTest::newRow("more bytes read than counted: the bar stays full, the counts stay raw")
            << true << progress(3, 3, 1000, 1500) << kReading << true << 1.0
            << QStringLiteral("3 of 3 chat files \u00b7 1.5 kB of 1.0 kB");
        QTest::newRow("more files read than counted: the bar stays full")
            << true << progress(5, 7, 0, 0) << kReading << true << 1.0
            << QStringLiteral("7 of 5 chat files \u00b7 0 bytes of 0 bytes");
        QTest::newRow("counts use grouping") << true << progress(12'340, 1'234, 0, 0) << kReading << true << 0.1
                                             << QStringLiteral("1,234 of 12,340 chat files \u00b7 0 bytes of 0 bytes");
        QTest::newRow("both totals 0: the spinner")
            << true << progress(0, 0, 0, 0) << kReading << false << 0.0 << QString();
        QTest::newRow("no scan: the numbers are being worked out")
            << false << progress(5, 2, 100, 50) << kWorking << false << 0.0 << QString();
    }
    void viewFollowsTheScan() {
        QFETCH(bool, scanning);
        QFETCH(std::optional<ScanProgress>, progress);
        QFETCH(QString, title);
        QFETCH(bool, determinate);
        QFETCH(double, bar);
        QFETCH(QString, countLine);
        const ScanProgressView view = ScanProgressView::of(scanning, progress);
        QCOMPARE(view.title, title);
        QCOMPARE(view.determinate, determinate);
        QVERIFY2(qAbs(view.barValue - bar) < 1e-12, qPrintable(QString::number(view.barValue)));
        QCOMPARE(view.countLine, countLine);
        QCOMPARE(view.symbol, scanning ? QStringLiteral("doc.text.magnifyingglass") : QStringLiteral("function"));
        QVERIFY(view.explanation.startsWith(scanning ? QStringLiteral("Only the first read takes this long.")
                                                     : QStringLiteral("Adding up cost, habits and findings.")));
    }

    // The full look is a card with the symbol and the title; the compact one has neither.
    void compactPanelHasNoHeaderAndNoCard() {
        ScanProgressPanel full(false);
        ScanProgressPanel compact(true);
        QVERIFY(full.findChild<GlassCard*>());
        QVERIFY(full.findChild<SymbolIcon*>());
        QVERIFY(!compact.findChild<GlassCard*>());
        QVERIFY(!compact.findChild<SymbolIcon*>());
    }

    // Once shown, the panel switches between bar and spinner as the state moves, and back to the rebuild texts
    // when the scan ends.
    void panelFollowsItsState() {
        ScanProgressPanel panel(false);
        panel.resize(800, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setState(true, progress(10, 5, 0, 0));
        const QList<QLabel*> labels = panel.findChildren<QLabel*>();
        const auto shown = [&](const QString& text) {
            for (const QLabel* label : labels)
                if (label->text() == text) return label->isVisible();
            return false;
        };
        QVERIFY(shown(kReading));
        QVERIFY(shown(QStringLiteral("5 of 10 chat files \u00b7 0 bytes of 0 bytes")));
        QCOMPARE(panel.findChild<SymbolIcon*>()->symbol(), QStringLiteral("doc.text.magnifyingglass"));
        panel.setState(false, progress(10, 10, 0, 0));
        QVERIFY(shown(kWorking));
        QCOMPARE(panel.findChild<SymbolIcon*>()->symbol(), QStringLiteral("function"));
        for (const QLabel* label : labels)
            QVERIFY2(!label->isVisible() || !label->text().contains(QStringLiteral("chat files")),
                     qPrintable(label->text()));
    }
};

PLOVIK_APP_TEST(ScanProgressPanelTest);

}  // namespace plovik

#include "ScanProgressPanelTest.moc"
