/*
 * Checks the display formatters and the Money type under chosen locales and time zones. Covered
 * are token counts shortened with K and M, singular and plural nouns, dollars, percents,
 * durations, integers, days and date-times, one dash for absent values, and plan-dependent money
 * texts. LocaleScope and ZoneScope set Qt's default locale and ICU's default time zone and restore
 * the previous ones when they go out of scope, so scopes nest and later tests see the old
 * settings. The last test builds findings from analysis fixtures: their texts must hide dollars
 * when no rate is known and must not follow the C locale.
 */
#include "app/look/Formatters.h"
#include "app/models/Money.h"
#include "core/findings/FindingRules.h"
#include "tests/app/support/AppTest.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QLocale>
#include <QTest>

#include <unicode/timezone.h>

#include <clocale>
#include <memory>

namespace plovik {

namespace {

// The user's locale for one test, put back afterwards.
class LocaleScope {
public:
    // QLocale() with no arguments is the current default, so it is saved before the new one is
    // set.
    explicit LocaleScope(const char* name) : m_old(QLocale()) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
    // Runs even when a QTest macro returns early from the test, so a failing row does not leak its
    // locale.
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// ICU's default time zone for one test.
class ZoneScope {
public:
    // createDefault returns a clone that the caller owns, held here in a unique_ptr; adoptDefault
    // takes ownership of the newly created zone.
    explicit ZoneScope(const char* id) : m_old(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    }
    // release hands the saved zone back to ICU, which owns it from then on.
    ~ZoneScope() { icu::TimeZone::adoptDefault(m_old.release()); }

private:
    std::unique_ptr<icu::TimeZone> m_old;
};

// A single UTF-16 code unit, which absentValuesAreOneDash checks.
const QString kDash = QStringLiteral("\u2014");

}  // namespace

class FormatTest : public QObject {
    Q_OBJECT

private slots:
    // Below 10 of a unit one decimal is kept, so 9949 gives 9.9K while 9950 rounds up to 10K.
    // 999500 becomes 1.0M rather than 1000K, millions past 999 are grouped by the locale, and
    // negative counts are not shortened.
    void tokens_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        const struct {
            const char* locale;
            qint64 count;
            const char* expected;
        } rows[] = {
            {"en_US", 0, "0"},          {"en_US", 999, "999"},       {"en_US", -5, "-5"},
            {"en_US", -5000, "-5000"},  {"en_US", 1000, "1.0K"},     {"en_US", 1234, "1.2K"},
            {"en_US", 9949, "9.9K"},    {"en_US", 9950, "10K"},      {"en_US", 999499, "999K"},
            {"en_US", 999500, "1.0M"},  {"en_US", 9949999, "9.9M"},  {"en_US", 9950000, "10M"},
            {"en_US", 1234567890, "1,235M"},
            {"de_DE", 1234, "1,2K"},    {"de_DE", 1234567890, "1.235M"}, {"de_DE", 999, "999"},
        };
        // Row names read like "en_US 1234".
        for (const auto& r : rows)
            QTest::addRow("%s %lld", r.locale, static_cast<long long>(r.count))
                << QString::fromLatin1(r.locale) << r.count << QString::fromUtf8(r.expected);
    }
    void tokens() {
        QFETCH(QString, locale);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        // Scoped to the row, so the row's locale applies only to formatting this count.
        LocaleScope scope(locale.toLatin1().constData());
        QCOMPARE(formatTokens(count), expected);
    }

    // One word form rule for every count shown: the singular for exactly one, the plural for none and for many.
    void counts() {
        LocaleScope scope("en_US");
        struct Row {
            int64_t count;
            const char* noun;
            const char* text;
        };
        const std::vector<Row> rows = {
            {0, "files", "0 files"},
            {1, "file", "1 file"},
            {2, "files", "2 files"},
            {12345, "files", "12,345 files"},
            {-1, "files", "-1 files"},
        };
        for (const Row& row : rows) {
            // countNoun returns the noun alone, and formatCount adds the grouped number in front
            // of it.
            QCOMPARE(countNoun(row.count, u"file", u"files"), QString::fromUtf8(row.noun));
            QCOMPARE(formatCount(row.count, u"file", u"files"), QString::fromUtf8(row.text));
        }
        QCOMPARE(formatCount(1, u"reply", u"replies"), QStringLiteral("1 reply"));
    }

    // Thresholds shown by the rows: dollars show cents below 100 and whole dollars from 100 up.
    // Minutes stay minutes below 60, become hours with one decimal up to 2879, and become days
    // from 2880. Percents are whole numbers, so 0.256 shows as 26%.
    void numbers_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Each row formats under its own locale, so the texts are made in numbers() from a code.
        const struct {
            const char* locale;
            const char* what;
            double value;
            const char* expected;
        } rows[] = {
            {"en_US", "usd", 0, "$0.00"},          {"en_US", "usd", 99.99, "$99.99"},
            {"en_US", "usd", 100, "$100"},         {"en_US", "usd", 999.4, "$999"},
            {"en_US", "usd", 1234.4, "$1,234"},    {"en_US", "usd", -12.5, "$-12.50"},
            {"en_US", "usd", 3.456, "$3.46"},      {"de_DE", "usd", 3.456, "$3,46"},
            {"de_DE", "usd", 1234.4, "$1.234"},    {"en_US", "percent", 0, "0%"},
            {"en_US", "percent", 1, "100%"},       {"en_US", "percent", 0.256, "26%"},
            {"en_US", "percent", 1.5, "150%"},     {"en_US", "percent", 0.004, "0%"},
            {"en_US", "minutes", 0, "0 min"},      {"en_US", "minutes", 59.4, "59 min"},
            {"en_US", "minutes", 59.5, "60 min"},  {"en_US", "minutes", 60, "1.0 h"},
            {"en_US", "minutes", 2879, "48.0 h"},  {"en_US", "minutes", 2880, "2 days"},
            {"en_US", "minutes", 3600, "3 days"},  {"de_DE", "minutes", 90, "1,5 h"},
            {"en_US", "integer", 12345, "12,345"}, {"de_DE", "integer", 12345, "12.345"},
            {"C", "integer", 12345, "12,345"},     {"C", "usd", 1234.4, "$1,234"},
        };
        for (const auto& r : rows)
            QTest::addRow("%s %s %g", r.locale, r.what, r.value)
                << QString::fromLatin1(r.locale) << QString::fromLatin1(r.what) + u' ' + QString::number(r.value)
                << QString::fromUtf8(r.expected);
    }
    void numbers() {
        QFETCH(QString, locale);
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        LocaleScope scope(locale.toLatin1().constData());
        const QString what = actual.section(u' ', 0, 0);
        const double value = actual.section(u' ', 1, 1).toDouble();
        QString text;
        if (what == u"usd") text = formatUSD(value);
        if (what == u"percent") text = formatPercent(value);
        if (what == u"minutes") text = formatMinutes(value);
        // The cast truncates, which is exact for the integer rows.
        if (what == u"integer") text = formatInteger(static_cast<int64_t>(value));
        QCOMPARE(text, expected);
    }

    // Each formatter takes an optional, and an absent value gives the dash instead of a zero.
    void absentValuesAreOneDash() {
        QCOMPARE(formatTokens(std::nullopt), kDash);
        QCOMPARE(formatUSD(std::nullopt), kDash);
        QCOMPARE(formatPercent(std::nullopt), kDash);
        QCOMPARE(kDash.size(), 1);
    }

    void datesFollowTheLocaleAndTheZone() {
        // 2026-12-11 01:07:30 UTC: Dec 11 in Tokyo (10:07), Dec 10 in Los Angeles (17:07).
        const int64_t t = 1'796'951'250'000'000;
        LocaleScope english("en_US");
        {
            ZoneScope zone("America/Los_Angeles");
            QCOMPARE(formatDay(t), QStringLiteral("Dec 10"));
            // ICU 72 puts a narrow no-break space before the day period.
            QCOMPARE(formatDateTime(t), QStringLiteral("Dec 10, 5:07\u202FPM"));
            // German is nested inside the Los Angeles zone; both are restored when the block
            // closes, so Tokyo is checked in English.
            LocaleScope german("de_DE");
            QCOMPARE(formatDay(t), QStringLiteral("10. Dez."));
            QCOMPARE(formatDateTime(t), QStringLiteral("10. Dez., 17:07"));
        }
        ZoneScope zone("Asia/Tokyo");
        QCOMPARE(formatDay(t), QStringLiteral("Dec 11"));
        QCOMPARE(formatDateTime(t), QStringLiteral("Dec 11, 10:07\u202FAM"));
    }

    void money_data() {
        QTest::addColumn<QString>("plan");
        // A rate below 0 builds a Money without a rate; an empty monthShare stands for no month
        // share, matched through value_or in money().
        QTest::addColumn<double>("rate");  // below 0: none
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("planDollars");
        QTest::addColumn<QString>("monthShare");  // empty: nothing
        QTest::addColumn<QString>("caption");
        const QString pro = QStringLiteral("share of your Pro ($20) plan");
        const QString max20 = QStringLiteral("share of your Max 20\u00D7 ($200) plan");
        QTest::newRow("api") << "api" << -1.0 << 1234.5 << "$1,235" << "$1,235" << "" << "API-equivalent";
        QTest::newRow("api with a rate") << "api" << 2.0 << 10.0 << "$10.00" << "$10.00" << "" << "API-equivalent";
        QTest::newRow("pro without rate") << "pro" << -1.0 << 10.0 << kDash << kDash << "" << pro;
        // 10 × 0.5 = $5.00, and 5 of the $20 Pro month is 25%.
        QTest::newRow("pro rate 0.5") << "pro" << 0.5 << 10.0 << "$5.00 (25%)" << "$5.00"
                                      << "25% of your Pro month" << pro;
        // 0.04 of the $200 month is 0.02%, shown as <0.1%, and amounts under a dime keep three
        // decimals.
        QTest::newRow("max20 small") << "max20" << 1.0 << 0.04 << "$0.040 (<0.1%)" << "$0.040"
                                     << "<0.1% of your Max 20\u00D7 month" << max20;
        QTest::newRow("zero with a rate") << "pro" << 0.5 << 0.0 << "$0.00 (0%)" << "$0.00" << "0% of your Pro month"
                                          << pro;
        // 2.5 of the $100 month is 2.5%, which keeps one decimal because it is below 10%.
        QTest::newRow("max5 2.5") << "max5" << 1.0 << 2.5 << "$2.50 (2.5%)" << "$2.50" << "2.5% of your Max 5\u00D7 month"
                                  << QStringLiteral("share of your Max 5\u00D7 ($100) plan");
    }
    void money() {
        QFETCH(QString, plan);
        QFETCH(double, rate);
        QFETCH(double, amount);
        LocaleScope scope("en_US");
        // planFromRaw's result is dereferenced, so every plan in the rows must be a known one.
        const Money money{*planFromRaw(plan.toStdString()), rate < 0 ? std::nullopt : std::optional(rate)};
        // text and textOrDash must agree whenever an amount is present.
        QTEST(money.text(amount), "text");
        QTEST(money.textOrDash(amount), "text");
        QCOMPARE(money.textOrDash(std::nullopt), kDash);
        QTEST(money.planDollarText(amount), "planDollars");
        QCOMPARE(money.planDollarText(std::nullopt), kDash);
        QTEST(money.monthShareText(amount).value_or(QString()), "monthShare");
        QVERIFY(!money.monthShareText(std::nullopt));
        QTEST(money.caption(), "caption");
        // Whenever an amount reads "—" for want of a rate, the money says why; otherwise it has nothing to say.
        QCOMPARE(money.noRateText().has_value(), money.text(amount) == kDash);
        // The reason text points the user to the place in Settings where a rate can be entered.
        if (money.noRateText()) QVERIFY(money.noRateText()->contains(QStringLiteral("Settings \u203a Money")));
    }

    void percentText_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("expected");
        // Below 10% one decimal is kept, and from 10% up whole percents are shown. Magnitudes
        // under 0.1%, tiny negatives included, read <0.1%, and large shares are grouped, as in
        // 1,250%.
        QTest::newRow("0.099") << 0.099 << "9.9%";
        QTest::newRow("0.1") << 0.1 << "10%";
        QTest::newRow("0.000999") << 0.000999 << "<0.1%";
        QTest::newRow("0.001") << 0.001 << "0.1%";
        QTest::newRow("small negative") << -0.0005 << "<0.1%";
        QTest::newRow("negative") << -0.0523 << "-5.2%";
        QTest::newRow("zero") << 0.0 << "0%";
        QTest::newRow("12.5") << 12.5 << "1,250%";
    }
    void percentText() {
        QFETCH(double, fraction);
        LocaleScope scope("en_US");
        QTEST(Money::percentText(fraction), "expected");
    }

    void dollarText() {
        LocaleScope scope("en_US");
        // Amounts under a dime keep three decimals ($0.046), others two; a negative sign goes
        // after the dollar sign.
        QCOMPARE(Money::dollarText(0.046), QStringLiteral("$0.046"));
        QCOMPARE(Money::dollarText(-0.05), QStringLiteral("$-0.050"));
        QCOMPARE(Money::dollarText(0.1), QStringLiteral("$0.10"));
        QCOMPARE(Money::dollarText(0), QStringLiteral("$0.00"));
        LocaleScope german("de_DE");
        QCOMPARE(Money::dollarText(0.046), QStringLiteral("$0,046"));
    }

    void findingTextsWithoutARateShowADash() {
        LocaleScope scope("en_US");
        // Twelve Opus replies past the red line: a red-line finding with dollars in its texts.
        using namespace testing;
        std::vector<Reply> replies;
        // Twelve replies one minute apart, all inside the week checked below.
        for (int i = 0; i < 12; ++i) replies.push_back(R(plusMinutes(at("2026-03-12T08:00:00Z"), i), kOpus).read(160000));
        std::vector<ChatLog> chats;
        chats.push_back(chatAt("-home-ana-blog/over.jsonl", std::move(replies)));
        const Analysis analysis(std::move(chats), settingsWith(Analysis::Rules::accurate));
        const TimeWindow week{at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z")};
        // Joins the title, detail, action and evidence rows of every finding in the week into one
        // text to search.
        const auto textsOf = [&](const FindingStyle& style) {
            QStringList texts;
            for (const Finding& f : allFindings(analysis, week, std::nullopt, FindingSettings{}, style)) {
                texts << QString::fromStdString(f.title) << QString::fromStdString(f.detail)
                      << QString::fromStdString(f.action);
                for (const auto& row : f.evidence) texts << QString::fromStdString(row.detail);
            }
            return texts.join(u'\n');
        };
        // The API plan shows dollars even without a rate.
        const QString api = textsOf(findingStyle(Money{Plan::api, std::nullopt}));
        QVERIFY2(api.contains(u'$'), qPrintable(api));
        // Pro without a rate must show no dollar sign and at least one dash.
        const QString noRate = textsOf(findingStyle(Money{Plan::pro, std::nullopt}));
        QVERIFY2(!noRate.contains(u'$') && noRate.contains(kDash), qPrintable(noRate));
        // Token counts are still shortened when dollars are hidden.
        QCOMPARE(QString::fromStdString(findingStyle(Money{Plan::pro, std::nullopt}).tokens(1234)), QStringLiteral("1.2K"));

        // The core's own texts never follow the process's C locale, which Qt sets from the environment.
        const std::string plainBefore = textsOf(FindingStyle::plain()).toStdString();
        // setlocale's returned pointer may be overwritten by the next call, so the old name is
        // copied into a string first.
        const std::string old = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("the de_DE.UTF-8 locale is not installed");
        const std::string plainGerman = textsOf(FindingStyle::plain()).toStdString();
        // The old locale is restored before the comparison, so a failing QCOMPARE cannot leave the
        // process in German.
        std::setlocale(LC_ALL, old.c_str());
        QCOMPARE(plainGerman, plainBefore);
        // The texts must contain a dot, or the comparison would not show that decimals kept their
        // dot under de_DE, which writes a comma.
        QVERIFY(plainBefore.find('.') != std::string::npos);
    }
};

PLOVIK_APP_TEST(FormatTest);

}  // namespace plovik

#include "FormatTest.moc"
