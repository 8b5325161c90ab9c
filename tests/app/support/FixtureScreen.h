#pragma once

#include "tests/app/shots/FixtureNumbers.h"
#include "tests/app/shots/ShotModels.h"
#include "tests/app/support/FixtureHome.h"

namespace plovik::test {

// The full fixture home and the main window's models over it, its numbers in as after the window's first rebuild:
// a screen as a user with a busy summer behind them sees it.
struct FixtureScreen {
    FixtureScreen() { shots::applyFixtureNumbers(home.context(), models.insights()); }

    FixtureHome home;
    shots::ShotModels models{home.context()};
};

}  // namespace plovik::test
