/*
 * Builds the looks and status texts for the settings sheet's sections and rows. Most functions map
 * an enum or a state to a title, symbol, tint and detail. The status functions turn the schedule,
 * the source rows, the installer status, the limit samples and the summary state into a short text
 * with a colour. Schedule dates and times are formatted through ICU in the machine's default time
 * zone; an ICU failure gives an empty text or "Off" rather than an error. The command helpers read
 * the shipped command file and price its per-chat tokens against a week's summary.
 */
#include "app/screens/setup/SettingsText.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <memory>

namespace plovik {

namespace {

QString fromUnicode(const icu::UnicodeString& text) {
    // QChar and ICU's UChar are both UTF-16 units, so the buffer is copied into the QString as it
    // is.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale) {
    // Qt's locale name, such as "en_US", is used as the ICU locale id.
    return icu::Locale(locale.name().toStdString().c_str());
}

// The instant in the local time zone, with `format`; empty when ICU fails.
QString formatLocal(icu::DateFormat* format, Instant instant) {
    if (format == nullptr) return {};
    // The zone is fetched on each call, so a change to the machine's time zone shows in the next
    // text.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    format->setTimeZone(*zone);
    icu::UnicodeString text;
    // ICU dates are milliseconds since the epoch, so 1,500 microseconds become 1.5.
    format->format(static_cast<UDate>(instant.micros) / 1000.0, text);
    return fromUnicode(text);
}

// The weekday, day, month, hour and minute, each as short as the locale writes them.
QString nextRunText(Instant instant, const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    // Any ICU failure along the way gives an empty text.
    if (U_FAILURE(status)) return {};
    // A skeleton of abbreviated weekday, day, abbreviated month, the locale's preferred hour and
    // minutes; the generator returns the order and separators the locale uses for them.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"EEEdMMMjmm"), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return {};
    return formatLocal(&format, instant);
}

// The abbreviated date and the short time.
QString lastScanText(Instant instant, const QLocale& locale) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    return formatLocal(format.get(), instant);
}

}  // namespace

SectionLook sectionLook(SettingsSection section) {
    switch (section) {
        case SettingsSection::reading:
            return {QStringLiteral("Reading your logs"), QStringLiteral("macwindow"), Palette::accentBlue,
                    QStringLiteral("On this computer only. Plovik only reads your logs; it never changes them.")};
        case SettingsSection::claudeCode:
            return {QStringLiteral("In Claude Code"), QStringLiteral("terminal.fill"), Palette::accentGreen,
                    QStringLiteral("Plovik's nudges. They run on this computer while you use Claude Code, in every "
                                   "project.")};
        case SettingsSection::commentary:
            return {QStringLiteral("Claude commentary"), QStringLiteral("sparkles"), Palette::accentPurple,
                    QStringLiteral("Claude explains your numbers inside Claude Code, on your own plan. Plovik itself "
                                   "never goes online.")};
        case SettingsSection::money:
            return {QStringLiteral("Money and prices"), QStringLiteral("dollarsign.circle.fill"), Palette::accentMint,
                    QStringLiteral("How $ are shown, and the API prices every $ is worked out from. No tokens, writes "
                                   "nothing outside Plovik.")};
        case SettingsSection::findings:
            break;
    }
    // findings breaks out of the switch to this return, as would any value not listed.
    return {QStringLiteral("Findings"), QStringLiteral("lightbulb.fill"), Palette::accentAmber,
            QStringLiteral("When each finding counts. Changes show on Findings and the Dashboard straight away; no "
                           "tokens, writes nothing.")};
}

TokenImpactLook tokenImpactLook(TokenImpact impact) {
    switch (impact) {
        case TokenImpact::none:
            return {QStringLiteral("No tokens"), QStringLiteral("leaf.fill"), Palette::accentGreen,
                    QStringLiteral("Runs on this computer. Nothing is added to your chats.")};
        case TokenImpact::saves:
            return {QStringLiteral("Saves tokens"), QStringLiteral("leaf.fill"), Palette::accentGreen,
                    QStringLiteral("Nothing is added to your chats; a stopped message isn't sent, so nothing is "
                                   "spent.")};
        case TokenImpact::onDemand:
            return {QStringLiteral("Tokens only when you run it"), QStringLiteral("bolt.fill"), Palette::accentAmber,
                    QStringLiteral("Running /plovik reads the summary (about 4\u20135K tokens) and writes a short "
                                   "answer. Installed, Claude Code also lists the command's one-line description at "
                                   "the start of each chat (about 15 tokens); the row shows what that came to.")};
        case TokenImpact::little:
            return {QStringLiteral("A few more tokens per /plovik"), QStringLiteral("bolt.fill"), Palette::accentAmber,
                    QStringLiteral("Chat titles make the summary Claude reads a little longer.")};
        case TokenImpact::onPaste:
            break;
    }
    return {QStringLiteral("Tokens only when you paste it"), QStringLiteral("bolt.fill"), Palette::accentAmber,
            QStringLiteral("Copying costs nothing; the summary is read as part of the chat you paste it into (about "
                           "4\u20135K tokens).")};
}

namespace SettingsText {

std::optional<SettingsSection> currentSection(const std::array<double, kAllSettingsSections.size()>& visible) {
    // The first section in index order that reaches kVisibleShare wins, even when a later section
    // shows more of itself; the result is none when no section reaches it.
    for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i] >= kVisibleShare) return kAllSettingsSections[i];
    return std::nullopt;
}

QString scheduleStatus(ScanSchedule schedule, Instant now, std::optional<Instant> lastScheduledScan,
                       const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    // nextRun is given a calendar in the machine's default time zone.
    const icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    // If the calendar fails to build, there is no next run, and the status reads "Off", the same
    // text as whenever nextRun gives none.
    const std::optional<Instant> next = U_FAILURE(status) ? std::nullopt : nextRun(schedule, now, calendar);
    if (!next) return QStringLiteral("Off");
    QString text = QStringLiteral("Next: ") + nextRunText(*next, locale);
    // A last scan later than now was stamped by a wrong clock; the schedule counts it as none, and so does this.
    if (lastScheduledScan && *lastScheduledScan <= now)
        text += QStringLiteral(" \u00b7 last ") + lastScanText(*lastScheduledScan, locale);
    return text;
}

QString extraFoldersStatus(const std::vector<LibraryModel::SourceRow>& rows) {
    // The main source is skipped; each other source counts as extra, and the enabled ones also
    // count as switched on: three extra with one enabled give "3 extra, 1 switched on".
    int extra = 0;
    int on = 0;
    for (const LibraryModel::SourceRow& row : rows) {
        if (row.source.main) continue;
        ++extra;
        if (row.source.enabled) ++on;
    }
    if (extra == 0) return QStringLiteral("None");
    return QStringLiteral("%1 extra, %2 switched on").arg(extra).arg(on);
}

StatusLineState statusLineState(const NudgeInstaller::Status& status) {
    // An available update is checked before installed, so it wins when both hold.
    if (status.updateAvailable()) return {{QStringLiteral("Update available"), Palette::accentAmber}, QStringLiteral("Update\u2026")};
    if (status.installed()) return {{QStringLiteral("Installed"), Palette::accentGreen}, QStringLiteral("Uninstall\u2026")};
    return {{QStringLiteral("Not installed"), Palette::textTertiary}, QStringLiteral("Install\u2026")};
}

RowStatus limitsStatus(const std::vector<LimitSample>& samples) {
    if (samples.empty())
        return {QStringLiteral("None received yet: Claude Code hasn't passed limit figures"), Palette::textTertiary};
    // The last sample is shown as the latest reading, and the count covers all samples.
    return {QStringLiteral("Last reading ") + formatDateTime(samples.back().t.micros) + QStringLiteral(" \u00b7 ") +
                formatInteger(static_cast<int64_t>(samples.size())) + QStringLiteral(" in all"),
            Palette::accentGreen};
}

RowStatus commandStatus(bool hasClaudeFolder, const NudgeInstaller::Status& status) {
    using State = NudgeInstaller::CommandState;
    // A missing folder or uninstalled nudges take precedence over the command's own state.
    if (!hasClaudeFolder || !status.installed())
        return {QStringLiteral("Not installed: install the nudges"), Palette::textTertiary};
    switch (status.command) {
        // absent and ours get the same prompt to update.
        case State::absent:
        case State::ours:
            return {QStringLiteral("Press Update on Nudges to add it"), Palette::accentAmber};
        case State::current:
            return {QStringLiteral("Installed"), Palette::accentGreen};
        case State::foreign:
            break;
    }
    // foreign, or any value outside the listed ones, means a file of the user's own is left in
    // place.
    return {QStringLiteral("Your own plovik.md is there, so Plovik leaves it"), Palette::accentAmber};
}

RowStatus summaryStatus(bool switchedOn, std::optional<Date> written, const std::optional<QString>& problem,
                        const QLocale& locale) {
    if (!switchedOn) return {QStringLiteral("Off"), Palette::textTertiary};
    // An empty problem text counts as no problem and falls through to the written state.
    if (problem && !problem->isEmpty()) return {*problem, Palette::accentAmber};
    if (!written) return {QStringLiteral("Written after the next scan"), Palette::textTertiary};
    // The written date's instant, converted from microseconds to milliseconds, is shown as a local
    // short time, without the date.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instantOf(*written).micros / 1000, QTimeZone::systemTimeZone());
    return {QStringLiteral("Written ") + locale.toString(local.time(), QLocale::ShortFormat), Palette::accentGreen};
}

std::optional<CommandFootprint> shippedCommandFootprint(const QString& resources) {
    // With no resources folder, or a file that can't be opened, there is no footprint, and
    // commandEstimate then returns an empty text.
    if (resources.isEmpty()) return std::nullopt;
    QFile file(QDir(resources).filePath(QStringLiteral("nudges/") + QString::fromUtf8(NudgeFiles::commandFileName)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    return CommandFootprint::fromCommandFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                             "plovik");
}

QString commandEstimate(const std::optional<CommandFootprint>& footprint, const std::optional<PeriodSummary>& week,
                        const Money& money) {
    if (!footprint) return {};
    QString text = QStringLiteral("Installed, it adds about ") + QString::number(footprint->tokens()) +
                   QStringLiteral(" tokens to the start of every chat (the one line Claude Code lists for it)");
    // The cost part is added only when a week summary is given and the footprint can price against
    // it; otherwise the sentence ends after the token count.
    if (week)
        if (const std::optional<double> cost = footprint->cost(*week))
            text += QStringLiteral(": ") + money.textOrDash(*cost) + QStringLiteral(" over the last 7 days");
    return text + QLatin1Char('.');
}

}  // namespace SettingsText

}  // namespace plovik
