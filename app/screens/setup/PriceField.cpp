/*
 * Provides a line edit for one price that keeps the last accepted value and commits typed text on
 * Return, Enter or loss of focus, except to a popup. A commit acts only on modified text. It
 * checks the text against the range, shows the accepted number or the previous value formatted
 * again, and emits `committed` or `refused`.
 */
#include "app/screens/setup/PriceField.h"

#include "app/look/Fonts.h"
#include "app/screens/setup/SettingsEdits.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <optional>

namespace plovik {

PriceField::PriceField(QWidget* parent) : QLineEdit(parent) {
    setFixedWidth(kWidth);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFont(Fonts::ui(12));  // the app's face has equal-width digits
    setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(255, 255, 255, 14); color: #f5f5f7; "
                       "border: 1px solid #2a2b2f; border-radius: 6px; padding: 3px 6px; }"
                       "QLineEdit:focus { border-color: rgba(52, 211, 153, 150); }"));
    setText(SettingsEdits::priceText(m_value));
}

void PriceField::setValue(double value) {
    m_value = value;
    setText(SettingsEdits::priceText(value));  // also clears the modified flag
}

void PriceField::commit() {
    // `setValue` clears the modified flag, so leaving a field that was not typed in commits
    // nothing.
    if (!isModified()) return;
    const QString typed = text();
    const std::optional<double> number = SettingsEdits::acceptedNumber(typed, m_range);
    setModified(false);
    // The text is formatted again before either signal, so handlers see the field showing its
    // final value.
    setText(SettingsEdits::priceText(number.value_or(m_value)));
    if (number) {
        m_value = *number;
        emit committed(*number);
    } else {
        emit refused(typed);
    }
}

void PriceField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        // Return and Enter are accepted here and not passed on to QLineEdit's own handling.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PriceField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus for a moment; the edit goes on after it.
    if (event->reason() != Qt::PopupFocusReason) commit();
}

}  // namespace plovik
