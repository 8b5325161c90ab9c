#pragma once

#include "app/screens/trend/Trend.h"

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The Trend screen over the fixture home's numbers, its .claude folder kept so that "Nudges installed" shows, as
// the main window would show it, on a backdrop.
namespace plovik::shots {

enum class TrendShot { screen, addMarker, clustered, manyMarkers };

// The screen by `grouping` and `measure`; addMarker shows the add-marker sheet over it, a label typed; clustered
// shows, in place of the fixture's chats, a year whose use is bunched in a few weeks; manyMarkers gives the user
// thousands of markers over the weeks of the logs beside the fixture's own.
std::unique_ptr<QWidget> trendView(AppContext& context, Analysis::Grouping grouping, Trend::Measure measure,
                                   TrendShot shot = TrendShot::screen);

}  // namespace plovik::shots
