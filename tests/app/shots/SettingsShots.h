#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The settings sheet over the fixture home's numbers.
namespace plovik::shots {

enum class SettingsShot {
    top,          // at its ideal size, at the top: the token summary and the reading card
    narrow,       // in the main window, dragged to 650 wide: compact rows, no index
    notSetUp,     // at the Claude Code card, with no .claude folder chosen
    claudeCode,   // at the Claude Code card, with the nudges installed: each feature's line of what it writes
    commentary,   // at the commentary card, with the nudges installed and the folder chosen
    money,        // at the money card: the plan row, what a month of the plan is worth, the checked price table
    moneyEdited,  // the same with two prices edited: the table's status amber and its reset on
    refused,      // the same with 1e308 typed into a price: the price kept, and the word that refuses it
    findings,     // at the findings card, one threshold changed so that its reset is on
};

std::unique_ptr<QWidget> settings(AppContext& context, SettingsShot shot);

}  // namespace plovik::shots
