#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The compare-plans sheet over the fixture home's numbers, at its ideal size on the sheet's background.
namespace plovik::shots {

enum class ComparePlansShot {
    shown,    // the comparison for the stored plan, with a plan change recorded
    loading,  // a comparison that never arrives
    empty,    // a comparison that comes back with nothing
};

std::unique_ptr<QWidget> comparePlans(AppContext& context, ComparePlansShot shot);

}  // namespace plovik::shots
