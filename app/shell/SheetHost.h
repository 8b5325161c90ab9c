#pragma once

#include "app/models/Navigator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;

namespace plovik {

// Shows sheets inside a window: a black 40 % scrim over the whole window and, centred on it, the sheet at its ideal
// size, clamped to the window less 24 pixels on each side (its content scrolls when clamped), on `surfaceDeep` with
// rounded corners and a soft shadow. While a sheet is up the rest of the window takes neither clicks nor keyboard
// focus, and Escape runs the sheet's cancel action when it has one. One sheet at a time: a sheet asked for while
// another is up is refused.
class SheetHost : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMargin = 24;
    static constexpr qreal kRadius = 16;
    static constexpr qreal kScrimOpacity = 0.4;

    struct Sheet {
        std::unique_ptr<QWidget> content;
        std::function<void()> cancel;  // run by Escape; none: Escape does nothing
    };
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSheet();
    QRect frameOnScreen() const;
    bool isOutsideSheet(const QWidget* widget) const;
    void focusSheet();
    void runCancel();

    QScrollArea* m_scroll;
    std::function<void()> m_cancel;
    QPointer<QWidget> m_focusBefore;
};

}  // namespace plovik
