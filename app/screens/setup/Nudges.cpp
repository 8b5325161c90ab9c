/*
 * Pure helpers for the nudges settings: keeping the amber level below the red one, the badge,
 * chips, note and actions shown for the installer's status, and the labels and descriptions of the
 * guard modes.
 */
#include "app/screens/setup/Nudges.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "core/common/Saturating.h"

namespace plovik::Nudges {

// When an edit leaves amber at or above red, the value the user changed wins and the other moves
// 10 past it: before amber 50 red 80, amber set to 85 gives red 95; red set to 40 gives amber 30.
// Saturating adds keep this from overflowing.
NudgeConfig keepAmberBelowRed(const NudgeConfig& before, const NudgeConfig& after) {
    NudgeConfig kept = after;
    if (kept.amberK < kept.redK) return kept;
    if (kept.amberK != before.amberK)
        kept.redK = satAdd(kept.amberK, 10);
    else if (kept.redK != before.redK)
        kept.amberK = satSub(kept.redK, 10);
    return kept;
}

BadgeLook badge(bool hasClaudeFolder, const NudgeInstaller::Status& status) {
    // Checked first, so without a Claude folder the status is not consulted.
    if (!hasClaudeFolder) return {QStringLiteral("Not set up"), Palette::textSecondary};
    if (status.installed() && !status.updateAvailable()) return {QStringLiteral("Active"), Palette::accentGreen};
    if (status.installed()) return {QStringLiteral("Update available"), Palette::accentAmber};
    return {QStringLiteral("Not installed"), Palette::textSecondary};
}

std::vector<Chip> chips(const NudgeInstaller::Status& status) {
    // 30 only fills the chip's text; the chip counts as on only with an explicit period.
    const int64_t days = status.cleanupPeriodDays.value_or(30);
    return {
        {QStringLiteral("Status line"), status.statusLineInstalled},
        {QStringLiteral("Comeback guard"), status.guardInstalled},
        {QStringLiteral("/plovik command"), status.commandIsOurs()},
        // Plain digits: a period of days, not an amount.
        {QStringLiteral("History ") + QString::number(days) + u' ' + countNoun(days, u"day", u"days"),
         status.cleanupPeriodDays && *status.cleanupPeriodDays > 364},
    };
}

std::optional<QString> otherStatusLineNote(const NudgeInstaller::Status& status) {
    if (!status.otherStatusLine) return std::nullopt;
    return QStringLiteral("Your current status line (") + QString::fromStdString(*status.otherStatusLine) +
           QStringLiteral(") is replaced on install and comes back if you uninstall.");
}

Actions actions(const NudgeInstaller::Status& status) {
    // Only install is offered before anything is installed.
    if (!status.installed()) return {.install = true};
    // Once installed, uninstall is always offered and update only when one is available.
    return {.update = status.updateAvailable(), .uninstall = true};
}

QString guardLabel(NudgeConfig::GuardMode mode) {
    switch (mode) {
        case NudgeConfig::GuardMode::blockOnce:
            return QStringLiteral("Stop once");
        case NudgeConfig::GuardMode::warn:
            return QStringLiteral("Warn only");
        case NudgeConfig::GuardMode::off:
            // Off leaves the switch and gets the text after it, as would any value outside the
            // enum.
            break;
    }
    return QStringLiteral("Off");
}

QString guardDescription(NudgeConfig::GuardMode mode) {
    switch (mode) {
        case NudgeConfig::GuardMode::blockOnce:
            return QStringLiteral("Stops the first message; send again to go ahead.");
        case NudgeConfig::GuardMode::warn:
            return QStringLiteral("Shows a warning; the re-save still happens.");
        case NudgeConfig::GuardMode::off:
            break;
    }
    return QStringLiteral("No guard.");
}

}  // namespace plovik::Nudges
