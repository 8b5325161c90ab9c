#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The Sources screen over the fixture home: an empty home's first run, the projects folder with two extra folders
// added by the shot (one switched off, one gone from the disk after it was read, with files that couldn't be read),
// a scan under way, and the question before a folder is removed.
namespace plovik::shots {

enum class SourcesShot { notSetUp, folders, scanning };

std::unique_ptr<QWidget> sourcesView(AppContext& context, SourcesShot shot);
std::unique_ptr<QWidget> removeFolderDialog(AppContext& context);

}  // namespace plovik::shots
