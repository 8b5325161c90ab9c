#include "app/widgets/FocusInView.h"

#include "app/widgets/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>

namespace plovik::FocusInView {
namespace {

class Follower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
            FocusRing::byKeyboard(static_cast<QFocusEvent*>(event)->reason()))
            bringIntoView(*static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void install() {
    static const QString name = QStringLiteral("plovikFocusInView");
    if (!qApp || qApp->findChild<Follower*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* follower = new Follower(qApp);
    follower->setObjectName(name);
    qApp->installEventFilter(follower);
}

void bringIntoView(QWidget& control) {
    for (QWidget* at = control.parentWidget(); at; at = at->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(at);
        if (area && area->widget() && area->widget()->isAncestorOf(&control))
            area->ensureWidgetVisible(&control, kMargin, kMargin);
    }
}

}  // namespace plovik::FocusInView
