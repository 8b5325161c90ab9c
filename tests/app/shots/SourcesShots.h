#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The Sources screen over the fixture home: an empty home's first run, the projects folder with two extra folders
// added by the shot (one switched off, one gone from the disk after it was read, with files that couldn't be read),
// a scan under way, a project folder the last scan could not read, the question before a folder is removed, and the
// warning about a chosen folder that holds no chat logs.
namespace plovik::shots {

enum class SourcesShot { notSetUp, folders, scanning, unreadableFolder };

std::unique_ptr<QWidget> sourcesView(AppContext& context, SourcesShot shot);
std::unique_ptr<QWidget> removeFolderDialog(AppContext& context);
std::unique_ptr<QWidget> chooseHomeFolder(AppContext& context);

}  // namespace plovik::shots
