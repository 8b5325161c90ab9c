#include "tests/app/shots/ChromeShots.h"

#include "app/shell/SheetHost.h"
#include "app/shell/TrafficLights.h"
#include "app/widgets/Backdrop.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/Palette.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextLabels.h"

#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace plovik::shots {

namespace {

class SymbolBox : public QWidget {
public:
    SymbolBox(QString name, int size, QColor colour, QWidget* parent)
        : QWidget(parent), m_name(std::move(name)), m_size(size), m_colour(colour) {
        setFixedSize(size + 8, size + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Symbols::draw(painter, rect(), m_name, m_size, m_colour);
    }

private:
    QString m_name;
    int m_size;
    QColor m_colour;
};

PlainLabel* label(const QString& text, const QFont& font, QColor colour, QWidget* parent) {
    auto* made = new PlainLabel(text, parent);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    return made;
}

// Symbol, title and a line saying the part is not built yet, centred; a sheet adds a Close pill.
QWidget* placeholder(const QString& symbol, const QString& title, GlassPillButton** close = nullptr) {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(48, 40, 48, 32);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(new SymbolBox(symbol, 44, Palette::textTertiary, panel), 0, Qt::AlignHCenter);
    layout->addWidget(label(title, Fonts::ui(22, Fonts::Weight::bold), Palette::textPrimary, panel), 0,
                      Qt::AlignHCenter);
    layout->addWidget(
        label(QStringLiteral("This part of Plovik isn't built yet."), Fonts::ui(14), Palette::textSecondary, panel), 0,
        Qt::AlignHCenter);
    if (close) {
        layout->addSpacing(14);
        *close = new GlassPillButton(QStringLiteral("Close"), GlassPillButton::Kind::secondary, panel);
        layout->addWidget(*close, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return panel;
}

class SheetHostWindow : public Backdrop {
public:
    SheetHostWindow() {
        (new TrafficLights(this))->move(20, 22);
        m_screen = placeholder(QStringLiteral("gauge.with.dots.needle.33percent"), QStringLiteral("Dashboard"));
        m_screen->setParent(this);
        m_host = new SheetHost(this);
        GlassPillButton* close = nullptr;
        QWidget* sheet = placeholder(QStringLiteral("sparkles"), QStringLiteral("Welcome to Plovik"), &close);
        sheet->setMinimumWidth(460);
        QObject::connect(close, &GlassPillButton::clicked, m_host, &SheetHost::dismiss);
        m_host->present({std::unique_ptr<QWidget>(sheet), [host = m_host] { host->dismiss(); }});
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_screen->setGeometry(0, 60, width(), height() - 60);
        m_screen->lower();
    }

private:
    QWidget* m_screen;
    SheetHost* m_host;
};

class TrafficLightsSheet : public Backdrop {
protected:
    void paintEvent(QPaintEvent* event) override {
        Backdrop::paintEvent(event);
        QPainter painter(this);
        struct State {
            const char* name;
            bool active;
            bool hovered;
        };
        const std::array<State, 3> states{
            {{"normal", true, false}, {"hovered", true, true}, {"inactive", false, false}}};
        painter.setFont(Fonts::ui(13, Fonts::Weight::semibold));
        for (size_t i = 0; i < states.size(); ++i) {
            const qreal top = 30 + static_cast<qreal>(i) * 90;
            painter.setPen(Palette::textSecondary);
            painter.drawText(QRectF(24, top, 90, 16), Qt::AlignVCenter, QString::fromLatin1(states[i].name));
            TrafficLights::paint(painter, QPointF(120, top), states[i].active, states[i].hovered);
            painter.save();
            painter.translate(220, top - 24);
            painter.scale(4, 4);
            TrafficLights::paint(painter, QPointF(0, 0), states[i].active, states[i].hovered);
            painter.restore();
        }
    }
};

}  // namespace

std::unique_ptr<QWidget> sheetHostShot() {
    return std::make_unique<SheetHostWindow>();
}

std::unique_ptr<QWidget> trafficLightsShot() {
    return std::make_unique<TrafficLightsSheet>();
}

}  // namespace plovik::shots
