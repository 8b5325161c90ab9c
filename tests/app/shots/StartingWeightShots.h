#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The Starting-weight screen over the fixture home's numbers, as the main window would show it, on a backdrop.
namespace plovik::shots {

// `withStarts` off strips every chat's recorded start, for the "UNKNOWN" state of the what's-inside panel.
std::unique_ptr<QWidget> startingWeightView(AppContext& context, bool withStarts);

}  // namespace plovik::shots
