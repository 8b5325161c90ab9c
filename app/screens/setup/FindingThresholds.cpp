/*
 * Builds the findings card: one ThresholdRow per entry of kAllThresholds, then a footer with a
 * note and a reset button. A row never changes a value itself; it only emits stepped(±1), and the
 * card works out the next value through SettingsEdits::stepped and writes the whole settings into
 * the InsightsModel. The model's findingSettingsChanged signal runs update, which refreshes every
 * row's value text and stepper buttons and the reset button, so the rows always follow the model.
 * setCompact moves each row's value and stepper from the row's right edge to under its text.
 */
#include "app/screens/setup/FindingThresholds.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/models/InsightsModel.h"
#include "app/screens/setup/FeatureRow.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Used for the row margins, the row spacing and the footer margins alike.
constexpr int kPadding = 14;
// Minimum width of the value label in the wide layout, so every wide row gives its value the same
// column however short the text.
constexpr int kValueWidth = 90;

// Returns a copy with the alpha set from an opacity in 0..1; 0.15 gives the tile's faint amber.
QColor faded(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// The finding's code on an amber tile.
class CodeTile final : public QWidget {
public:
    CodeTile(const QString& code, QWidget* parent) : QWidget(parent), m_code(code) {
        // A square of FeatureRow::kTile on each side.
        setFixedSize(FeatureRow::kTile, FeatureRow::kTile);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Amber at 15% opacity behind the code, corner radius 8; the code itself is drawn in full
        // amber.
        painter.fillPath(Shapes::roundedRect(rect(), 8), faded(Palette::accentAmber, 0.15));
        painter.setFont(Fonts::mono(11, Fonts::Weight::bold));
        painter.setPen(Palette::accentAmber);
        painter.drawText(rect(), Qt::AlignCenter, m_code);
    }

private:
    QString m_code;
};

}  // namespace

ThresholdRow::ThresholdRow(Threshold threshold, QWidget* parent) : QWidget(parent), m_threshold(threshold) {
    // The look gives the tile's code, the title and the detail text for this threshold.
    const ThresholdLook look = SettingsEdits::thresholdLook(threshold);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_row->setSpacing(kPadding);
    m_row->addWidget(new CodeTile(look.code, this), 0, Qt::AlignVCenter);
    m_text = new QVBoxLayout();
    m_text->setSpacing(3);
    m_text->addWidget(TextLabels::plainLabel(look.title, Fonts::ui(14, Fonts::Weight::bold), Palette::textPrimary, this));
    PlainLabel* detail = TextLabels::plainLabel(look.detail, Fonts::ui(12), Palette::textSecondary, this);
    detail->setWordWrap(true);
    m_text->addWidget(detail);
    // Stretch 1 gives the text column all the spare width, so the tile and the controls keep their
    // natural size.
    m_row->addLayout(m_text, 1);

    // The value and both buttons sit in one widget so placeControls can move them between m_row
    // and m_text as a single piece.
    m_controls = new QWidget(this);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    // Empty until showValue fills it from the settings.
    m_value = TextLabels::plainLabel({}, Fonts::ui(14, Fonts::Weight::bold), Palette::textPrimary, m_controls);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls->addWidget(m_value);
    m_down = new GlassPillButton(QStringLiteral("\u2212"), GlassPillButton::Kind::secondary, m_controls);
    m_up = new GlassPillButton(QStringLiteral("+"), GlassPillButton::Kind::secondary, m_controls);
    m_down->setAccessibleName(QStringLiteral("Less"));
    m_up->setAccessibleName(QStringLiteral("More"));
    controls->addWidget(m_down);
    controls->addWidget(m_up);
    // The row only reports the direction; FindingThresholds::step does the stepping against the
    // model.
    connect(m_down, &QAbstractButton::clicked, this, [this] { emit stepped(-1); });
    connect(m_up, &QAbstractButton::clicked, this, [this] { emit stepped(1); });
    // Puts m_controls into a layout for the first time; m_compact is still false here, so they go
    // at the row's right end.
    placeControls();
}

void ThresholdRow::showValue(const FindingSettings& settings) {
    m_value->setText(SettingsEdits::thresholdText(settings, m_threshold));
    const double value = SettingsEdits::thresholdValue(settings, m_threshold);
    // Each button is enabled only when stepping that way yields a value, so it greys out where
    // SettingsEdits::stepped gives nothing.
    m_up->setEnabled(SettingsEdits::stepped(m_threshold, value, 1).has_value());
    m_down->setEnabled(SettingsEdits::stepped(m_threshold, value, -1).has_value());
}

QString ThresholdRow::valueText() const {
    return m_value->text();
}

void ThresholdRow::setCompact(bool compact) {
    // Skips the re-layout when nothing changes.
    if (m_compact == compact) return;
    m_compact = compact;
    placeControls();
}

void ThresholdRow::placeControls() {
    // Taken out of both layouts, whichever holds it, so after placing it sits in exactly one.
    m_row->removeWidget(m_controls);
    m_text->removeWidget(m_controls);
    // In compact mode the value shrinks to its text.
    m_value->setMinimumWidth(m_compact ? 0 : kValueWidth);
    if (m_compact) {
        // A 4-pixel gap between the detail text and the controls under it.
        m_controls->setContentsMargins(0, 4, 0, 0);
        m_text->addWidget(m_controls, 0, Qt::AlignLeft);
    } else {
        m_controls->setContentsMargins(0, 0, 0, 0);
        m_row->addWidget(m_controls, 0, Qt::AlignVCenter);
    }
    // Item 0 of m_row is the code tile, added first and never removed; in compact mode it sits at
    // the top beside the taller text column.
    m_row->setAlignment(m_row->itemAt(0)->widget(), m_compact ? Qt::AlignTop : Qt::AlignVCenter);
}

void ThresholdRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A 1-pixel hairline along the bottom, starting at FeatureRow::kTextStart; std::max keeps the
    // width at 0 when the row is narrower than that start.
    painter.fillRect(QRect(FeatureRow::kTextStart, height() - 1, std::max(0, width() - FeatureRow::kTextStart), 1),
                     Palette::white(0.05));
}

FindingThresholds::FindingThresholds(InsightsModel& insights, QWidget* parent) : QWidget(parent), m_insights(insights) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // row() indexes m_rows by the threshold's numeric value, so this order must match the enum's.
    for (const Threshold threshold : kAllThresholds) {
        auto* row = new ThresholdRow(threshold, this);
        // The threshold is captured by value, so each row's presses step its own threshold.
        connect(row, &ThresholdRow::stepped, this, [this, threshold](int direction) { step(threshold, direction); });
        column->addWidget(row);
        m_rows.push_back(row);
    }
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    footer->addWidget(TextLabels::plainLabel(QStringLiteral("F1 (big comebacks) uses the comeback size on Nudges."),
                                             Fonts::ui(11), Palette::textTertiary, this),
                      0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_reset = new GlassPillButton(QStringLiteral("Reset to defaults"), GlassPillButton::Kind::secondary, this);
    connect(m_reset, &QAbstractButton::clicked, this, &FindingThresholds::reset);
    footer->addWidget(m_reset, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    connect(&insights, &InsightsModel::findingSettingsChanged, this, &FindingThresholds::update);
    // First fill of the values and buttons; later fills come through the model's signal.
    update();
}

void FindingThresholds::setCompact(bool compact) {
    for (ThresholdRow* row : m_rows) row->setCompact(compact);
}

void FindingThresholds::step(Threshold threshold, int direction) {
    const FindingSettings& settings = m_insights.findingSettings();
    // The current value is read from the model, not from the row's label.
    const std::optional<double> next =
        SettingsEdits::stepped(threshold, SettingsEdits::thresholdValue(settings, threshold), direction);
    // When there is no next value, nothing is written to the model.
    if (next) m_insights.setFindingSettings(SettingsEdits::withThreshold(settings, threshold, *next));
}

void FindingThresholds::reset() {
    // Default-constructed settings are the defaults; the model's change signal then refreshes the
    // rows.
    m_insights.setFindingSettings(FindingSettings{});
}

void FindingThresholds::update() {
    const FindingSettings& settings = m_insights.findingSettings();
    for (ThresholdRow* row : m_rows) row->showValue(settings);
    // Whether a reset is offered for these settings is decided by SettingsEdits::resetEnabled.
    m_reset->setEnabled(SettingsEdits::resetEnabled(settings));
}

}  // namespace plovik
