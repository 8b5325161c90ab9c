#include "app/widgets/UnknownText.h"

#include "app/look/Palette.h"
#include "app/widgets/TextLabels.h"

#include <QCoreApplication>
#include <QEvent>

namespace plovik {

UnknownText::UnknownText(const QString& reason, QWidget* parent) : PlainLabel(mark(), parent) {
    TextLabels::setTextColour(*this, Palette::textTertiary);
    keepItalic();
    setReason(reason);
}

void UnknownText::setReason(const QString& reason) {
    m_reason = reason;
    TextLabels::setToolTip(*this, reason);
}

QString UnknownText::mark() {
    return QCoreApplication::translate("UnknownText", "UNKNOWN");
}

void UnknownText::changeEvent(QEvent* event) {
    PlainLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) keepItalic();
}

void UnknownText::keepItalic() {
    // Only the style is set on the widget's own font, so size, family and weight still come from the parent until
    // a caller sets them; setting it again on a font that is already italic changes nothing and sends no event.
    if (font().italic() && (font().resolveMask() & QFont::StyleResolved)) return;
    QFont italic = font();
    italic.setItalic(true);
    setFont(italic);
}

}  // namespace plovik
