#include "app/widgets/FocusRing.h"

#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/SoftShadow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>

#include <cmath>

namespace plovik::FocusRing {
namespace {

constexpr qreal kWidth = 2;
constexpr qreal kGap = 1.5;  // between the shape and the ring's inner edge

const QString kTrackerName = QStringLiteral("focusRing");

// Watches one widget's focus, and for a list its viewport's clicks; while the ring shows, owns the halo that draws
// it (or, for a list, repaints the rows, whose delegate draws it).
class Tracker final : public QObject {
public:
    Tracker(QWidget& widget, ShapeOf shape) : QObject(&widget), m_widget(widget), m_shape(std::move(shape)) {
        setObjectName(kTrackerName);
        widget.installEventFilter(this);
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(&widget)) area->viewport()->installEventFilter(this);
    }
    ~Tracker() override { delete m_halo; }

    bool shown() const { return m_keyboard && m_widget.hasFocus(); }

    void redraw() {
        if (m_halo) m_halo->update();
        if (const auto* area = qobject_cast<QAbstractScrollArea*>(&m_widget)) area->viewport()->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                if (watched == &m_widget)
                    followFocus(event->type() == QEvent::FocusIn, static_cast<QFocusEvent*>(event)->reason());
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (m_keyboard) {
                    m_keyboard = false;
                    refresh();
                }
                break;
            case QEvent::ShortcutOverride:  // a window's own Return (a sheet's confirm) gives way to the button's
                if (watched == &m_widget && isPressKey(*static_cast<QKeyEvent*>(event))) {
                    event->accept();
                    return true;
                }
                break;
            case QEvent::KeyPress:
                if (watched == &m_widget && isPressKey(*static_cast<QKeyEvent*>(event))) {
                    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                        static_cast<QAbstractButton&>(m_widget).click();
                    return true;
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void followFocus(bool in, Qt::FocusReason reason) {
        // The window went to the back or came forward, or a popup came and went: as it was.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_keyboard = in && byKeyboard(reason);
        // Qt's styles draw a control's focus while its window is marked as having last moved focus by the keyboard, a
        // mark that Tab sets and nothing clears: cleared here, a standard control (a slider) shows no focus after a
        // click either, nor its style's faint frame beside the ring after Tab. The next Tab sets it again for a
        // control that draws no ring.
        if (in) m_widget.window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        refresh();
    }

    // Return and Enter click a button that shows the ring, as Space does (Space presses it and clicks as it comes
    // up). Focus the program gave it without a sign (a sheet's first control) leaves Return to the window: a
    // sheet's Return still closes or confirms it.
    bool isPressKey(const QKeyEvent& key) const {
        return shown() && qobject_cast<QAbstractButton*>(&m_widget) &&
               (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
               (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }

    void refresh() {
        if (!m_shape) {  // a list's delegate draws it
            redraw();
            return;
        }
        if (shown() && !m_halo) {
            const int reach = static_cast<int>(std::ceil(kReach));
            const QMargins margins(reach, reach, reach, reach);
            // A ring that lies inside the widget (a page's, round its edge) needs no room around it.
            const QRectF ring = m_shape().rect.adjusted(-kReach, -kReach, kReach, kReach);
            const QMargins visible = QRectF(m_widget.rect()).contains(ring) ? QMargins() : margins;
            m_halo = new ShadowHalo(
                &m_widget, margins, visible, [this](QPainter& painter) { paint(painter, m_shape()); }, true);
        } else if (!shown() && m_halo) {
            delete m_halo;
        }
    }

    QWidget& m_widget;
    ShapeOf m_shape;
    bool m_keyboard = false;
    QPointer<ShadowHalo> m_halo;
};

Tracker* trackerOf(const QWidget& widget) {
    return widget.findChild<Tracker*>(kTrackerName, Qt::FindDirectChildrenOnly);
}

}  // namespace

bool byKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void follow(QWidget& widget, ShapeOf shape) {
    if (!trackerOf(widget)) new Tracker(widget, std::move(shape));
}

void followView(QWidget& view) {
    if (!trackerOf(view)) new Tracker(view, {});
}

void followStandard(QWidget& control, qreal radius) {
    follow(control, [&control, radius] { return Shape{QRectF(control.rect()), radius}; });
}

bool shown(const QWidget& widget) {
    if (!widget.hasFocus()) return false;
    const Tracker* tracker = trackerOf(widget);
    return tracker && tracker->shown();
}

bool isRowKey(const QKeyEvent& key, const QWidget& widget) {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key.key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Space:
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return shown(widget);
        default:
            return false;
    }
}

std::optional<int> rowStep(const QKeyEvent& key, int current, int count) {
    switch (key.key()) {
        case Qt::Key_Left:
            return current - 1;
        case Qt::Key_Right:
            return current + 1;
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return count - 1;
        default:
            return std::nullopt;
    }
}

void reshape(QWidget& widget) {
    if (Tracker* tracker = trackerOf(widget)) tracker->redraw();
}

void handOver(const QWidget& leaving, QWidget& to, Qt::FocusReason reason) {
    // The window's focus widget, whether or not the window is active: an inactive window gives it back when it comes
    // forward.
    const QWidget* focused = leaving.window()->focusWidget();
    if (focused && (focused == &leaving || leaving.isAncestorOf(focused))) to.setFocus(reason);
}

void paint(QPainter& painter, const Shape& shape) {
    const qreal out = kGap + kWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::accentMint, kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shapes::roundedRect(shape.rect.adjusted(-out, -out, out, out), shape.radius + out));
    painter.restore();
}

void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const Shape& shape) {
    if (!option.state.testFlag(QStyle::State_HasFocus) || !option.widget || !shown(*option.widget)) return;
    paint(painter, shape);
}

}  // namespace plovik::FocusRing
