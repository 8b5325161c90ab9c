#pragma once

#include <filesystem>
#include <functional>

namespace plovik::test {
class FixtureHome;
}

// What the shots over a home of their own share.
namespace plovik::shots {

// Runs the event loop until `ready` holds; a shot that cannot get there says so (naming `what`) rather than show
// something else.
void waitUntil(const std::function<bool()>& ready, const char* what);

// Stores `folder` (made when missing) as the home's main folder, with its bookmark, as a user who picked it has.
void keepMainFolder(const test::FixtureHome& home, const std::filesystem::path& folder);

}  // namespace plovik::shots
