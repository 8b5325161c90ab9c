#pragma once

#include <QSize>
#include <QWidget>

#include <memory>

// A new user's tour, one shot per step: the real main window over a home of its own whose projects folder holds the
// real logs, a generated corpus and a chat titled with markup, walked from the first launch to the step with every
// dialog answered as the user would. Each shot walks the road again from the start, so no shot depends on another.
namespace plovik::shots {

enum class TourStep {
    welcome = 1,      // the first launch: the welcome sheet
    chooseProjects,   // the welcome closed: the Dashboard asks for the logs
    claudeRefused,    // .claude chosen in place of its projects folder: the Dashboard says what to pick
    firstScan,        // the projects folder chosen: its first scan held half way
    welcomeReading,   // the welcome opened from the menu during that scan
    numbers,          // the scan done: the Dashboard's numbers
    planChosen,       // the welcome again, Max 5x chosen on it
    findingsF2,       // the Findings at F2, as its advice item opens them
    trend,            // the Trend tab
    chats,            // the Chats tab
    chatFromMap,      // the chat the Dashboard's map opens (the period's costliest)
    start,            // the Start tab
    whatIf,           // the What-if tab
    sources,          // the Sources tab
    exportPdf,        // the report exported as PDF from the Dashboard: its first page
    nudgesPlan,       // Nudges: the .claude folder chosen, Install pressed: the plan sheet
    nudgesInstalled,  // the plan confirmed
    settings,         // the settings sheet from the gear
    helpF1,           // F1 on the Dashboard: the help window
    helpPanel,        // a panel's help button: the help window at the panel's page
    restarted,        // the window closed at its frame and started again: the frame kept, the welcome again
};

// The tour's window size; the help and PDF shots are pictures on the backdrop.
inline constexpr QSize kTourSize{1480, 1000};

std::unique_ptr<QWidget> tour(TourStep step);

}  // namespace plovik::shots
