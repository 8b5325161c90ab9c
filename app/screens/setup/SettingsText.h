#pragma once

#include "app/models/LibraryModel.h"
#include "app/models/Money.h"
#include "app/models/Period.h"
#include "core/analysis/PeriodSummary.h"
#include "core/common/Instant.h"
#include "core/logs/PlanLimits.h"
#include "core/nudges/NudgeFiles.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/store/ScanSchedule.h"

#include <QColor>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// What the settings sheet says, as plain functions of what it reads: the sections and their index, the token-cost
// classes of its rows, and every status a row shows.
namespace plovik {

enum class SettingsSection { reading, claudeCode, commentary, money, findings };
inline constexpr std::array kAllSettingsSections{SettingsSection::reading, SettingsSection::claudeCode,
                                                 SettingsSection::commentary, SettingsSection::money,
                                                 SettingsSection::findings};

struct SectionLook {
    QString title;
    QString symbol;
    QColor tint;  // the side index's only
    QString subtitle;
};
SectionLook sectionLook(SettingsSection section);

// What one feature costs in Claude tokens.
enum class TokenImpact { none, saves, onDemand, little, onPaste };

struct TokenImpactLook {
    QString label;
    QString symbol;
    QColor tint;
    QString help;
};
TokenImpactLook tokenImpactLook(TokenImpact impact);

// A row's short state and its colour.
struct RowStatus {
    QString text;
    QColor tint;
    bool operator==(const RowStatus&) const = default;
};

namespace SettingsText {

// Narrow rows below this width; the side index from kIndexWidth on.
inline constexpr int kCompactBelow = 700;
inline constexpr int kIndexFrom = 900;
// A card counts as in view from this visible share of its height.
inline constexpr double kVisibleShare = 0.15;

inline bool isCompact(int width) { return width < kCompactBelow; }
inline bool showsIndex(int width) { return width >= kIndexFrom; }

// The first section, in card order, of which at least 15 % is visible; `visible` holds each card's visible share in
// that order. None while none is.
std::optional<SettingsSection> currentSection(const std::array<double, kAllSettingsSections.size()>& visible);

// "Off", or "Next: <weekday, day, month, hour, minute>" and, after a scheduled scan, " · last <date and time>", in
// the local time zone and `locale`.
QString scheduleStatus(ScanSchedule schedule, Instant now, std::optional<Instant> lastScheduledScan,
                       const QLocale& locale);
// "None", or "<n> extra, <m> switched on" over every source but the main folder.
QString extraFoldersStatus(const std::vector<LibraryModel::SourceRow>& rows);

// The "Status line" row: its status and the label of its button.
struct StatusLineState {
    RowStatus status;
    QString button;
};
StatusLineState statusLineState(const NudgeInstaller::Status& status);
// The "Record plan-limit %" row.
RowStatus limitsStatus(const std::vector<LimitSample>& samples);
// The "/plovik command" row.
RowStatus commandStatus(bool hasClaudeFolder, const NudgeInstaller::Status& status);
// The "Summary file for Claude" row. A problem wins over an earlier write: it is why the file on disk is old.
RowStatus summaryStatus(bool switchedOn, std::optional<Date> written, const std::optional<QString>& problem,
                        const QLocale& locale);

// The line Claude Code lists for the /plovik command Plovik ships, read from <resources>/nudges/plovik.md; none
// without the folder, the file or a description line in its front matter.
std::optional<CommandFootprint> shippedCommandFootprint(const QString& resources);
// What the /plovik command's listed line adds to every chat: "Installed, it adds about N tokens … (the one line
// Claude Code lists for it)", then ": <money> over the last 7 days" when the week has replies that read the cache,
// then ".". Empty without a footprint (no command file, or one without a description line).
QString commandEstimate(const std::optional<CommandFootprint>& footprint, const std::optional<PeriodSummary>& week,
                        const Money& money);

}  // namespace SettingsText

}  // namespace plovik
