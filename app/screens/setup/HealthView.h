#pragma once

#include "core/logs/FormatHealth.h"
#include "core/store/ScanReport.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace plovik {

class AppContext;
class Badge;
class ElidedLabel;
class PlainLabel;

// A big number with its caption under it: the statistics of the Sources screen's panels.
class Figure : public QWidget {
    Q_OBJECT

public:
    // No tint: the number in textPrimary.
    Figure(const QString& value, const QString& label, std::optional<QColor> tint = std::nullopt,
           QWidget* parent = nullptr);
    PlainLabel* valueLabel() const { return m_value; }
    PlainLabel* captionLabel() const { return m_label; }
    std::optional<QColor> tint() const { return m_tint; }

private:
    PlainLabel* m_value;
    PlainLabel* m_label;
    std::optional<QColor> m_tint;
};

// One record type met in the logs with its line count, in a capsule edged green when Plovik reads that type.
class TypeChip : public QWidget {
    Q_OBJECT

public:
    TypeChip(const QString& type, int64_t count, bool used, QWidget* parent = nullptr);
    bool used() const { return m_used; }
    QString type() const;
    // The capsule's edge: accentGreen at 0.5 for a type Plovik reads, white at 0.08 for one it only counts.
    QColor borderColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlainLabel* m_type;
    bool m_used;
};

// How well Plovik could read a folder's logs: a badge, one summary line, the record types met (behind a disclosure,
// closed at first, only when some kind is merely counted) and the first few folders and files that couldn't be read.
// The paths and error texts come from the disk and are shown as plain text.
class HealthView : public QWidget {
    Q_OBJECT

public:
    HealthView(const FormatHealth& health, const std::vector<FileFailure>& failures,
               const std::vector<FileFailure>& unreadableFolders, AppContext& context, QWidget* parent = nullptr);

    Badge* badge() const { return m_badge; }
    PlainLabel* summaryLabel() const { return m_summary; }
    // Null without other kinds of record.
    QAbstractButton* typesToggle() const { return m_toggle; }
    QWidget* typesBox() const { return m_types; }
    // The chips of the record types, used ones first; none until the types were first shown.
    std::vector<TypeChip*> chips() const;
    const std::vector<ElidedLabel*>& failureLabels() const { return m_failures; }
    void setTypesShown(bool shown);

    static constexpr int kSpacing = 10;
    static constexpr int kChipSpacing = 6;

private:
    void buildChips();

    Badge* m_badge;
    PlainLabel* m_summary;
    QAbstractButton* m_toggle = nullptr;
    QWidget* m_types = nullptr;
    std::vector<ElidedLabel*> m_failures;
    // The record types whose chips are not made yet: used, then merely counted.
    std::optional<std::pair<std::vector<FormatHealth::TypeCount>, std::vector<FormatHealth::TypeCount>>> m_unbuilt;
};

}  // namespace plovik
