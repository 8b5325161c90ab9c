#include "app/shell/TopBar.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/shell/TrafficLights.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/SoftShadow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace plovik {

namespace {

constexpr int kMarkSide = 30;
constexpr int kMarkGap = 10;
constexpr int kBrandHeight = 34;
constexpr int kGearSymbol = 19;

QFont brandFont() {
    QFont font = Fonts::ui(22, Fonts::Weight::heavy);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}

// The brand: the accent-gradient circle with the chart symbol, and "Plovik". Its glow is drawn by the bar, under it.
class BrandButton : public QAbstractButton {
public:
    explicit BrandButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Plovik"));
        setAccessibleName(QStringLiteral("Plovik menu"));
        setFocusPolicy(Qt::TabFocus);
        FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), height() / 2.0}; });
    }

    static QRectF mark(const QRect& rect) { return {0, (rect.height() - kMarkSide) / 2.0, kMarkSide, kMarkSide}; }

    QSize sizeHint() const override {
        const qreal text = QFontMetricsF(brandFont()).horizontalAdvance(QStringLiteral("Plovik"));
        return {kMarkSide + kMarkGap + static_cast<int>(std::ceil(text)) + 2, kBrandHeight};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = mark(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accentGradient(circle));
        painter.drawEllipse(circle);
        Symbols::draw(painter, circle, u"chart.bar.xaxis.ascending", 14, Qt::white);
        painter.setFont(brandFont());
        painter.setPen(isDown() ? Palette::textSecondary : Palette::textPrimary);
        painter.drawText(QRectF(kMarkSide + kMarkGap, 0, width() - kMarkSide - kMarkGap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Plovik"));
    }
};

// The settings gear: the symbol alone, the whole square clickable.
class GearButton : public QAbstractButton {
public:
    explicit GearButton(QWidget* parent) : QAbstractButton(parent) {
        setToolTip(TopBar::kGearToolTip);
        setAccessibleName(QStringLiteral("Settings"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The ring circles the symbol, as the help button's beside it does.
        FocusRing::follow(*this, [this] {
            const QPointF centre = QRectF(rect()).center();
            return FocusRing::Shape{
                QRectF(centre.x() - kGearSymbol / 2.0, centre.y() - kGearSymbol / 2.0, kGearSymbol, kGearSymbol),
                kGearSymbol / 2.0};
        });
    }
    QSize sizeHint() const override { return {TopBar::kGearSide, TopBar::kGearSide}; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(painter, QRectF(rect()), u"gearshape", kGearSymbol,
                      isDown() ? Palette::textSecondary : Palette::textPrimary);
    }
};

std::vector<GlassSegmented::Option> screenOptions() {
    std::vector<GlassSegmented::Option> options;
    for (const Screen screen : kAllScreens)
        options.push_back({QVariant(static_cast<int>(screen)), title(screen), symbol(screen)});
    return options;
}

GlassSegmented* makeTabs(bool labels, QWidget* parent) {
    auto* tabs = new GlassSegmented(parent);
    tabs->setOptions(screenOptions());
    tabs->setTextSize(13);
    tabs->setShowLabels(labels);
    return tabs;
}

int centredTop(int height, int childHeight) {
    return (height - childHeight) / 2;
}

}  // namespace

TopBar::TopBar(AppContext& context, Navigator& navigator, QWidget* parent)
    : QWidget(parent),
      m_navigator(navigator),
      m_lights(new TrafficLights(this)),
      m_brand(new BrandButton(this)),
      m_labelled(makeTabs(true, this)),
      m_icons(makeTabs(false, this)),
      m_gear(new GearButton(this)),
      m_help(new HelpButton(helpTopic(navigator.screen()), true, context.preferences(), context.commands(), this)) {
    setFixedHeight(kHeight);
    for (GlassSegmented* tabs : {m_labelled, m_icons})
        connect(tabs, &GlassSegmented::activated, &navigator,
                [&navigator](const QVariant& value) { navigator.setScreen(static_cast<Screen>(value.toInt())); });
    connect(&navigator, &Navigator::screenChanged, this, &TopBar::followScreen);
    connect(m_brand, &QAbstractButton::clicked, this, &TopBar::menuRequested);
    connect(m_gear, &QAbstractButton::clicked, &navigator, [&navigator] { navigator.setShowSettings(true); });
    followScreen(navigator.screen());
    m_icons->hide();
}

bool TopBar::tabsFit(int barWidth, int leading, int trailing, int tabsWidth) {
    return barWidth - leading - trailing - 2 * (2 * kSpacing + kMinimumSpacer) >= tabsWidth;
}

GlassSegmented* TopBar::tabs() const {
    return m_icons->isVisibleTo(this) ? m_icons : m_labelled;
}

int TopBar::leadingWidth() const {
    return kPadding + m_lights->sizeHint().width() + kLightsInset + kSpacing + m_brand->sizeHint().width();
}

int TopBar::trailingWidth() const {
    return m_gear->sizeHint().width() + kTrailingSpacing + m_help->sizeHint().width() + kPadding;
}

QSize TopBar::sizeHint() const {
    return {leadingWidth() + trailingWidth() + 2 * (2 * kSpacing + kMinimumSpacer) + m_labelled->sizeHint().width(),
            kHeight};
}

QSize TopBar::minimumSizeHint() const {
    return {leadingWidth() + trailingWidth() + 2 * (2 * kSpacing + kMinimumSpacer) + m_icons->sizeHint().width(),
            kHeight};
}

void TopBar::followScreen(Screen screen) {
    const QVariant value(static_cast<int>(screen));
    m_labelled->setSelection(value);
    m_icons->setSelection(value);
    m_help->setTopic(helpTopic(screen));
}

void TopBar::resizeEvent(QResizeEvent* /*event*/) {
    place();
}

void TopBar::place() {
    const int h = height();
    int x = kPadding;
    const QSize lights = m_lights->sizeHint();
    m_lights->setGeometry(x, centredTop(h, lights.height()), lights.width(), lights.height());
    x += lights.width() + kLightsInset + kSpacing;
    const QSize brand = m_brand->sizeHint();
    m_brand->setGeometry(x, centredTop(h, brand.height()), brand.width(), brand.height());

    int right = width() - kPadding;
    const QSize help = m_help->sizeHint();
    m_help->setGeometry(right - help.width(), centredTop(h, help.height()), help.width(), help.height());
    right -= help.width() + kTrailingSpacing;
    const QSize gear = m_gear->sizeHint();
    m_gear->setGeometry(right - gear.width(), centredTop(h, gear.height()), gear.width(), gear.height());

    const bool labelled = tabsFit(width(), leadingWidth(), trailingWidth(), m_labelled->sizeHint().width());
    GlassSegmented* shown = labelled ? m_labelled : m_icons;
    GlassSegmented* hidden = labelled ? m_icons : m_labelled;
    // The two spacers share what is left, so the tabs sit centred between the brand and the gear.
    const int from = leadingWidth() + 2 * kSpacing + kMinimumSpacer;
    const int to = width() - trailingWidth() - 2 * kSpacing - kMinimumSpacer;
    const QSize tabs = shown->sizeHint();
    shown->setGeometry(from + (to - from - tabs.width()) / 2, centredTop(h, tabs.height()), tabs.width(),
                       tabs.height());
    hidden->hide();
    shown->show();
}

void TopBar::paintEvent(QPaintEvent* /*event*/) {
    // The brand mark's green glow, under the brand, where the bar has room for all of it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark = BrandButton::mark(m_brand->rect()).translated(m_brand->pos());
    SoftShadow::draw(painter, mark, kMarkSide / 2.0, 6, Palette::faded(Palette::accentGreen, 0.4), QPointF(0, 2));
}

}  // namespace plovik
