#include "app/look/WarmUp.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"

#include <QFont>
#include <QList>
#include <QTimer>

#include <memory>

namespace plovik {
namespace {

void warmNext(QObject& owner, std::shared_ptr<const QList<QFont>> fonts, qsizetype next) {
    // With the owner as the timer's context, no step runs once it has gone.
    QTimer::singleShot(0, &owner, [&owner, fonts = std::move(fonts), next]() mutable {
        if (next == fonts->size()) {
            formatDay(0);  // makes this thread's date formats, all of them at once
            return;
        }
        Fonts::warm((*fonts)[next]);
        warmNext(owner, std::move(fonts), next + 1);
    });
}

}  // namespace

void warmUpText(QObject& owner) {
    static bool started = false;
    if (started) return;
    started = true;
    warmNext(owner, std::make_shared<const QList<QFont>>(Fonts::common()), 0);
}

}  // namespace plovik
