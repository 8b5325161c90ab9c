#pragma once

#include "app/widgets/TextLabels.h"

namespace plovik {

// The mark of a number that cannot be known: "UNKNOWN" in italics in the tertiary text colour, with the reason as
// its tooltip (shown as typed). It takes its size and weight from its surroundings or from setFont, and stays italic
// whatever font it is given.
class UnknownText : public PlainLabel {
    Q_OBJECT

public:
    explicit UnknownText(const QString& reason = {}, QWidget* parent = nullptr);

    void setReason(const QString& reason);
    QString reason() const { return m_reason; }

    // The mark's text, translated.
    static QString mark();

protected:
    void changeEvent(QEvent* event) override;

private:
    void keepItalic();

    QString m_reason;
};

}  // namespace plovik
