#include "app/shell/SheetHost.h"

#include "app/look/Palette.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/SoftShadow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <utility>

namespace plovik {

namespace {

constexpr qreal kShadowBlur = 18;
constexpr QPointF kShadowOffset{0, 8};
constexpr QColor kShadow{0, 0, 0, 150};
// A bound on the walk round the window's focus chain for the sheet's next control.
constexpr int kMostFocusSteps = 100000;

}  // namespace

QRect SheetHost::sheetFrame(QSize ideal, QSize window) {
    const int width = std::max(0, std::min(ideal.width(), window.width() - 2 * kMargin));
    const int height = std::max(0, std::min(ideal.height(), window.height() - 2 * kMargin));
    return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

SheetHost::SheetHost(QWidget* window) : QWidget(window), m_scroll(new QScrollArea(this)) {
    // Neither the host nor the sheet's scroll area is a stop of Tab, which would find no ring there: the host takes
    // focus from a click on the scrim or when the sheet has no control, so that Escape reaches it.
    setFocusPolicy(Qt::ClickFocus);
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    setGeometry(window->rect());
    window->installEventFilter(this);
    hide();
}

SheetHost::~SheetHost() {
    qApp->removeEventFilter(this);
}

QWidget* SheetHost::content() const {
    return m_scroll->widget();
}

bool SheetHost::present(Sheet sheet) {
    if (isPresenting() || !sheet.content) return false;
    m_cancel = std::move(sheet.cancel);
    m_minimum = sheet.minimum;
    m_userSize.reset();
    m_drag.reset();
    QWidget* content = sheet.content.release();
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);  // set by the scroll area; the sheet's rounded card shows through
    content->installEventFilter(this);
    QWidget* focused = QApplication::focusWidget();
    m_focusBefore = focused && focused->window() == window() ? focused : nullptr;
    m_focusBeforeRing = focused && FocusRing::shown(*focused);
    setGeometry(parentWidget()->rect());
    raise();
    show();
    placeSheet();
    focusSheet();
    qApp->installEventFilter(this);
    return true;
}

void SheetHost::dismiss() {
    if (!m_scroll->widget()) return;
    // The keyboard goes back where it was before the sheet, with its ring if it showed one there; else to the window,
    // from which Tab starts over. Given before the sheet is taken out and hidden, so that Qt does not pass it on to
    // the window's next control as if by Tab.
    QWidget* back = m_focusBefore && m_focusBefore->isVisible() ? m_focusBefore.data() : parentWidget();
    FocusRing::handOver(*this, *back,
                        m_focusBefore && m_focusBeforeRing ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
    QWidget* content = m_scroll->takeWidget();
    content->removeEventFilter(this);
    content->hide();
    content->deleteLater();
    m_cancel = nullptr;
    m_minimum.reset();
    m_userSize.reset();
    m_drag.reset();
    unsetCursor();
    qApp->removeEventFilter(this);
    hide();
    m_focusBefore = nullptr;
    emit dismissed(content);
}

void SheetHost::bind(Navigator& navigator, Navigator::Sheet which, SheetFactory make) {
    // The sheet this flag put up, while it is up.
    auto shown = std::make_shared<QPointer<QWidget>>();
    const auto follow = [this, &navigator, which, make = std::move(make), shown](bool show) {
        if (!show) {
            if (*shown && content() == *shown) dismiss();
            return;
        }
        if (*shown) return;
        Sheet sheet = isPresenting() ? Sheet{} : make();
        QWidget* made = sheet.content.get();
        if (made && present(std::move(sheet))) {
            *shown = made;
            return;
        }
        // Lowered after this change has reached every receiver, so that none sees the two in the wrong order.
        QMetaObject::invokeMethod(
            &navigator,
            [&navigator, which, shown] {
                if (!*shown) navigator.setShows(which, false);
            },
            Qt::QueuedConnection);
    };
    switch (which) {
        case Navigator::Sheet::settings:
            connect(&navigator, &Navigator::showSettingsChanged, this, follow);
            break;
        case Navigator::Sheet::plans:
            connect(&navigator, &Navigator::showPlansChanged, this, follow);
            break;
        case Navigator::Sheet::welcome:
            connect(&navigator, &Navigator::showWelcomeChanged, this, follow);
            break;
    }
    connect(this, &SheetHost::dismissed, &navigator, [&navigator, which, shown](QWidget* content) {
        if (content != *shown) return;
        *shown = nullptr;
        navigator.setShows(which, false);
    });
    if (navigator.shows(which)) follow(true);
}

void SheetHost::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * kScrimOpacity)));
    if (!isPresenting()) return;
    const QRectF frame = m_scroll->geometry();
    SoftShadow::draw(painter, frame, kRadius, kShadowBlur, kShadow, kShadowOffset);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::white(0.08), 1));
    painter.setBrush(Palette::surfaceDeep);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void SheetHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isPresenting()) {
        runCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetHost::runCancel() {
    if (!m_cancel) return;
    const std::function<void()> cancel = m_cancel;  // the action may take the sheet, and m_cancel, down
    cancel();
}

QRect SheetHost::sheetGeometry() const {
    return isPresenting() ? m_scroll->geometry() : QRect();
}

void SheetHost::resizeSheet(QSize size) {
    if (!isPresenting() || !m_minimum) return;
    const QSize most = this->size() - QSize(2 * kMargin, 2 * kMargin);
    // Within what the sheet allows itself (its maximum size), the window less its margins, and its least size.
    m_userSize = size.boundedTo(content()->maximumSize()).boundedTo(most).expandedTo(*m_minimum);
    placeSheet();
}

Qt::Edges SheetHost::edgesAt(QPoint point) const {
    if (!m_minimum || !isPresenting()) return {};
    const QRect frame = m_scroll->geometry();
    if (!frame.adjusted(-kEdgeGrip, -kEdgeGrip, kEdgeGrip, kEdgeGrip).contains(point) || frame.contains(point))
        return {};
    Qt::Edges edges;
    if (point.x() < frame.left()) edges |= Qt::LeftEdge;
    if (point.x() > frame.right()) edges |= Qt::RightEdge;
    if (point.y() < frame.top()) edges |= Qt::TopEdge;
    if (point.y() > frame.bottom()) edges |= Qt::BottomEdge;
    return edges;
}

// The scrim takes every click that misses the sheet, so nothing behind it reacts; one on a resizable sheet's edge
// starts a resize.
void SheetHost::mousePressEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = event->position().toPoint();
    const Qt::Edges edges = edgesAt(point);
    if (event->button() == Qt::LeftButton && edges) m_drag = Drag{edges, point, m_scroll->size()};
}

void SheetHost::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = event->position().toPoint();
    if (!m_drag) {
        const Qt::Edges edges = edgesAt(point);
        const bool across = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool down = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (across && down) {
            const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else if (across) {
            setCursor(Qt::SizeHorCursor);
        } else if (down) {
            setCursor(Qt::SizeVerCursor);
        } else {
            unsetCursor();
        }
        return;
    }
    // The sheet stays centred: each edge moves by the drag, the opposite one by as much the other way.
    const QPoint moved = point - m_drag->start;
    QSize size = m_drag->size;
    if (m_drag->edges & Qt::RightEdge) size.rwidth() += 2 * moved.x();
    if (m_drag->edges & Qt::LeftEdge) size.rwidth() -= 2 * moved.x();
    if (m_drag->edges & Qt::BottomEdge) size.rheight() += 2 * moved.y();
    if (m_drag->edges & Qt::TopEdge) size.rheight() -= 2 * moved.y();
    resizeSheet(size);
}

void SheetHost::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    m_drag.reset();
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            placeSheet();
        } else if (event->type() == QEvent::ChildAdded && isPresenting()) {
            // A widget added to the window later would lie above the scrim.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (isPresenting()) raise();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    if (watched == content()) {
        if (event->type() == QEvent::LayoutRequest) placeSheet();
        return false;
    }
    // While a sheet is up, focus that wanders to the window behind it (Tab, a click before the scrim showed) is
    // brought back into the sheet.
    if (event->type() == QEvent::FocusIn && isPresenting()) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window() && isOutsideSheet(widget))
            QMetaObject::invokeMethod(this, &SheetHost::focusSheet, Qt::QueuedConnection);
    }
    return false;
}

void SheetHost::placeSheet() {
    QWidget* sheet = content();
    if (!sheet) return;
    const QSize hint = sheet->sizeHint();
    const QSize ideal =
        (hint.isValid() ? hint : sheet->size()).expandedTo(sheet->minimumSizeHint()).expandedTo(sheet->minimumSize());
    const QRect frame = sheetFrame(m_userSize.value_or(ideal), size());
    m_scroll->setGeometry(frame);
    int width = frame.width();
    const auto heightAt = [&](int w) { return sheet->hasHeightForWidth() ? sheet->heightForWidth(w) : ideal.height(); };
    int height = heightAt(width);
    if (height > frame.height()) {
        width -= m_scroll->verticalScrollBar()->sizeHint().width();
        height = heightAt(width);
    }
    sheet->resize(std::max(width, 0), std::max(height, frame.height()));
    update();
}

bool SheetHost::focusNextPrevChild(bool next) {
    QWidget* sheet = content();
    if (!sheet) return QWidget::focusNextPrevChild(next);
    // Tab and Backtab go round the sheet's controls only: past its last one Qt would go on to the window behind, whose
    // control would show the ring until the focus was brought back.
    QWidget* from = QApplication::focusWidget();
    if (!from || from->window() != window()) from = this;
    QWidget* to = from;
    for (int steps = 0; steps < kMostFocusSteps; ++steps) {
        to = next ? to->nextInFocusChain() : to->previousInFocusChain();
        if (to == from) break;
        if (sheet->isAncestorOf(to) && to->isVisible() && to->isEnabled() && !to->focusProxy() &&
            (to->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool SheetHost::isOutsideSheet(const QWidget* widget) const {
    return widget != this && !isAncestorOf(widget);
}

void SheetHost::focusSheet() {
    QWidget* sheet = content();
    if (!sheet) return;
    const QWidget* focused = QApplication::focusWidget();
    if (focused && sheet->isAncestorOf(focused)) return;
    // The sheet's first control that takes the keyboard, else the host itself, so that Escape arrives here.
    for (QWidget* child : sheet->findChildren<QWidget*>()) {
        if (child->isVisibleTo(sheet) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
            child->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

}  // namespace plovik
