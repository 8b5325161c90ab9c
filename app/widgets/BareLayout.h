#pragma once

#include <QBoxLayout>

class QWidget;

namespace plovik {

// Rows and columns without margins, for the parts of a panel that spaces its own content. A null `owner` gives a
// layout that is added to another.
inline QHBoxLayout* bareRow(QWidget* owner, int spacing = 0) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

inline QVBoxLayout* bareColumn(QWidget* owner, int spacing = 0) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

}  // namespace plovik
