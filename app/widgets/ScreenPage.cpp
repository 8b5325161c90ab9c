#include "app/widgets/ScreenPage.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace plovik {

ScreenPage::ScreenPage(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // Not a stop of Tab, where no ring would show: Tab goes from control to control, each scrolled into sight, and the
    // keys that scroll reach the page from any control on it that leaves them, or after a click on the page.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kBottomMargin);
    m_column->setSpacing(kSpacing);
    m_column->addStretch(1);  // the views stay at the top of a page taller than they are
    setWidget(content);
    // After setWidget, which turns the widget's background filling on.
    content->setAutoFillBackground(false);
}

void ScreenPage::addWidget(QWidget* widget, Qt::Alignment alignment) {
    m_column->insertWidget(m_column->count() - 1, widget, 0, alignment);
}

QSize ScreenPage::sizeHint() const {
    // QScrollArea's bound on its hint.
    const int line = fontMetrics().height();
    return {36 * line, 24 * line};
}

void ScreenPage::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The scroll area passes its viewport's resizes here too; the page is its whole width, a scroll bar included,
    // so that a bar coming and going never flips a screen's layout.
    if (width() == m_width) return;
    m_width = width();
    emit widthChanged(m_width);
}

}  // namespace plovik
