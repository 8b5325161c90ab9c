#pragma once

#include "app/screens/setup/SettingsText.h"

#include <QWidget>

#include <optional>

namespace plovik {

// The settings sheet's side index: one row per section, the current one marked; a click asks to jump to its section
// (the same row again included). Drawn as one widget.
class SettingsIndex final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;

    explicit SettingsIndex(QWidget* parent = nullptr);

    void setCurrent(std::optional<SettingsSection> current);
    std::optional<SettingsSection> current() const { return m_current; }
    // The row's rectangle, for clicks and tests.
    QRect rowRect(SettingsSection section) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void jumpRequested(plovik::SettingsSection section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::optional<SettingsSection> m_current;
};

}  // namespace plovik
