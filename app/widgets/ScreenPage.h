#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace plovik {

// The frame of every screen: a vertical scroll area (its bar showing whenever the content is taller than the
// window) over a column of the screen's views, left-aligned, 18 pixels apart, inset 28 left and right, 8 at the
// top and 28 at the bottom. It lets the backdrop show through, and reports its own width (the whole page, margins
// included) on every change, for screens that pick a layout by width. Tab passes it by; a click gives it focus.
class ScreenPage : public QScrollArea {
    Q_OBJECT

public:
    explicit ScreenPage(QWidget* parent = nullptr);

    // Appends a view to the column. Views that expand horizontally take the column's width; others keep their
    // own width at the left, or where `alignment` puts them.
    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    QVBoxLayout* column() const { return m_column; }

    // The width last reported; 0 before the first.
    int pageWidth() const { return m_width; }

    // The largest hint a scroll area gives, whatever the views: a page takes the room its screen is given, and
    // working its hint out from the views would lay out the whole screen once more only to be cut to that.
    QSize sizeHint() const override;

    static constexpr int kSideMargin = 28;
    static constexpr int kTopMargin = 8;
    static constexpr int kBottomMargin = 28;
    static constexpr int kSpacing = 18;

signals:
    void widthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* m_column;
    int m_width = 0;
};

}  // namespace plovik
