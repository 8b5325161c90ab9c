#include "tests/app/shots/ChromeShots.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/AppMenu.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/TopBar.h"
#include "app/shell/TrafficLights.h"
#include "app/widgets/Backdrop.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>

#include <array>
#include <filesystem>
#include <fstream>

namespace plovik::shots {

namespace {

// Keeps the app menu drawn inside the window under the brand, as it opens there, so that the window's picture
// holds it (a popup is a window of its own, which a picture of the main window leaves out).
class MenuInWindow : public QObject {
public:
    explicit MenuInWindow(MainWindow& window) : QObject(&window), m_window(window) {
        QMenu* menu = window.menu().menu();
        menu->setWindowFlags(Qt::Widget);
        menu->setParent(&window);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the window has laid itself out at its new size.
        if (watched == &m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            QMetaObject::invokeMethod(this, &MenuInWindow::place, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        QMenu* menu = m_window.menu().menu();
        const QWidget* brand = m_window.root().topBar()->brand();
        menu->adjustSize();
        menu->move(brand->mapTo(&m_window, QPoint(0, brand->height() + 4)));
        menu->show();
        menu->raise();
    }

    MainWindow& m_window;
};

// Stands a file where the settings' folder is while the window lives, so that a change made then cannot be saved, and
// puts the folder back as it goes, saving the settings there, so that the later shots find the fixture's.
class SettingsFolderBlocked : public QObject {
public:
    SettingsFolderBlocked(QObject& window, Preferences& preferences)
        : QObject(&window), m_preferences(preferences), m_folder(preferences.file().parent_path()) {
        std::filesystem::rename(m_folder, aside());
        std::ofstream(m_folder) << "a file where the settings' folder should be";
        change();
    }
    ~SettingsFolderBlocked() override {
        std::filesystem::remove(m_folder);
        std::filesystem::rename(aside(), m_folder);
        change();
        m_preferences.flush();
    }

private:
    std::filesystem::path aside() const { return m_folder.string() + ".aside"; }
    // A change that the picture does not show: the export format switched, and back.
    void change() {
        const int64_t format = m_preferences.integer(PreferenceKeys::exportFormat);
        m_preferences.set(PreferenceKeys::exportFormat, PreferenceValue::integer(format == 1 ? 0 : 1));
        m_preferences.set(PreferenceKeys::exportFormat, PreferenceValue::integer(format));
    }

    Preferences& m_preferences;
    const std::filesystem::path m_folder;
};

class TrafficLightsSheet : public Backdrop {
protected:
    void paintEvent(QPaintEvent* event) override {
        Backdrop::paintEvent(event);
        QPainter painter(this);
        struct State {
            const char* name;
            bool active;
            bool hovered;
        };
        const std::array<State, 3> states{
            {{"normal", true, false}, {"hovered", true, true}, {"inactive", false, false}}};
        painter.setFont(Fonts::ui(13, Fonts::Weight::semibold));
        for (size_t i = 0; i < states.size(); ++i) {
            const qreal top = 30 + static_cast<qreal>(i) * 90;
            painter.setPen(Palette::textSecondary);
            painter.drawText(QRectF(24, top, 90, 16), Qt::AlignVCenter, QString::fromLatin1(states[i].name));
            TrafficLights::paint(painter, QPointF(120, top), states[i].active, states[i].hovered);
            painter.save();
            painter.translate(220, top - 24);
            painter.scale(4, 4);
            TrafficLights::paint(painter, QPointF(0, 0), states[i].active, states[i].hovered);
            painter.restore();
        }
    }
};

}  // namespace

std::unique_ptr<QWidget> mainWindowShot(AppContext& context) {
    return makeMainWindow(context);
}

std::unique_ptr<QWidget> settingsUnsavedShot(AppContext& context) {
    auto window = std::make_unique<MainWindow>(context);
    new SettingsFolderBlocked(*window, context.preferences());
    return window;
}

std::unique_ptr<QWidget> appMenuShot(AppContext& context) {
    auto window = std::make_unique<MainWindow>(context);
    new MenuInWindow(*window);
    return window;
}

std::unique_ptr<QWidget> sheetHostShot(AppContext& context) {
    auto window = std::make_unique<MainWindow>(context);
    window->navigator().setShowWelcome(true);
    return window;
}

std::unique_ptr<QWidget> trafficLightsShot() {
    return std::make_unique<TrafficLightsSheet>();
}

}  // namespace plovik::shots
