/*
 * Lays out the price editor. At the top is a status line saying whether the model's table is the
 * checked one, with a reset button. Below it come a grid with one row of rate fields per table
 * entry, the table-wide number fields, a hidden refusal line and a footnote. Every field is
 * connected through `wire`: a committed number becomes a whole new table built by an edit function
 * and is handed to `InsightsModel::setPrices`. The model's `pricesChanged` signal calls `update`,
 * which grows or shrinks the grid with `fitRows` and rewrites every label and field from the
 * model's table. A refused entry only shows the refusal line, which any commit or reset clears.
 */
#include "app/screens/setup/PriceEditor.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/screens/setup/PriceField.h"
#include "app/widgets/FirstFitBox.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Pixel size of the status and refusal symbols; their boxes are two pixels larger.
constexpr int kStatusIcon = 14;

// The status's symbol and its text, which wraps only when the line is narrower than the whole text.
class StatusLine final : public QWidget {
public:
    StatusLine(SymbolIcon* icon, PlainLabel* text, QWidget* parent) : QWidget(parent), m_icon(icon), m_text(text) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSpacing);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        text->setWordWrap(true);
        // A height-for-width policy makes the layout ask `heightForWidth`, so wrapped text gets
        // the lines it needs.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The preferred width fits the icon, the spacing and the whole text on one line, plus one
    // pixel, so wrapping only starts when less is given. With a 16-pixel icon and a 200-pixel
    // text: 16 + 8 + 200 + 1 = 225.
    QSize sizeHint() const override {
        const int width =
            m_icon->sizeHint().width() + kSpacing + m_text->fontMetrics().horizontalAdvance(m_text->text()) + 1;
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The text gets what the icon and spacing leave, never below zero: at width 100 with a
        // 16-pixel icon that is 76. The height is the taller of the icon and the text wrapped to
        // that width.
        const int text = std::max(0, width - m_icon->sizeHint().width() - kSpacing);
        return std::max(m_icon->sizeHint().height(), m_text->heightForWidth(text));
    }

private:
    static constexpr int kSpacing = 8;
    SymbolIcon* m_icon;
    PlainLabel* m_text;
};

// The field, created with the editor as its parent, is moved into this box beside its label. The
// trailing stretch keeps both at the left.
QWidget* tableNumber(const QString& label, PriceField* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(TextLabels::plainLabel(label, Fonts::ui(12), Palette::textSecondary, box), 0, Qt::AlignVCenter);
    field->setParent(box);
    row->addWidget(field, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

}  // namespace

PriceEditor::PriceEditor(InsightsModel& insights, QWidget* parent) : QWidget(parent), m_insights(insights) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(12);

    // Starts as the green check; `update` sets the real symbol, colour and text.
    m_statusIcon =
        new SymbolIcon(QStringLiteral("checkmark.seal.fill"), kStatusIcon, Palette::accentGreen, kStatusIcon + 2, this);
    m_statusText = TextLabels::plainLabel({}, Fonts::ui(12, Fonts::Weight::semibold), Palette::accentGreen, this);
    m_reset = new GlassPillButton(QStringLiteral("Reset to checked prices"), GlassPillButton::Kind::secondary, this);
    connect(m_reset, &QAbstractButton::clicked, this, &PriceEditor::reset);
    m_statusLine = new FirstFitBox(8, 8, Qt::AlignVCenter, this);
    m_statusLine->setWidgets({new StatusLine(m_statusIcon, m_statusText, this), m_reset});
    m_statusLine->setLastAtEnd(true);
    column->addWidget(m_statusLine);

    auto* gridBox = new QWidget(this);
    m_grid = new QGridLayout(gridBox);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(8);
    const QFont headerFont = Fonts::ui(11, Fonts::Weight::bold);
    // Row 0 holds the headers, so entry rows start at grid row 1. Column 0 is the model name and
    // the price columns follow at 1 to 5. The stretch on the column after them takes the spare
    // width.
    m_grid->addWidget(TextLabels::plainLabel(QStringLiteral("Model"), headerFont, Palette::textTertiary, gridBox), 0, 0,
                      Qt::AlignLeft | Qt::AlignVCenter);
    for (size_t i = 0; i < columns().size(); ++i)
        m_grid->addWidget(TextLabels::plainLabel(columns()[i].label, headerFont, Palette::textTertiary, gridBox), 0,
                          static_cast<int>(i) + 1, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnStretch(static_cast<int>(columns().size()) + 1, 1);
    column->addWidget(gridBox);

    std::vector<QWidget*> numbers;
    // Each table-wide number gets its own range and label. Its refusal names the fixed label, and
    // its edit replaces just that number. The field is stored at the enum's index so `update` and
    // `tableField` find it.
    for (const TableNumber number : kAllTableNumbers) {
        auto* field = new PriceField(this);
        field->setRange(SettingsEdits::tableNumberRange(number));
        const QString label = SettingsEdits::tableNumberLabel(number);
        wire(
            field, [label]() -> QString { return label; },
            [number](const PriceTable& prices, double typed) {
                return SettingsEdits::withTableNumber(prices, number, typed);
            });
        m_tableFields[static_cast<size_t>(number)] = field;
        numbers.push_back(tableNumber(label, field, this));
    }
    m_tableNumbers = new FirstFitBox(18, 8, Qt::AlignVCenter, this);
    m_tableNumbers->setWidgets(std::move(numbers));
    column->addWidget(m_tableNumbers);

    m_refusal = new QWidget(this);
    auto* refusalRow = new QHBoxLayout(m_refusal);
    refusalRow->setContentsMargins(0, 0, 0, 0);
    refusalRow->setSpacing(8);
    refusalRow->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), kStatusIcon,
                                         Palette::accentRed, kStatusIcon + 2, m_refusal),
                          0, Qt::AlignTop);
    m_refusalText = TextLabels::plainLabel({}, Fonts::ui(12, Fonts::Weight::semibold), Palette::accentRed, m_refusal);
    m_refusalText->setWordWrap(true);
    refusalRow->addWidget(m_refusalText, 1);
    // Hidden until `refuse` gets non-empty text.
    m_refusal->hide();
    column->addWidget(m_refusal);

    PlainLabel* footnote = TextLabels::plainLabel(
        QStringLiteral("US$ per million tokens. Haiku 5.5 prompts over 100K cost 5\u00d7. A change re-works every "
                       "number; the status line keeps its own prices."),
        Fonts::ui(11), Palette::textTertiary, this);
    footnote->setWordWrap(true);
    column->addWidget(footnote);

    connect(&insights, &InsightsModel::pricesChanged, this, &PriceEditor::update);
    // Fills the status, rows and fields from the table the model already holds; later changes
    // arrive through `pricesChanged`.
    update();
}

void PriceEditor::reset() {
    // The refusal is cleared before the table is replaced.
    refuse({});
    m_insights.setPrices(PriceTable::standard());
}

void PriceEditor::wire(PriceField* field, std::function<QString()> where,
                       std::function<PriceTable(const PriceTable&, double)> edit) {
    // The edit is applied to the model's table at the moment of the commit, so a commit builds on
    // the latest table rather than one captured when the field was wired.
    connect(field, &PriceField::committed, this, [this, edit = std::move(edit)](double typed) {
        refuse({});
        m_insights.setPrices(edit(m_insights.prices(), typed));
    });
    connect(field, &PriceField::refused, this, [this, field, where = std::move(where)](const QString& typed) {
        // `where` is called when the refusal happens, so a grid field names its row as the table
        // stands then.
        refuse(SettingsEdits::refusalText(where(), typed, field->range()));
    });
}

void PriceEditor::refuse(const QString& text) {
    m_refusalText->setText(text);
    // Empty text hides the line, and any other text shows it.
    m_refusal->setVisible(!text.isEmpty());
}

bool PriceEditor::statusStacked() const {
    return m_statusLine->stacked();
}

bool PriceEditor::tableNumbersStacked() const {
    return m_tableNumbers->stacked();
}

// Keeps one grid row per entry, by position: a table saved with more or fewer entries than the built-in one shows
// them all.
void PriceEditor::fitRows(size_t count) {
    QWidget* gridBox = m_grid->parentWidget();
    while (m_rows.size() > count) {
        const Row row = m_rows.back();
        m_rows.pop_back();
        // A field that goes while it has the focus must not commit its edit into the table that replaced it.
        for (PriceField* field : row.fields) {
            field->blockSignals(true);
            m_grid->removeWidget(field);
            // Hiding takes the widget off screen at once. `deleteLater` waits for the event loop,
            // so a field whose own signal led here is not destroyed while its handler still runs.
            field->hide();
            field->deleteLater();
        }
        m_grid->removeWidget(row.name);
        row.name->hide();
        row.name->deleteLater();
    }
    while (m_rows.size() < count) {
        // New rows take the next entry index, one grid row below the last, under the header row.
        const size_t entry = m_rows.size();
        const int gridRow = static_cast<int>(entry) + 1;
        Row row;
        row.name = TextLabels::plainLabel({}, Fonts::ui(13, Fonts::Weight::semibold), Palette::textPrimary, gridBox);
        m_grid->addWidget(row.name, gridRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
        for (size_t i = 0; i < columns().size(); ++i) {
            auto* field = new PriceField(gridBox);
            field->setRange(SettingsEdits::rateRange());
            const auto rate = columns()[i].field;
            // The row's model and the column: the word says which of the grid's fields it means.
            const auto where = [this, entry, label = columns()[i].label]() -> QString {
                const std::vector<PriceTable::Entry>& entries = m_insights.prices().entries;
                const QString name = entry < entries.size() ? QString::fromStdString(entries[entry].name) : QString();
                return name + QStringLiteral(" \u00b7 ") + label;
            };
            // The edit captures the entry's position and the rate member it writes.
            wire(field, where, [entry, rate](const PriceTable& prices, double typed) {
                return SettingsEdits::withRate(prices, entry, rate, typed);
            });
            m_grid->addWidget(field, gridRow, static_cast<int>(i) + 1, Qt::AlignRight | Qt::AlignVCenter);
            row.fields[i] = field;
        }
        m_rows.push_back(row);
    }
}

void PriceEditor::update() {
    const PriceTable& prices = m_insights.prices();
    const bool checked = SettingsEdits::pricesChecked(prices);
    // A checked table shows the green seal; any other shows the amber triangle, and only then is
    // reset enabled.
    const QColor tint = checked ? Palette::accentGreen : Palette::accentAmber;
    m_statusIcon->setSymbol(checked ? QStringLiteral("checkmark.seal.fill")
                                    : QStringLiteral("exclamationmark.triangle.fill"));
    m_statusIcon->setColour(tint);
    m_statusText->setText(SettingsEdits::pricesStatus(checked));
    TextLabels::setTextColour(*m_statusText, tint);
    // The status text's length changes StatusLine's preferred width, so the box must lay out
    // again.
    m_statusLine->updateGeometry();
    m_reset->setEnabled(!checked);

    // Run before the loop below so `m_rows` has exactly one row per entry and every index in it is
    // valid.
    fitRows(prices.entries.size());
    for (size_t entry = 0; entry < prices.entries.size(); ++entry) {
        m_rows[entry].name->setText(QString::fromStdString(prices.entries[entry].name));
        for (size_t i = 0; i < columns().size(); ++i)
            m_rows[entry].fields[i]->setValue(prices.entries[entry].rate.*columns()[i].field);
    }
    for (const TableNumber number : kAllTableNumbers)
        m_tableFields[static_cast<size_t>(number)]->setValue(SettingsEdits::tableNumberShown(prices, number));
}

void PriceEditor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A faint one-pixel line along the top, starting at the padding, with its width clamped at
    // zero.
    painter.fillRect(QRect(kPadding, 0, std::max(0, width() - kPadding), 1), Palette::white(0.05));
}

}  // namespace plovik
