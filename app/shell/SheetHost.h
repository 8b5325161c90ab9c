#pragma once

#include "app/models/Navigator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace plovik {

// Shows sheets inside a window: a black 40 % scrim over the whole window and, centred on it, the sheet at its ideal
// size, clamped to the window less 24 pixels on each side (its content scrolls when clamped), on `surfaceDeep` with
// rounded corners and a soft shadow. While a sheet is up the rest of the window takes neither clicks nor keyboard
// focus (Tab goes round the sheet's own controls), and Escape runs the sheet's cancel action when it has one. Taken
// down, it gives the keyboard back to the control that had it, with its focus ring if it showed one. One sheet at a
// time: a sheet asked for while another is up is refused.
//
// A sheet that carries a least size may be resized by dragging its edges or corners, between that size and the
// window less its margins; it stays centred, so an edge dragged by d pixels widens it by 2d. The size the user gave it
// holds until the sheet is taken down; a window that shrinks below it clamps it as it clamps the ideal size.
class SheetHost : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMargin = 24;
    static constexpr qreal kRadius = 16;
    static constexpr qreal kScrimOpacity = 0.4;

    struct Sheet {
        std::unique_ptr<QWidget> content;
        std::function<void()> cancel;       // run by Escape; none: Escape does nothing
        std::optional<QSize> minimum = {};  // set: the user may resize the sheet down to this size
    };
    // How far outside the sheet's edge a drag takes hold of it.
    static constexpr int kEdgeGrip = 6;
    using SheetFactory = std::function<Sheet()>;

    // Where a sheet of ideal size `ideal` sits in a window of size `window`.
    static QRect sheetFrame(QSize ideal, QSize window);

    // Covers `window` (usually the top-level widget) and follows its size; hidden until a sheet is shown.
    explicit SheetHost(QWidget* window);
    ~SheetHost() override;

    // Shows the sheet; false, and the sheet dropped, when another is up.
    bool present(Sheet sheet);
    // Takes the sheet down (it is deleted once control returns to the event loop, so a sheet may dismiss itself
    // from one of its own buttons). Nothing when none is up.
    void dismiss();
    QWidget* content() const;
    // The sheet's frame in the host's coordinates; empty when none is up.
    QRect sheetGeometry() const;
    // Gives a resizable sheet a size of the user's, held within its range; nothing for a fixed sheet.
    void resizeSheet(QSize size);
    bool isPresenting() const { return content() != nullptr; }

    // Ties one of the navigator's sheet flags to a sheet both ways: the flag turning true shows a sheet made by
    // `make`, turning false takes it down, and a sheet taken down any other way sets the flag back to false. A flag
    // raised while another sheet is up is lowered again at once, so that a flag never claims a sheet that is not
    // shown. A flag already up shows its sheet now.
    void bind(Navigator& navigator, Navigator::Sheet which, SheetFactory make);

signals:
    // After a sheet was taken down; `content` is the sheet's widget, already on its way to deletion.
    void dismissed(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeSheet();
    QRect frameOnScreen() const;
    bool isOutsideSheet(const QWidget* widget) const;
    void focusSheet();
    void runCancel();
    // The edges of the sheet a press at `point` takes hold of; none outside the grip.
    Qt::Edges edgesAt(QPoint point) const;

    struct Drag {
        Qt::Edges edges;
        QPoint start;
        QSize size;
    };

    QScrollArea* m_scroll;
    std::function<void()> m_cancel;
    QPointer<QWidget> m_focusBefore;
    bool m_focusBeforeRing = false;  // it showed the focus ring
    std::optional<QSize> m_minimum;
    std::optional<QSize> m_userSize;
    std::optional<Drag> m_drag;
};

}  // namespace plovik
