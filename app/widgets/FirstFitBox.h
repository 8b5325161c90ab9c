#pragma once

#include <QWidget>

#include <vector>

namespace plovik {

// Widgets side by side when their natural widths fit the width given, else one under the other. The form is chosen
// from the width in heightForWidth and again when the box is placed, so the layout settles at once. Hidden widgets
// take no place. Its least size is the widest least width of its widgets by their height on one row.
class FirstFitBox final : public QWidget {
public:
    FirstFitBox(int across, int down, Qt::Alignment alignment, QWidget* parent = nullptr);

    // Across, every widget but the last keeps its natural width and the last takes what is left; stacked, the last
    // takes the whole width and the others at most their natural widths.
    void setWidgets(std::vector<QWidget*> widgets);
    // The last widget keeps its natural width too: across at the right end, stacked at the left.
    void setLastAtEnd(bool atEnd) { m_lastAtEnd = atEnd; }

    bool fitsAcross(int width) const;
    bool stacked() const { return !fitsAcross(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> shown() const;
    int heightOf(const QWidget* widget, int width) const;
    void place();

    int m_across;
    int m_down;
    Qt::Alignment m_alignment;
    bool m_lastAtEnd = false;
    std::vector<QWidget*> m_widgets;
};

}  // namespace plovik
