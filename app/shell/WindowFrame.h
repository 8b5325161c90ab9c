#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;
class QWindow;

namespace plovik {

// What a frameless main window needs from the window system that a title bar and borders would give it: a band
// along the edges that resizes it, an area (the top bar) that moves it when dragged and fills or restores it when
// double-clicked, and the fill-or-restore of the zoom button. Made once per window, as the window's child; the
// geometry rules are plain functions so that they can be checked without a window system.
class WindowFrame : public QObject {
    Q_OBJECT

public:
    // How far in from each edge a press resizes the window.
    static constexpr int kResizeBand = 6;
    // Frames closer than this on every measure count as the same.
    static constexpr int kFillTolerance = 4;

    // The outcome of one fill-or-restore: the frame to give the window and the frame to remember for the next one.
    struct FillStep {
        QRect frame;
        std::optional<QRect> saved;
        bool operator==(const FillStep&) const = default;
    };

    // The window fills `available` when its left and top edges, width and height are each within the tolerance.
    static bool fills(const QRect& frame, const QRect& available);
    // A filling window with a remembered frame goes back to it and forgets it; any other is remembered as it is and
    // fills the available area exactly.
    static FillStep fillOrRestore(const QRect& frame, const QRect& available, const std::optional<QRect>& saved);
    // The edges a press at `position` (window coordinates) would drag in a window of `size`: none in the middle.
    static Qt::Edges edgesAt(QPoint position, QSize size);

    explicit WindowFrame(QWidget* window);

    // The frame of the window that holds `widget`, if it has one.
    static WindowFrame* of(const QWidget* widget);

    // Dragging `area` (past the platform's drag distance) moves the window; a double click fills or restores it.
    // Only presses that reach the area itself count, so its buttons keep theirs.
    void addTitleArea(QWidget* area);

    // The zoom: on the window's screen (else the primary one) fill its available area, or go back to the frame it
    // had before. Where the window system does not let a program place its windows (Wayland), maximise or
    // restore instead.
    void fillOrRestore();
    const std::optional<QRect>& savedFrame() const { return m_saved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool resizesAllowed() const;
    void watchWindowHandle();
    bool edgeEvent(QEvent* event);
    bool titleAreaEvent(QWidget* area, QEvent* event);
    void showEdgeCursor(Qt::Edges edges, QPoint position);

    QWidget* m_window;
    QPointer<QWindow> m_handle;
    std::optional<QRect> m_saved;
    bool m_edgeCursor = false;
    std::optional<QPoint> m_pressAt;  // a left press in a title area, in global coordinates
};

}  // namespace plovik
