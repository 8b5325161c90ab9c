#pragma once

#include "app/charts/Sparkline.h"
#include "app/widgets/Delta.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace plovik {

// The card in which a screen shows one headline number.
struct MetricTileSpec {
    QString label;                         // the header, shown in capitals
    QString icon;                          // a symbol name, before the label
    QColor tint;                           // icon, label, glow and border
    QString value;                         // already formatted by the caller
    std::optional<QString> unknownReason;  // present: "UNKNOWN" takes the value's place, with this as its tooltip
    QString note;                          // one explaining line under the number; wraps
    std::optional<Delta> delta;            // present: the tile compares, and keeps the change line's room
    std::vector<double> spark;     // the trend line, oldest first; drawn from two values
    std::optional<QString> link;   // a call to action at the header's right, and the tile's tooltip
    std::function<void()> action;  // present: the whole tile is a button that runs it
};

// Where each part of a tile goes at a width, and what it shows: worked out without a widget, so tests read it.
struct MetricTileLayout {
    QRectF icon;
    QRectF label;
    QString labelText;  // in capitals; wraps within its rectangle
    QRectF link;        // empty without a link; beside the label, or under it when both do not fit one row
    QString linkText;
    QRectF value;           // the row of the value or of the unknown mark
    QString valueText;      // as drawn: cut with an ellipsis when even 60 % of its size does not fit
    double valueScale = 1;  // 1 down to 0.6: how much the value shrinks to fit its width
    bool unknown = false;
    QRectF unknownMark;  // the mark's own extent, where its reason shows on hover
    QRectF delta;        // empty without a delta text; as tall as the lines the text wraps to
    QString deltaText;
    QColor deltaColour;
    QRectF note;        // empty for an empty note
    QRectF spark;       // empty without a trend line
    double height = 0;  // the least height of the tile, padding included

    static constexpr double kPadding = 18;
    static constexpr double kRowSpacing = 8;
    static constexpr double kCornerRadius = 20;
    static constexpr double kMinValueScale = 0.6;
};

MetricTileLayout layoutMetricTile(const MetricTileSpec& spec, double width);
// The face of the header's label, which the layout measures.
QFont metricTileLabelFont();

// A MetricTileSpec drawn: the tint's glow from the top-left corner, a faint white fill and a thin tinted border in a
// rounded shape. A change of the value cross-fades the old and new texts over a quarter of a second. With an action
// the tile is one button whose hit area is its rounded shape; without one it takes no clicks.
class MetricTile : public QAbstractButton {
    Q_OBJECT

public:
    explicit MetricTile(MetricTileSpec spec = {}, QWidget* parent = nullptr);
    ~MetricTile() override;

    void setSpec(MetricTileSpec spec);
    const MetricTileSpec& spec() const { return m_spec; }
    // At the tile's width; held until its contents (setSpec), the font or the width change.
    const MetricTileLayout& currentLayout() const { return layoutAt(width()); }

    // The tooltip at a point of the tile: the unknown mark's reason over it; else, for a tile with an action, its
    // link; else none.
    QString toolTipAt(QPointF at) const;
    // The running cross-fade of the value, for tests to hold at a moment; nullptr when none runs.
    QVariantAnimation* valueFade() const { return m_fade; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const MetricTileLayout& layoutAt(int width) const;
    void paintValue(QPainter& painter, const MetricTileLayout& layout, const QString& text, double scale, bool unknown,
                    qreal opacity);
    void paintCard(QPainter& painter);
    void paintTexts(QPainter& painter, const MetricTileLayout& layout);

    // What the tile's fixed texts show, which keys their kept drawing.
    struct Texts {
        QString icon;
        QColor tint;
        QRectF iconBox, label, link, delta, note;
        QString labelText, linkText, deltaText, noteText;
        QColor deltaColour;
        bool operator==(const Texts&) const = default;
    };
    // What the value shows at one moment of its fade (the opacity is applied to the copy).
    struct Value {
        QString text;
        double scale = 1;
        bool unknown = false;
        QRectF row;
        bool operator==(const Value&) const = default;
    };

    MetricTileSpec m_spec;
    // The layouts worked out for the tile's contents: the page asks for the same few widths many times over while
    // it is laid out, and a fade repaints at the current one every frame. New contents or a new font forget them.
    mutable QHash<int, MetricTileLayout> m_layouts;
    SparklineImages m_sparkline;
    // The card under the contents, for its tint (and size). Two kept: a switch of period can change the tiles' row
    // height, and switching back must not draw the card again.
    DrawingCopies<QColor> m_card{2};
    // The header, change and note lines, and the value: shaping these texts was most of a tile's repaint, and the
    // page repaints every tile whenever a row above it changes height. Drawn once per contents, each into an image
    // as large as it reaches, then copied; the value keeps its old and new texts for the fade and for a switch back
    // and forth.
    DrawingCopies<Texts> m_texts{2};
    DrawingCopies<Value> m_values{4};
    // The value shown before the last change, while the fade runs.
    QString m_previousText;
    bool m_previousUnknown = false;
    QVariantAnimation* m_fade = nullptr;
};

}  // namespace plovik
