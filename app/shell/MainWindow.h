#pragma once

#include "app/screens/ScreenEnvironment.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

namespace plovik {

class AppContext;
class AppMenu;
class InsightsModel;
class LibraryModel;
class Navigator;
class RootView;
class WindowFrame;

// The main window: frameless and dark, at least 1000 × 680, holding the root view. It owns the window's navigator
// and both models, which outlive every screen and sheet it shows. Its frame is remembered in "mainWindowFrame"
// when it closes and taken again at the next start; with nothing remembered it fills the available area of the
// primary screen. Closing it ends the scheduled scans; the models' work in flight is dropped when it goes.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kMinimumSize{1000, 680};
    static constexpr QSize kDefaultSize{1180, 820};

    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where a window with nothing remembered opens: the available area of the screen, or the default size where
    // no screen is known.
    static QRect initialFrame(const std::optional<QRect>& available);

    Navigator& navigator() const { return *m_navigator; }
    LibraryModel& library() const { return *m_library; }
    InsightsModel& insights() const { return *m_insights; }
    RootView& root() const { return *m_root; }
    AppMenu& menu() const { return *m_menu; }
    WindowFrame& frame() const { return *m_frame; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void place();

    AppContext& m_context;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    ScreenEnvironment m_environment;
    WindowFrame* m_frame;
    AppMenu* m_menu;
    RootView* m_root;
};

// The main window as the program opens it; plovik-shots photographs the same one.
std::unique_ptr<QWidget> makeMainWindow(AppContext& context);

}  // namespace plovik
