#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace plovik {

// One symbol (app/look/Symbols) drawn centred in a fixed square, at a size and colour, optionally faded: the
// symbols that panels show as pictures rather than as buttons.
class SymbolIcon : public QWidget {
    Q_OBJECT

public:
    SymbolIcon(const QString& symbol, int pixelSize, const QColor& colour, int side, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }
    // 1 draws the symbol as it is; lower fades it.
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_pixelSize;
    QColor m_colour;
    int m_side;
    qreal m_opacity = 1;
};

}  // namespace plovik
