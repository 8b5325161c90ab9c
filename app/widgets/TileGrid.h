#pragma once

#include <QWidget>

namespace plovik {

// The holder of a row or grid of metric tiles. A tile's least height is taken at its least width, far taller than at
// any width a page gives it, and a scroll area makes its content at least that tall: the grid's least height is its
// height at its width.
class TileGrid final : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace plovik
