#pragma once

#include "app/screens/setup/SettingsEdits.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QGridLayout;

namespace plovik {

class FirstFitBox;
class GlassPillButton;
class InsightsModel;
class PlainLabel;
class PriceField;
class SymbolIcon;

// The price table under the money row: whether it is still the checked built-in one and the way back to it, one row
// per entry with a field for each of its five rates, the three table-wide numbers and a footnote. It keeps nothing of
// its own: every committed field writes a whole table into the model, which saves it and has every number worked out
// again, and everything shown follows the model's table. A field refuses a number out of its range (and text that is
// none): the table stays as it was and a line under the numbers says what the field takes, until the next number a
// field takes or the reset.
class PriceEditor final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 14;

    explicit PriceEditor(InsightsModel& insights, QWidget* parent = nullptr);

    // The price columns of the grid: the label and the rate each edits.
    static const std::array<PriceColumn, 5>& columns() { return SettingsEdits::priceColumns(); }

    void reset();

    PlainLabel* statusLabel() const { return m_statusText; }
    SymbolIcon* statusIcon() const { return m_statusIcon; }
    GlassPillButton* resetButton() const { return m_reset; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    PlainLabel* nameLabel(int row) const { return m_rows[static_cast<size_t>(row)].name; }
    PriceField* field(int row, int column) const {
        return m_rows[static_cast<size_t>(row)].fields[static_cast<size_t>(column)];
    }
    PriceField* tableField(TableNumber number) const { return m_tableFields[static_cast<size_t>(number)]; }
    // The line that says why the last typed number was refused; hidden while there is none.
    QWidget* refusal() const { return m_refusal; }
    PlainLabel* refusalLabel() const { return m_refusalText; }
    // Whether the status and its button, and the table-wide numbers, stand one under the other at this width.
    bool statusStacked() const;
    bool tableNumbersStacked() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        PlainLabel* name = nullptr;
        std::array<PriceField*, 5> fields{};
    };

    void update();
    void fitRows(size_t count);
    // Connects a field to the table: a number it takes replaces the table, a refusal is said under the numbers, the
    // field named by `where`.
    void wire(PriceField* field, std::function<QString()> where,
              std::function<PriceTable(const PriceTable&, double)> edit);
    void refuse(const QString& text);

    InsightsModel& m_insights;
    SymbolIcon* m_statusIcon = nullptr;
    PlainLabel* m_statusText = nullptr;
    GlassPillButton* m_reset = nullptr;
    FirstFitBox* m_statusLine = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<Row> m_rows;
    std::array<PriceField*, kAllTableNumbers.size()> m_tableFields{};
    FirstFitBox* m_tableNumbers = nullptr;
    QWidget* m_refusal = nullptr;
    PlainLabel* m_refusalText = nullptr;
};

}  // namespace plovik
