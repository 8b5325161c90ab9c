#pragma once

#include <QWidget>

#include <memory>

// The welcome sheet at its own size, each over a home of its own, so that no shot depends on another's settings,
// scrolled to the part each is about.
namespace plovik::shots {

enum class WelcomeShot {
    firstLaunch,  // an empty home: nothing set; the first look's placeholder
    reading,      // the projects folder chosen and its first scan half way; the progress panel
    ready,        // the fixture home: folder and plan, the numbers of the last 30 days
    allDone,      // the same with the advice seen and the nudges installed (its .claude folder kept); step 4
    afterUninstall,  // the same once the nudges were uninstalled again (their thresholds file stays); step 4
};

std::unique_ptr<QWidget> welcome(WelcomeShot shot);

}  // namespace plovik::shots
