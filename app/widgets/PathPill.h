#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace plovik {

// A read-only folder path in a dark capsule: a folder symbol, then the path in 13-pixel monospaced type on one
// line, cut in the middle when it does not fit (a path's start and end say the most). Without a path it shows the
// placeholder, dimmer than a path would be. The path is drawn as plain text, whatever it holds.
class PathPill : public QWidget {
    Q_OBJECT

public:
    PathPill(std::optional<QString> path, const QString& placeholder, QWidget* parent = nullptr);

    void setPath(std::optional<QString> path);
    const std::optional<QString>& path() const { return m_path; }

    // The line as drawn at the current width, and its colour: textSecondary for a path, textTertiary for the
    // placeholder.
    QString shownText() const;
    QColor textColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fullText() const;
    qreal textWidth() const;

    std::optional<QString> m_path;
    QString m_placeholder;
};

}  // namespace plovik
