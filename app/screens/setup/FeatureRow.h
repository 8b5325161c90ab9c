#pragma once

#include "app/look/Palette.h"
#include "app/screens/setup/SettingsText.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace plovik {

class Badge;
class FirstFitBox;
class PlainLabel;

// One feature of Plovik in the settings sheet: its icon tile, title and status, what it does, what it costs in
// tokens and what it writes (wrapped, never cut), and its control (a switch, picker or button). Wide, the control sits
// at the row's end; compact, under the text. The title and its status, and the token and writes labels, stand on one
// line when they fit and stack otherwise, decided from the width the row is given, in the same pass that lays it out.
class FeatureRow final : public QWidget {
    Q_OBJECT

public:
    struct Spec {
        QString icon;
        QColor tint;
        QString title;
        QString detail;
        std::optional<QString> status = {};
        QColor statusTint = Palette::textTertiary;
        std::optional<QString> writes = {};  // none: it writes nothing
        TokenImpact tokens = TokenImpact::none;
        bool comingNext = false;
    };

    // Where the text column starts, and so the hairline under the row: padding, tile and spacing.
    static constexpr int kPadding = 14;
    static constexpr int kTile = 30;
    static constexpr int kTextStart = kPadding + kTile + kPadding;

    FeatureRow(const Spec& spec, QWidget* control, QWidget* parent = nullptr);

    void setStatus(std::optional<QString> status, const QColor& tint);
    void setDetail(const QString& detail);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    QWidget* control() const { return m_control; }
    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* statusLabel() const { return m_status; }
    PlainLabel* detailLabel() const { return m_detail; }
    QWidget* tokenLabel() const { return m_token; }
    PlainLabel* writesLabel() const { return m_writes; }
    Badge* comingNextBadge() const { return m_badge; }
    // Whether the last layout stacked the status under the title, and the writes label under the token label.
    bool titleStacked() const;
    bool labelsStacked() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeControl();

    QWidget* m_control;
    QWidget* m_tile = nullptr;
    PlainLabel* m_title = nullptr;
    Badge* m_badge = nullptr;
    PlainLabel* m_status = nullptr;
    PlainLabel* m_detail = nullptr;
    QWidget* m_token = nullptr;
    PlainLabel* m_writes = nullptr;
    FirstFitBox* m_titleLine = nullptr;
    FirstFitBox* m_labelLine = nullptr;
    QVBoxLayout* m_text = nullptr;
    QWidget* m_controlBelow = nullptr;  // holds the control when compact
    bool m_compact = false;
};

// The rows of one settings card, stacked without spacing, all narrowed together.
class FeatureRows : public QWidget {
    Q_OBJECT

public:
    explicit FeatureRows(QWidget* parent = nullptr);
    void setCompact(bool compact);
    const std::vector<FeatureRow*>& rows() const { return m_rows; }

protected:
    FeatureRow* addRow(const FeatureRow::Spec& spec, QWidget* control);
    // A widget under the rows (a note, a banner), centred when narrower than the card.
    void addBelow(QWidget* widget);
    // Removes every row and widget, for a card whose rows change with the state.
    void clearRows();
    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column;
    std::vector<FeatureRow*> m_rows;
    bool m_compact = false;
};

// A labelless on/off switch: a capsule with a knob, green when on.
class FeatureSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit FeatureSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace plovik
