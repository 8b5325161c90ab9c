/*
 * Tests for the price editor, which edits InsightsModel's price table. A typed field is committed
 * by Return or by losing focus; commits change the table and emit pricesVersionChanged. The editor
 * then updates its checked or edited status, its reset button and its refusal message. Each test
 * gets fresh screen models through init and cleanup, so edits never carry over between tests.
 * Locale-aware typing, the reset of extra rows, the effect on rebuilt numbers and the narrow
 * layout are covered too.
 */
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/screens/setup/PriceEditor.h"
#include "app/screens/setup/PriceField.h"
#include "app/screens/setup/SettingsEdits.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"
#include "core/store/Store.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"

#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace plovik {

namespace {

using test::findingsfixture::ScreenModels;

// Replaces the field's text as a user would and presses Return in it; nothing typed empties the field.
void type(PriceField& field, const QString& text) {
    // Selecting all makes the typed text replace the old one. Empty text types nothing, so Delete
    // clears the selection instead.
    field.selectAll();
    if (text.isEmpty()) QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClicks(&field, text);
    // Return commits the text, as a user pressing Enter would.
    QTest::keyClick(&field, Qt::Key_Return);
}

// Sends the events directly, so the field sees a focus loss without a shown or active window.
void focusInAndOut(PriceField& field) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&field, &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&field, &out);
}

// Columns within a row: 0 is input, 2 is cache read (tests set rate.cacheRead and read that
// field), and 4 is the one-hour cache write.
constexpr int kOpus = 0;  // the first entry of the built-in table
constexpr int kInput = 0;
constexpr int kReRead = 2;

}  // namespace

class PriceEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Fresh models per test, so a price changed in one test cannot shift another's expected "4".
    void init() { m_screen = std::make_unique<ScreenModels>(); }
    void cleanup() { m_screen.reset(); }

    // Typing 5 changes only input and counts one version change. Typing 4 again makes the table
    // equal the built-in one, so the status returns to checked and reset is disabled again.
    void anEditTurnsTheTableEditedAndTheSameNumberBackTurnsItChecked() {
        InsightsModel& insights = *m_screen->insights;
        PriceEditor editor(insights);
        QCOMPARE(editor.rowCount(), static_cast<int>(PriceTable::standard().entries.size()));
        QCOMPARE(editor.nameLabel(kOpus)->text(), QStringLiteral("Opus 5.5"));
        PriceField& input = *editor.field(kOpus, kInput);
        QCOMPARE(input.text(), QStringLiteral("4"));
        QVERIFY(editor.statusLabel()->text().startsWith(QStringLiteral("Checked: ")));
        QCOMPARE(editor.statusIcon()->colour(), Palette::accentGreen);
        QVERIFY(!editor.resetButton()->isEnabled());

        QSignalSpy version(&insights, &InsightsModel::pricesVersionChanged);
        type(input, QStringLiteral("5"));
        QCOMPARE(version.count(), 1);
        QCOMPARE(insights.prices().entries[kOpus].rate.input, 5.0);
        QCOMPARE(insights.prices().entries[kOpus].rate.output, PriceTable::standard().entries[kOpus].rate.output);
        QCOMPARE(input.text(), QStringLiteral("5"));
        QVERIFY(editor.statusLabel()->text().startsWith(QStringLiteral("Edited: ")));
        QCOMPARE(editor.statusIcon()->colour(), Palette::accentAmber);
        QCOMPARE(editor.statusIcon()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
        QVERIFY(editor.resetButton()->isEnabled());

        type(input, QStringLiteral("4"));
        QCOMPARE(version.count(), 2);
        QCOMPARE(insights.prices(), PriceTable::standard());
        QVERIFY(editor.statusLabel()->text().startsWith(QStringLiteral("Checked: ")));
        QVERIFY(!editor.resetButton()->isEnabled());
    }

    // A price is a number from 0 to 10,000 US$ per million tokens: anything else is refused with a word that names
    // the field, and the table stays as it was. The next number a field takes clears the word.
    void hostilePricesAreRefusedWithAWord() {
        // Builds the expected refusal: row name, field name, the quoted text as shown, then the
        // range.
        const QString range = QStringLiteral(" isn't a price from 0 to 10,000 (US$ per million tokens).");
        const auto refused = [&range](const char* shown) -> QString {
            return QStringLiteral("Opus 5.5 \u00b7 Input: \u201c") + QString::fromUtf8(shown) + u'\u201d' + range;
        };
        const struct {
            const char* typed;
            std::optional<double> stored;  // none: refused, the built-in 4 stays
            QString word;                  // what the editor says; empty for nothing
        } cases[] = {
            {"1e308", std::nullopt, refused("1e308")},
            {"-1", std::nullopt, refused("-1")},
            {"1e12", std::nullopt, refused("1e12")},
            {"nan", std::nullopt, refused("nan")},
            {"inf", std::nullopt, refused("inf")},
            {"10000.01", std::nullopt, refused("10000.01")},
            {"four", std::nullopt, refused("four")},
            {"", std::nullopt,
             QStringLiteral("Opus 5.5 \u00b7 Input: type a price from 0 to 10,000 (US$ per million tokens).")},
            // A long text is cut short in the word.
            {"1000000000000000000000000000000", std::nullopt, refused("1000000000000000000\u2026")},
            {"10000", 10000.0, QString()},
            {"0", 0.0, QString()},
        };
        InsightsModel& insights = *m_screen->insights;
        // Each case restores the built-in table and builds a new editor, so no refusal lingers
        // from the case before.
        for (const auto& c : cases) {
            insights.setPrices(PriceTable::standard());
            PriceEditor editor(insights);
            PriceField& input = *editor.field(kOpus, kInput);
            type(input, QString::fromUtf8(c.typed));
            // A refused value leaves the input at the built-in 4, and the field text reverts to
            // 4's display form.
            QVERIFY2(insights.prices().entries[kOpus].rate.input == c.stored.value_or(4.0), c.typed);
            QVERIFY2(input.text() == SettingsEdits::priceText(c.stored.value_or(4.0)), c.typed);
            QVERIFY2(editor.refusalLabel()->text() == c.word, c.typed);
            // The refusal box is visible exactly when there is a message.
            QVERIFY2(editor.refusal()->isVisibleTo(&editor) == !c.word.isEmpty(), c.typed);
            if (!c.stored) {
                QVERIFY2(insights.prices() == PriceTable::standard(), c.typed);
                // The next number taken clears the word.
                type(*editor.field(kOpus, kReRead), QStringLiteral("0.3"));
                QVERIFY2(!editor.refusal()->isVisibleTo(&editor), c.typed);
            }
        }
    }

    // The table-wide numbers have ranges of their own: a multiplier up to 100, the web search up to 10,000 per 1,000.
    void tableWideNumbersAreRefusedOutsideTheirRanges() {
        // Each refused table-wide value leaves the whole table equal to the built-in one.
        InsightsModel& insights = *m_screen->insights;
        PriceEditor editor(insights);
        type(*editor.tableField(TableNumber::fastMultiplier), QStringLiteral("101"));
        QCOMPARE(editor.refusalLabel()->text(), QStringLiteral("Fast mode \u00d7: \u201c101\u201d isn't a multiplier "
                                                               "from 0 to 100."));
        type(*editor.tableField(TableNumber::usGeoMultiplier), QStringLiteral("-0.5"));
        QCOMPARE(editor.refusalLabel()->text(),
                 QStringLiteral("US-only \u00d7: \u201c-0.5\u201d isn't a multiplier from 0 to 100."));
        type(*editor.tableField(TableNumber::webSearch), QStringLiteral("1e12"));
        QCOMPARE(editor.refusalLabel()->text(),
                 QStringLiteral("Web search, $ per 1,000: \u201c1e12\u201d isn't a price from 0 to 10,000."));
        QCOMPARE(insights.prices(), PriceTable::standard());

        // Both upper bounds are accepted: 10000 per 1,000 stores as the table's maximum web-search
        // price, and a multiplier of 100 is kept.
        type(*editor.tableField(TableNumber::webSearch), QStringLiteral("10000"));
        QCOMPARE(insights.prices().webSearchUSD, PriceTable::kMaxWebSearchUSD);
        QVERIFY(!editor.refusal()->isVisibleTo(&editor));
        type(*editor.tableField(TableNumber::fastMultiplier), QStringLiteral("100"));
        QCOMPARE(insights.prices().fastMultiplier, 100.0);
        // Whatever the editor takes, the table can be saved and read back.
        QVERIFY(!insights.prices().problem());
    }

    // Showing a price cuts it to three decimals; only typing changes it, not passing through the field.
    void aPriceWithMoreDecimalsKeepsThemUntilItIsTyped() {
        // The stored 0.0125 shows as "0.013". Focusing in and out and pressing Return without
        // typing commit nothing: no version change, and the table keeps 0.0125.
        InsightsModel& insights = *m_screen->insights;
        PriceTable stored = PriceTable::standard();
        stored.entries[kOpus].rate.cacheRead = 0.0125;
        insights.setPrices(stored);
        PriceEditor editor(insights);
        PriceField& reRead = *editor.field(kOpus, kReRead);
        QCOMPARE(reRead.text(), QStringLiteral("0.013"));
        QSignalSpy version(&insights, &InsightsModel::pricesVersionChanged);
        focusInAndOut(reRead);
        QTest::keyClick(&reRead, Qt::Key_Return);
        QCOMPARE(version.count(), 0);
        QCOMPARE(insights.prices(), stored);

        // A typed number is stored as it reads, all its decimals with it.
        reRead.selectAll();
        // Typed 0.0376 is stored in full, while the field shows it cut to "0.038".
        QTest::keyClicks(&reRead, QStringLiteral("0.0376"));
        focusInAndOut(reRead);
        QCOMPARE(insights.prices().entries[kOpus].rate.cacheRead, 0.0376);
        QCOMPARE(reRead.text(), QStringLiteral("0.038"));
    }

    // The field shows dollars per 1,000 searches, while the table stores a per-search price: 20
    // typed becomes 0.02. Changing a multiplier leaves that price alone.
    void theTableWideNumbers() {
        InsightsModel& insights = *m_screen->insights;
        PriceEditor editor(insights);
        PriceField& search = *editor.tableField(TableNumber::webSearch);
        QCOMPARE(search.text(), QStringLiteral("10"));
        type(search, QStringLiteral("20"));
        QCOMPARE(insights.prices().webSearchUSD, 0.02);
        QCOMPARE(search.text(), QStringLiteral("20"));
        QCOMPARE(editor.tableField(TableNumber::fastMultiplier)->text(), QStringLiteral("2"));
        type(*editor.tableField(TableNumber::usGeoMultiplier), QStringLiteral("1.25"));
        QCOMPARE(insights.prices().usGeoMultiplier, 1.25);
        QCOMPARE(insights.prices().webSearchUSD, 0.02);
    }

    // Under the German locale, "1,5" is read as 1.5 and shown back with a comma. The editor lives
    // in its own block so it is gone before the default locale is restored.
    void aPriceIsTypedInTheUsersLocale() {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            PriceEditor editor(*m_screen->insights);
            PriceField& input = *editor.field(kOpus, kInput);
            type(input, QStringLiteral("1,5"));
            QCOMPARE(m_screen->insights->prices().entries[kOpus].rate.input, 1.5);
            QCOMPARE(input.text(), QStringLiteral("1,5"));
        }
        QLocale::setDefault(before);
    }

    // A table saved with an entry the built-in one lacks shows it, until the reset brings back the built-in rows.
    void anExtraEntryShowsUntilTheReset() {
        // The extra row's markup-like name must show as plain text. Its field 4 edits
        // cacheWrite1h: 5 becomes 6.
        InsightsModel& insights = *m_screen->insights;
        PriceTable saved = PriceTable::standard();
        saved.entries.push_back({"claude-old", "<b>Old</b> model", {1, 2, 3, 4, 5}, std::nullopt, std::nullopt});
        insights.setPrices(saved);
        PriceEditor editor(insights);
        const int rows = static_cast<int>(saved.entries.size());
        QCOMPARE(editor.rowCount(), rows);
        QCOMPARE(editor.nameLabel(rows - 1)->text(), QStringLiteral("<b>Old</b> model"));
        QCOMPARE(editor.nameLabel(rows - 1)->textFormat(), Qt::PlainText);
        QCOMPARE(editor.field(rows - 1, 4)->text(), QStringLiteral("5"));
        type(*editor.field(rows - 1, 4), QStringLiteral("6"));
        QCOMPARE(insights.prices().entries.back().rate.cacheWrite1h, 6.0);

        QSignalSpy version(&insights, &InsightsModel::pricesVersionChanged);
        // Reset emits one version change, restores the built-in table, drops the extra row, and
        // leaves the status checked.
        editor.resetButton()->click();
        QCOMPARE(version.count(), 1);
        QCOMPARE(insights.prices(), PriceTable::standard());
        QCOMPARE(editor.rowCount(), rows - 1);
        QVERIFY(!editor.resetButton()->isEnabled());
        QVERIFY(editor.statusLabel()->text().startsWith(QStringLiteral("Checked: ")));
    }

    // Typed into the field and committed, the price reaches the numbers at the next rebuild.
    void anEditReachesTheNumbers() {
        // Feeds insights the small analysis's chats through the loader, so each rebuild reprices
        // the same replies.
        InsightsModel& insights = *m_screen->insights;
        const std::shared_ptr<const Analysis> small = test::findingsfixture::smallAnalysis();
        const std::vector<ChatLog> chats(small->chats().begin(), small->chats().end());
        insights.setChatLoader([chats](Store&) { return chats; });
        const std::shared_ptr<Store> store = Store::init(m_screen->home.databaseFile());
        // Each rebuild waits up to 20 seconds for its completion callback.
        const auto rebuild = [&] {
            bool done = false;
            insights.rebuild(store, 1, [&done] { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        };
        rebuild();
        QVERIFY(insights.analysis());
        const double before = insights.analysis()->replyUSD(0, 0);

        PriceEditor editor(insights);
        // Input goes from 4 to 8. The reply's 1,000 input tokens at 4 US$ more per million gives
        // 1000 × 4 / 1e6 = 0.004 US$ extra.
        type(*editor.field(kOpus, kInput), QStringLiteral("8"));
        rebuild();
        // The reply's 1,000 fresh input tokens now cost 4 US$ per million more.
        QCOMPARE(insights.analysis()->replyUSD(0, 0) - before, 1000 * 4 / 1e6);
    }

    // Side by side in a wide card, one under the other from the left in a narrow one.
    void theStatusAndTheTableWideNumbersStackWhenNarrow() {
        // The editor is a child of the card, which owns and deletes it.
        QWidget card;
        auto* editor = new PriceEditor(*m_screen->insights, &card);
        card.resize(1000, 900);
        card.show();
        for (const bool narrow : {false, true}) {
            const int width = narrow ? 420 : 900;
            // Each pass sizes the editor to its own height for the width: 420 counts as narrow,
            // 900 as wide.
            editor->setGeometry(0, 0, width, editor->heightForWidth(width));
            QTRY_COMPARE(editor->statusStacked(), narrow);
            QCOMPARE(editor->tableNumbersStacked(), narrow);
            const QPoint reset = editor->resetButton()->mapTo(editor, QPoint(0, 0));
            const QPoint fast = editor->tableField(TableNumber::fastMultiplier)->mapTo(editor, QPoint(0, 0));
            const QPoint search = editor->tableField(TableNumber::webSearch)->mapTo(editor, QPoint(0, 0));
            if (narrow) {
                // Narrow: reset sits at the left padding, and web search drops below the fast
                // multiplier.
                QCOMPARE(reset.x(), PriceEditor::kPadding);
                QVERIFY(search.y() > fast.y());
            } else {
                // Wide: reset ends at the right padding, and the two table fields share one row.
                QCOMPARE(reset.x() + editor->resetButton()->width(), width - PriceEditor::kPadding);
                QCOMPARE(search.y(), fast.y());
            }
        }
    }

private:
    // Rebuilt in init and reset in cleanup for every test.
    std::unique_ptr<ScreenModels> m_screen;
};

PLOVIK_APP_TEST(PriceEditorTest);

}  // namespace plovik

#include "PriceEditorTest.moc"
