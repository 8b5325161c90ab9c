#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace plovik {

// The reminder under the advice and the what-if figures that they are estimates: an info symbol and the fixed
// note, with the caller's extra sentence after it.
class IndicativeNote : public QWidget {
    Q_OBJECT

public:
    // `size` is the text's size; the symbol keeps its own.
    IndicativeNote(const std::optional<QString>& extra, int size, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    void setExtra(const std::optional<QString>& extra);

    // The fixed note, then one blank and `extra` when given.
    static QString text(const std::optional<QString>& extra);

private:
    QLabel* m_text;
};

}  // namespace plovik
