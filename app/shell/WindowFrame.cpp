#include "app/shell/WindowFrame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace plovik {

namespace {

bool near(int a, int b) {
    return std::abs(a - b) < WindowFrame::kFillTolerance;
}

Qt::CursorShape cursorFor(Qt::Edges edges) {
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

// Wayland gives a program no say over where its windows are.
bool placesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

bool WindowFrame::fills(const QRect& frame, const QRect& available) {
    return near(frame.left(), available.left()) && near(frame.top(), available.top()) &&
           near(frame.width(), available.width()) && near(frame.height(), available.height());
}

WindowFrame::FillStep WindowFrame::fillOrRestore(const QRect& frame, const QRect& available,
                                                 const std::optional<QRect>& saved) {
    if (fills(frame, available) && saved) return {*saved, std::nullopt};
    return {available, frame};
}

Qt::Edges WindowFrame::edgesAt(QPoint position, QSize size) {
    if (!QRect(QPoint(0, 0), size).contains(position)) return {};
    Qt::Edges edges;
    if (position.x() < kResizeBand) edges |= Qt::LeftEdge;
    if (position.x() >= size.width() - kResizeBand) edges |= Qt::RightEdge;
    if (position.y() < kResizeBand) edges |= Qt::TopEdge;
    if (position.y() >= size.height() - kResizeBand) edges |= Qt::BottomEdge;
    return edges;
}

WindowFrame::WindowFrame(QWidget* window) : QObject(window), m_window(window) {
    m_window->installEventFilter(this);
    watchWindowHandle();
}

WindowFrame* WindowFrame::of(const QWidget* widget) {
    if (!widget) return nullptr;
    return widget->window()->findChild<WindowFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

void WindowFrame::addTitleArea(QWidget* area) {
    area->installEventFilter(this);
}

void WindowFrame::fillOrRestore() {
    if (!placesWindows()) {
        if (m_window->isMaximized())
            m_window->showNormal();
        else
            m_window->showMaximized();
        return;
    }
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // A window that the window manager maximised is placed from its normal frame again.
    if (m_window->isMaximized() || m_window->isFullScreen()) m_window->showNormal();
    const FillStep step = fillOrRestore(m_window->geometry(), screen->availableGeometry(), m_saved);
    m_saved = step.saved;
    m_window->setGeometry(step.frame);
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) watchWindowHandle();
        return false;
    }
    if (watched == m_handle) return edgeEvent(event);
    if (auto* area = qobject_cast<QWidget*>(watched)) return titleAreaEvent(area, event);
    return false;
}

bool WindowFrame::resizesAllowed() const {
    return m_handle && !m_window->isMaximized() && !m_window->isFullScreen() &&
           m_window->minimumSize() != m_window->maximumSize();
}

void WindowFrame::watchWindowHandle() {
    QWindow* handle = m_window->windowHandle();
    if (handle == m_handle) return;
    if (m_handle) m_handle->removeEventFilter(this);
    m_handle = handle;
    m_edgeCursor = false;
    if (m_handle) m_handle->installEventFilter(this);
}

// The window's own events, before any widget sees them: the band along the edges belongs to the frame even where a
// widget lies under it.
bool WindowFrame::edgeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() != Qt::NoButton) return false;
            const QPoint position = mouse->position().toPoint();
            showEdgeCursor(resizesAllowed() ? edgesAt(position, m_window->size()) : Qt::Edges(), position);
            return false;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !resizesAllowed()) return false;
            const Qt::Edges edges = edgesAt(mouse->position().toPoint(), m_window->size());
            return edges && m_handle->startSystemResize(edges);
        }
        case QEvent::Leave:
            m_edgeCursor = false;
            return false;
        default:
            return false;
    }
}

void WindowFrame::showEdgeCursor(Qt::Edges edges, QPoint position) {
    if (edges) {
        m_handle->setCursor(cursorFor(edges));
        m_edgeCursor = true;
    } else if (m_edgeCursor) {
        // Back to the cursor of the widget under the pointer (a widget without one of its own shows its parent's).
        const QWidget* under = m_window->childAt(position);
        m_handle->setCursor((under ? under : m_window)->cursor());
        m_edgeCursor = false;
    }
}

bool WindowFrame::titleAreaEvent(QWidget* area, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) m_pressAt = mouse->globalPosition().toPoint();
            return false;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_pressAt || !mouse->buttons().testFlag(Qt::LeftButton)) return false;
            if ((mouse->globalPosition().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
                return false;
            m_pressAt.reset();
            QWindow* handle = area->window()->windowHandle();
            return handle && handle->startSystemMove();
        }
        case QEvent::MouseButtonRelease:
            m_pressAt.reset();
            return false;
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            m_pressAt.reset();
            fillOrRestore();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace plovik
