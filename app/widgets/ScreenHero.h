#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QHBoxLayout;

namespace plovik {

class Badge;
class PlainLabel;

// The title block at the top of a screen: the title in 34-pixel heavy type with an optional badge beside it, the
// subtitle under them, and trailing views (a period picker, an export button) always at the right edge.
class ScreenHero : public QWidget {
    Q_OBJECT

public:
    using BadgeText = std::pair<QString, QColor>;

    ScreenHero(const QString& title, const QString& subtitle, std::optional<BadgeText> badge = std::nullopt,
               QWidget* parent = nullptr);

    // Appends a view to the trailing group, at the right edge.
    void addTrailing(QWidget* widget);

    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* subtitleLabel() const { return m_subtitle; }
    // Null without a badge.
    Badge* badge() const { return m_badge; }

private:
    PlainLabel* m_title;
    PlainLabel* m_subtitle;
    Badge* m_badge = nullptr;
    QHBoxLayout* m_trailing;
};

}  // namespace plovik
