#include "app/widgets/SectionLabel.h"

#include "app/look/Fonts.h"
#include "app/widgets/TextLabels.h"

namespace plovik {

SectionLabel::SectionLabel(const QString& text, const QColor& tint, QWidget* parent) : PlainLabel(QString(), parent) {
    QFont font = Fonts::ui(12, Fonts::Weight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCaption(text);
    setTint(tint);
}

void SectionLabel::setCaption(const QString& text) {
    setText(text.toUpper());
}

void SectionLabel::setTint(const QColor& tint) {
    TextLabels::setTextColour(*this, tint);
}

}  // namespace plovik
