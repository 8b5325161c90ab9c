#include "app/widgets/TileGrid.h"

#include <QLayout>
#include <QResizeEvent>

namespace plovik {

QSize TileGrid::minimumSizeHint() const {
    QSize least = QWidget::minimumSizeHint();
    if (layout() && layout()->hasHeightForWidth()) least.setHeight(layout()->totalHeightForWidth(width()));
    return least;
}

void TileGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) updateGeometry();  // the least height moved
}

}  // namespace plovik
