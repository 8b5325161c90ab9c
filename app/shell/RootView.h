#pragma once

#include "app/models/Screen.h"
#include "app/widgets/Backdrop.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace plovik {

class ScheduledScans;
class SheetHost;
class TopBar;
class WindowNotices;
struct ScreenEnvironment;

// The content of the main window: the top bar and the window's notices over the current screen on the backdrop, with
// the three sheets bound to the navigator's flags. Each switch builds a fresh screen (Screens.h) and lets the old one
// go; a switch to the Dashboard or the Trend reloads the nudge state first.
//
// Two tasks run from the first show: the numbers are rebuilt whenever the library's data version or the insights
// model's prices version moves (all moves of one event-loop turn give one rebuild; a rebuild under way is left to
// finish), and the scheduled scans run (scan, rebuild, notify) until stop(), when the window closes.
class RootView : public Backdrop {
    Q_OBJECT

public:
    explicit RootView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~RootView() override;

    TopBar* topBar() const { return m_topBar; }
    SheetHost* sheets() const { return m_sheets; }
    // Under the top bar: what the window says beyond any one screen (WindowNotices.h).
    WindowNotices* notices() const { return m_notices; }
    // The widget of the screen shown now.
    QWidget* screen() const { return m_screen; }
    ScheduledScans& scheduledScans() const { return *m_scheduled; }

    // Ends the scheduled loop; a pass under way still finishes. The rebuilds keep following the data.
    void stop();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void showScreen(Screen screen);
    void requestRebuild();
    void rebuild();
    ScheduledScans* makeScheduledScans();

    ScreenEnvironment& m_environment;
    TopBar* m_topBar;
    WindowNotices* m_notices = nullptr;
    QWidget* m_screen = nullptr;
    SheetHost* m_sheets = nullptr;
    ScheduledScans* m_scheduled = nullptr;
    bool m_started = false;
    bool m_rebuildQueued = false;
    std::optional<std::pair<int64_t, int64_t>> m_rebuiltKey;  // data version, prices version
};

}  // namespace plovik
