/*
 * Table-driven checks of how findings and advice are shown: tint, symbol and saving text per kind
 * and tone, inline Markdown to rich text, command figures, fix text, paging of evidence, the
 * advice money note and the advice grid's column count. Each table runs through a loop and names
 * the failing row in the message. LocaleScope swaps the default QLocale for one block and restores
 * it, so the German-locale check leaves the other tests unaffected.
 */
#include "app/look/Palette.h"
#include "app/screens/findings/AdvicePanel.h"
#include "app/screens/findings/FindingLook.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/widgets/InlineMarkdown.h"
#include "tests/app/support/AppTest.h"

#include <QLocale>
#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

using namespace Qt::StringLiterals;

namespace {

// Sets only the kind, tone and saving, since the look functions tested below read only those.
Finding finding(Finding::Kind kind, Finding::Tone tone, std::optional<double> saving) {
    Finding f;
    f.kind = kind;
    f.tone = tone;
    f.savingUSD = saving;
    return f;
}

// Puts a locale in place for one scope and restores the one before.
class LocaleScope {
public:
    // m_before is taken from the current default before setDefault replaces it, and the destructor
    // puts it back.
    explicit LocaleScope(const QLocale& locale) : m_before(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};

// The opening tag every code span renders to; rows append the code text and a closing tag.
const QString kMono = QStringLiteral("<code style=\"font-family:'JetBrains Mono'\">");

}  // namespace

class FindingLookTest : public QObject {
    Q_OBJECT

private slots:
    void eachKindAndToneHasItsColourSymbolAndSaving() {
        using K = Finding::Kind;
        using T = Finding::Tone;
        const Money api{Plan::api, {}};
        // A rate of 0.5 halves dollar amounts, so the heavyStart saving of 10.0 reads $5.00, and
        // an API money has no rate at all.
        const Money max5{Plan::max5, 0.5};
        struct Row {
            K kind;
            T tone;
            std::optional<double> saving;
            Money money;
            QColor tint;
            QString symbol;
            std::optional<QString> text;
            QColor textColour;
        };
        const Row rows[] = {
            {K::bigComeback, T::problem, 12.3, api, Palette::accentAmber, u"arrow.clockwise.circle.fill"_s,
             u"Save \u2248 $12.30"_s, Palette::accentGreen},
            {K::redLineOverrun, T::problem, std::nullopt, api, Palette::accentRed, u"flame.fill"_s, u"Saving UNKNOWN"_s,
             Palette::textTertiary},
            {K::runaway, T::problem, 0.0, api, Palette::accentRed, u"calendar.badge.exclamationmark"_s,
             u"Save \u2248 $0.00"_s, Palette::accentGreen},
            {K::heavyStart, T::problem, 10.0, max5, Palette::accentPurple, u"scalemass.fill"_s,
             u"Save \u2248 $5.00 (5.0%)"_s, Palette::accentGreen},
            // Without a rate a plan cannot show dollars: the dash, still as a saving.
            {K::noisyContext, T::problem, 10.0, Money{Plan::max5, {}}, Palette::accentTeal, u"speaker.wave.3.fill"_s,
             u"Save \u2248 \u2014"_s, Palette::accentGreen},
            {K::trend, T::problem, 3.0, api, Palette::accentBlue, u"chart.line.uptrend.xyaxis"_s, std::nullopt, {}},
            {K::trend, T::good, std::nullopt, api, Palette::accentGreen, u"checkmark.seal.fill"_s, std::nullopt, {}},
            {K::bigComeback, T::good, 4.0, api, Palette::accentGreen, u"checkmark.seal.fill"_s, std::nullopt, {}},
        };
        for (const Row& row : rows) {
            const Finding f = finding(row.kind, row.tone, row.saving);
            const QByteArray name = FindingLook::code(row.kind).toUtf8() + ' ' + toRaw(row.tone).data();
            QVERIFY2(FindingLook::tint(f) == row.tint, name);
            QVERIFY2(FindingLook::symbolName(f) == row.symbol, name);
            QVERIFY2(FindingLook::savingText(f, row.money) == row.text, name);
            // The colour is checked only where there is saving text to colour.
            if (row.text) QVERIFY2(FindingLook::savingColour(f) == row.textColour, name);
        }
        QCOMPARE(FindingLook::kindColour(K::redLineOverrun), Palette::accentRed);
        QCOMPARE(FindingLook::code(K::trend), QStringLiteral("F6"));
    }

    void inlineMarkdownRendersItsMarksAndEscapesTheRest() {
        struct Row {
            QString name;
            QString text;
            QString rich;
        };
        const Row rows[] = {
            {u"code span"_s, u"Pipe through `| head -50`"_s, u"Pipe through "_s + kMono + u"| head -50</code>"_s},
            {u"bold first"_s, u"**Quiet** the build"_s, u"<b>Quiet</b> the build"_s},
            {u"italic"_s, u"a *quiet* build"_s, u"a <i>quiet</i> build"_s},
            {u"bold holding italic and code"_s, u"**run *now* `x`**"_s,
             u"<b>run <i>now</i> "_s + kMono + u"x</code></b>"_s},
            {u"unmatched star"_s, u"2 * 3 and *open"_s, u"2 * 3 and *open"_s},
            {u"spaced stars"_s, u"2 * 3 * 4"_s, u"2 * 3 * 4"_s},
            {u"unmatched backtick"_s, u"a `b"_s, u"a `b"_s},
            {u"unmatched double"_s, u"**a"_s, u"**a"_s},
            {u"markup escaped"_s, u"<script>alert(1)</script> & \"x\""_s,
             u"&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;"_s},
            {u"escaped inside code"_s, u"`<b>&</b>`"_s, kMono + u"&lt;b&gt;&amp;&lt;/b&gt;</code>"_s},
            {u"star inside code"_s, u"`a*b` and *c*"_s, kMono + u"a*b</code> and <i>c</i>"_s},
            {u"star in code does not close italic"_s, u"*x `a*b` y*"_s, u"<i>x "_s + kMono + u"a*b</code> y</i>"_s},
            {u"no link"_s, u"see [docs](http://x) or http://y"_s, u"see [docs](http://x) or http://y"_s},
            {u"line break"_s, u"a\nb"_s, u"a<br>b"_s},
            {u"empty"_s, u""_s, u""_s},
        };
        for (const Row& row : rows) QVERIFY2(InlineMarkdown::toRichText(row.text) == row.rich, qPrintable(row.name));
    }

    void commandFiguresDropTheRemainderAndTrimmedOnlyFromOne() {
        struct Row {
            int64_t chars;
            int64_t trimmed;
            QString figures;
        };
        const Row rows[] = {
            {3, 0, u"\u2248 0 out \u00b7 31 runs"_s},
            {4000, 0, u"\u2248 1.0K out \u00b7 31 runs"_s},
            {48000, 4, u"\u2248 12K out \u00b7 31 runs \u00b7 4 already trimmed"_s},
            {48000, 0, u"\u2248 12K out \u00b7 31 runs"_s},
            {7, 1, u"\u2248 1 out \u00b7 31 runs \u00b7 1 already trimmed"_s},
        };
        for (const Row& row : rows)
            QCOMPARE(CommandList::figures(CommandUse{"npm test", row.chars, 31, row.trimmed, ""}), row.figures);

        const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
        // Under the German locale the decimal separator becomes a comma (1,0K), and the run count
        // 1234 is written with no group separator.
        QCOMPARE(CommandList::figures(CommandUse{"npm test", 4000, 1234, 0, ""}),
                 QStringLiteral("\u2248 1,0K out \u00b7 1234 runs"));
    }

    void aFixStartsWithACapitalAndRendersItsCode() {
        QCOMPARE(CommandList::fixText("pipe through `| head -50`"),
                 QStringLiteral("Pipe through ") + kMono + QStringLiteral("| head -50</code>"));
        // The first letter is capitalised even when it is not ASCII, and markup in the text is
        // escaped.
        QCOMPARE(CommandList::fixText("über <b>"), QStringLiteral("Über &lt;b&gt;"));
        // When the text starts with a code span, nothing is capitalised.
        QCOMPARE(CommandList::fixText("`quiet` flag"), kMono + QStringLiteral("quiet</code> flag"));
        QCOMPARE(CommandList::fixText(""), QString());
    }

    void evidenceIsPagedByFive() {
        struct Row {
            int count;
            bool showAll;
            int listed;
            std::optional<QString> title;
        };
        const Row rows[] = {
            {0, false, 0, std::nullopt},          {5, false, 5, std::nullopt},   {5, true, 5, std::nullopt},
            {6, false, 5, u"Show all 6"_s},       {6, true, 6, u"Show fewer"_s}, {8, false, 5, u"Show all 8"_s},
            {1234, false, 5, u"Show all 1234"_s},
        };
        for (const Row& row : rows) {
            QCOMPARE(FindingPanel::listed(row.count, row.showAll), row.listed);
            QCOMPARE(FindingPanel::showButtonTitle(row.count, row.showAll), row.title);
        }
    }

    // On a plan without a rate the advice says once, under its headline, why its savings read "—", and the
    // headline leaves out what the win is worth; with a rate, or with no saving to show, it says nothing of it.
    void theAdviceSaysOnceWhyItsSavingsCantBeShown() {
        Finding redLine = finding(Finding::Kind::redLineOverrun, Finding::Tone::problem, 12.0);
        redLine.action = "Hand off when the status line turns red";
        Finding unknown = finding(Finding::Kind::heavyStart, Finding::Tone::problem, std::nullopt);
        unknown.action = "Trim what new chats load";
        const Money noRate{Plan::pro, {}};
        // The note expected when the money has no rate.
        const QString why = *noRate.noRateText();
        struct Row {
            const char* name;
            Money money;
            std::vector<Finding> findings;
            QString headline;
            std::optional<QString> note;
        };
        const Row rows[] = {
            {"no rate", noRate, {redLine, unknown}, u"Biggest win: hand off when the status line turns red."_s, why},
            {"no rate, no saving known", noRate, {unknown}, u"Start with: trim what new chats load."_s, std::nullopt},
            {"no rate, nothing to fix", noRate, {}, u"Nothing to fix: no habit crossed a threshold in this period."_s,
             std::nullopt},
            {"rate", Money{Plan::max5, 0.5}, {redLine},
             u"Biggest win: hand off when the status line turns red, worth about $6.00 (6.0%) in this period."_s,
             std::nullopt},
            {"api", Money{}, {redLine},
             u"Biggest win: hand off when the status line turns red, worth about $12.00 in this period."_s,
             std::nullopt},
        };
        for (const Row& row : rows) {
            const Advice advice = buildAdvice(row.findings, 5, findingStyle(row.money));
            QVERIFY2(QString::fromStdString(advice.headline) == row.headline, row.name);
            QVERIFY2(AdvicePanel::moneyNoteText(advice, row.money) == row.note, row.name);
        }
    }

    void theAdviceGridHasItsColumns() {
        struct Row {
            int columns;
            int rowColumns;
            int items;
            int grid;
        };
        const Row rows[] = {
            {5, 1, 3, 3}, {5, 1, 5, 5}, {2, 1, 3, 2},   {2, 1, 5, 2}, {1, 2, 3, 2}, {1, 2, 5, 2},
            {1, 1, 5, 1}, {0, 0, 3, 1}, {-3, -1, 5, 1}, {1, 5, 3, 5}, {5, 1, 1, 1},
        };
        for (const Row& row : rows) {
            const QByteArray name = QByteArray::number(row.columns) + '/' + QByteArray::number(row.rowColumns) + '/' +
                                    QByteArray::number(row.items);
            QVERIFY2(AdvicePanel::gridColumns(row.columns, row.rowColumns, row.items) == row.grid, name);
        }
        // Cards are used from two columns up; one or fewer keeps the plain layout.
        QVERIFY(AdvicePanel::usesCards(2));
        QVERIFY(!AdvicePanel::usesCards(1));
        QVERIFY(!AdvicePanel::usesCards(-1));
    }
};

PLOVIK_APP_TEST(FindingLookTest);

}  // namespace plovik

#include "FindingLookTest.moc"
