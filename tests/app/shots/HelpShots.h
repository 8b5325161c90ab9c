#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

namespace plovik::shots {

// The help window's content on `page`, with `query` typed into its search ("help-dashboard", "help-welcome",
// "help-settings", "help-search", "help-no-topics"). Lists the help must still hold their texts have stand-in lines, so
// that the pages show their layout before the texts are written.
std::unique_ptr<QWidget> helpWindowShot(AppContext& context, const QString& page, const QString& query = {});
// The application's icon at 256, 48 and 16 pixels ("app-icon").
std::unique_ptr<QWidget> appIconShot();

}  // namespace plovik::shots
