#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QVariantAnimation>

namespace plovik {

class ShadowHalo;

// The buttons of every screen: a capsule with a bold 14-pixel label. `primary` sits on the accent gradient with a
// green glow, `secondary` on a faint white capsule, `danger` like secondary in red. A disabled pill of any kind is
// drawn as a secondary one at 45 % opacity and does not react. A press shrinks the pill a little on a spring and,
// for secondary and danger, brightens its fill.
class GlassPillButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { primary, secondary, danger };

    // What a pill draws.
    struct Look {
        bool gradient = false;  // the accent gradient with its glow; otherwise `fill` with `border`
        QColor fill;
        QColor border;
        QColor text;
        qreal scale = 1;
        qreal opacity = 1;  // applied to the pill as a whole
        bool operator==(const Look&) const = default;
    };
    // The look of a pill of `kind`, enabled or not, `pressed` from 0 (up) to 1 (fully down).
    static Look look(Kind kind, bool enabled, qreal pressed);

    explicit GlassPillButton(const QString& text, Kind kind = Kind::secondary, QWidget* parent = nullptr);
    ~GlassPillButton() override;

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    // A symbol (a Symbols name) before the label, in the label's colour; empty for none.
    void setSymbol(const QString& name);
    const QString& symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;

private:
    qreal pressedAmount() const;
    void followPress();
    void paintPill(QPainter& painter, const Look& look) const;
    void paintShadow(QPainter& painter) const;

    qreal symbolWidth() const;

    Kind m_kind;
    QString m_symbol;
    bool m_down = false;  // the state the press animation is heading for
    bool m_everPainted = false;
    QVariantAnimation m_press;  // 0 up, 1 down; named "press" for tests
    QPointer<ShadowHalo> m_halo;
};

}  // namespace plovik
