/*
 * Tests the button that copies a summary request to the clipboard on a worker pool and then shows
 * "Copied" for two seconds of the fixture's fake clock. Each test builds an empty FixtureHome and
 * an InsightsModel, and applyNumbers drives the button's enabled state through the model. press
 * waits for copyEnded and reads its boolean. Timers are counted through the clock's pendingTimers,
 * which shows each press owns one timer and that failed or orphaned copies start none.
 */
#include "app/models/InsightsModel.h"
#include "app/screens/findings/CopySummaryButton.h"
#include "core/reports/CommentarySummary.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

namespace plovik {
namespace {

using namespace std::chrono_literals;
using test::FixtureHome;
using namespace test::findingsfixture;

// Presses the button and waits for the copy on the pool to come back; gives whether it copied.
bool press(CopySummaryButton& button) {
    // The spy must exist before the click, or a copy that ends quickly could emit before anyone
    // listens.
    QSignalSpy ended(&button, &CopySummaryButton::copyEnded);
    button.click();
    if (!ended.wait(30'000)) return false;
    // The first argument of the first emission is taken as whether the copy succeeded.
    return ended.front().front().toBool();
}

const QString kCopyLabel = QStringLiteral("Copy summary for Claude");

}  // namespace

class CopySummaryButtonTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_home = std::make_unique<FixtureHome>(FixtureHome::Contents::empty);
        m_model = std::make_unique<InsightsModel>(m_home->context());
    }
    void cleanup() {
        m_model.reset();
        m_home.reset();
    }

    void enabledOnlyWithAnalysis() {
        CopySummaryButton button(*m_model, m_home->clock());
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.text(), kCopyLabel);
        QCOMPARE(button.symbol(), QStringLiteral("doc.on.clipboard"));
        applyNumbers(*m_model, smallAnalysis());
        QVERIFY(button.isEnabled());
        // Removing the analysis disables the button again, so the button follows the model's
        // current analysis rather than its first one.
        applyNumbers(*m_model, nullptr);
        QVERIFY(!button.isEnabled());
    }

    // The request text and the summary go on the clipboard; "Copied" shows for exactly two seconds of the clock.
    void copiesAndSaysSoForTwoSeconds() {
        const std::shared_ptr<const Analysis> analysis = smallAnalysis();
        applyNumbers(*m_model, analysis);
        CopySummaryButton button(*m_model, m_home->clock());
        QVERIFY(press(button));

        // Built from the same summary functions with the fixture's now in seconds, so the
        // clipboard text must match exactly.
        const std::string expected =
            summaryRequestText(buildSummary(*analysis, FixtureHome::now().seconds(), false, m_model->plan(),
                                            m_model->limitSamples(), m_model->findingSettings()));
        QCOMPARE(m_home->platform().clipboard->texts, std::vector<QString>{QString::fromStdString(expected)});
        QVERIFY(button.copied());
        QCOMPARE(button.text(), QStringLiteral("Copied"));
        QCOMPARE(button.symbol(), QStringLiteral("checkmark"));
        m_home->clock().advance(1999ms);
        QVERIFY(button.copied());
        // 1999 ms kept Copied and 1 ms more ends it: the span is exactly 2000 ms.
        m_home->clock().advance(1ms);
        QVERIFY(!button.copied());
        QCOMPARE(button.text(), kCopyLabel);
        QCOMPARE(button.symbol(), QStringLiteral("doc.on.clipboard"));
    }

    // A second press while "Copied" shows starts its own two seconds; the first still ends at its own time.
    void everyPressHasItsOwnTwoSeconds() {
        applyNumbers(*m_model, smallAnalysis());
        CopySummaryButton button(*m_model, m_home->clock());
        QVERIFY(press(button));
        m_home->clock().advance(1500ms);
        QVERIFY(press(button));
        // The second press, at 1500 ms, adds its own timer instead of restarting the first.
        QCOMPARE(m_home->clock().pendingTimers(), 2);
        m_home->clock().advance(500ms);
        // At 2000 ms the first press's timer fires and clears Copied, even though the second
        // press's timer, due at 3500 ms, is still pending.
        QVERIFY(!button.copied());
        QCOMPARE(m_home->clock().pendingTimers(), 1);
        QCOMPARE(m_home->platform().clipboard->texts.size(), size_t{2});
    }

    void aFailedCopyChangesNothing() {
        // With true passed to smallAnalysis the copy ends with false, and the button must keep its
        // label and start no timer.
        applyNumbers(*m_model, smallAnalysis(true));
        CopySummaryButton button(*m_model, m_home->clock());
        QSignalSpy ended(&button, &CopySummaryButton::copyEnded);
        button.click();
        QVERIFY(ended.wait(30'000));
        QCOMPARE(ended.front().front().toBool(), false);
        QVERIFY(!button.copied());
        QCOMPARE(button.text(), kCopyLabel);
        QVERIFY(m_home->platform().clipboard->texts.empty());
        QCOMPARE(m_home->clock().pendingTimers(), 0);
    }

    // The copy ends on the pool after the button is gone: nothing is touched.
    void aButtonGoneBeforeItsCopyEndsIsLeftAlone() {
        applyNumbers(*m_model, smallAnalysis());
        auto button = std::make_unique<CopySummaryButton>(*m_model, m_home->clock());
        button->click();
        // The button is destroyed while its copy is still running.
        button.reset();
        QTRY_COMPARE(m_home->platform().clipboard->texts.size(), size_t{1});
        // The clipboard still gets the text, but no timer is started for a button that no longer
        // exists.
        QCOMPARE(m_home->clock().pendingTimers(), 0);
    }

private:
    std::unique_ptr<FixtureHome> m_home;
    std::unique_ptr<InsightsModel> m_model;
};

PLOVIK_APP_TEST(CopySummaryButtonTest);

}  // namespace plovik

#include "CopySummaryButtonTest.moc"
