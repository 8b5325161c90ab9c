#pragma once

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace plovik {
class AppContext;
}  // namespace plovik

namespace plovik::test {
class FixtureHome;
}

// What the shots over a home of their own share.
namespace plovik::shots {

// How far on from the fixture's clock a shot looks to find no use in the last 90 days: a subscription plan then has
// no rate to show its dollars by.
inline constexpr std::chrono::hours kNoRateLater{24 * 120};

// The shot `open` makes over a fixture home of its own, on the Pro plan, kNoRateLater on and without weekly-limit
// readings, so that the plan has no rate; the home the other shots share keeps its clock.
std::unique_ptr<QWidget> noRateShot(const std::function<std::unique_ptr<QWidget>(AppContext&)>& open);

// Runs the event loop until `ready` holds; a shot that cannot get there says so (naming `what`) rather than show
// something else.
void waitUntil(const std::function<bool()>& ready, const char* what);

// Stores `folder` (made when missing) as the home's main folder, with its bookmark, as a user who picked it has.
void keepMainFolder(const test::FixtureHome& home, const std::filesystem::path& folder);

}  // namespace plovik::shots
