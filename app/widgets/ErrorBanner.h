#pragma once

#include <QString>
#include <QWidget>

namespace plovik {

class PlainLabel;

// The one-line failure banner under a screen's header: a warning symbol and the message in 13-pixel medium amber
// type, padded 14 pixels, on an amber-tinted rounded rectangle across the full width. A long message wraps. The
// message (often a system error naming a file) is shown as plain text.
class ErrorBanner : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBanner(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    PlainLabel* label() const { return m_label; }

    static constexpr int kPadding = 14;
    static constexpr qreal kCornerRadius = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlainLabel* m_label;
};

}  // namespace plovik
