#pragma once

#include "app/screens/setup/SettingsEdits.h"

#include <QLineEdit>

namespace plovik {

// One editable price: the value in the user's locale with up to three decimals, right-aligned in equal-width digits.
// Return, or leaving the field, commits what was typed, and only when something was typed: reading a shown "0.013"
// back would otherwise replace a stored 0.0125 without the user doing anything. Text that is not a number within the
// field's range is refused: the value stays as it was and shows again. Return stays in the field, so it never reaches
// the sheet's "Done".
class PriceField final : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kWidth = 70;

    explicit PriceField(QWidget* parent = nullptr);

    // Shows the value, dropping any edit in progress.
    void setValue(double value);
    double value() const { return m_value; }
    void setRange(const PriceRange& range) { m_range = range; }
    const PriceRange& range() const { return m_range; }
    void commit();

signals:
    // A typed number, read back; the field shows it until setValue says otherwise.
    void committed(double value);
    // Typed text the field did not take.
    void refused(const QString& typed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double m_value = 0;
    PriceRange m_range;
};

}  // namespace plovik
