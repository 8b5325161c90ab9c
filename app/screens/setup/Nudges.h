#pragma once

#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeInstaller.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// What the Nudges screen shows, worked out from the nudges model's state without widgets.
namespace plovik::Nudges {

// The amber threshold always stays below the red line. Given the configuration shown before and the one that
// replaced it (from a card, a switch, or a file read again), the one to keep: amber raised to a value a at or
// above red moves red to a + 10; otherwise red lowered to a value r at or below amber moves amber to r - 10. When
// both changed at once the amber value wins, so the result never depends on which was looked at first. A pair
// that was already out of order and did not change (a hand-edited file) is left as it is, and the comeback
// threshold is tied to neither.
NudgeConfig keepAmberBelowRed(const NudgeConfig& before, const NudgeConfig& after);

struct BadgeLook {
    QString text;
    QColor tint;
    bool operator==(const BadgeLook&) const = default;
};
// The state beside the screen's title: "Not set up" without a .claude folder, then "Active", "Update available" or
// "Not installed".
BadgeLook badge(bool hasClaudeFolder, const NudgeInstaller::Status& status);

struct Chip {
    QString text;
    bool on = false;
    bool operator==(const Chip&) const = default;
};
// The four chips of what is installed: status line, guard, the /plovik command and the chat-history period (on only
// when it keeps more than 364 days; 30 days, Claude Code's default, when not set).
std::vector<Chip> chips(const NudgeInstaller::Status& status);

// The amber note when another status line is set: install replaces it, uninstall gives it back.
std::optional<QString> otherStatusLineNote(const NudgeInstaller::Status& status);

// The action buttons: "Update…" and "Uninstall…" when installed (Update only when not up to date), else
// "Install…".
struct Actions {
    bool install = false;
    bool update = false;
    bool uninstall = false;
    bool operator==(const Actions&) const = default;
};
Actions actions(const NudgeInstaller::Status& status);

// The comeback guard's modes in their order, each with its segment label and the description beside it.
QString guardLabel(NudgeConfig::GuardMode mode);
QString guardDescription(NudgeConfig::GuardMode mode);

// Two columns from this width of the page on; one below it.
inline constexpr int kTwoColumnWidth = 1300;
inline bool twoColumns(int pageWidth) {
    return pageWidth >= kTwoColumnWidth;
}

}  // namespace plovik::Nudges
