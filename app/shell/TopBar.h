#pragma once

#include "app/models/Screen.h"

#include <QAbstractButton>
#include <QWidget>

namespace plovik {

class AppContext;
class GlassSegmented;
class HelpButton;
class Navigator;
class TrafficLights;

// The 60-pixel bar across the top of the main window, from left to right: the window's traffic lights, the brand
// (a button that opens the app menu), the tabs of the eight screens, the settings gear and the help button of the
// current screen. The tabs are the labelled segmented control when it fits between two 20-pixel spacers, else the
// icon-only one; both follow the navigator's screen. The bar's empty area is the window's title area (WindowFrame).
// Tab reaches the brand, the tabs, the gear and the help button in that order, each showing the focus ring; Space,
// Return or Enter on the brand or the gear acts as a click.
class TopBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 60;
    static constexpr int kPadding = 20;         // at both ends
    static constexpr int kSpacing = 16;         // between the groups
    static constexpr int kLightsInset = 6;      // after the traffic lights
    static constexpr int kMinimumSpacer = 20;   // on each side of the tabs
    static constexpr int kTrailingSpacing = 4;  // between the gear and the help button
    static constexpr int kGearSide = 34;
    static inline const QString kGearToolTip =
        QStringLiteral("Settings: what's on, what it writes, and its token impact (Ctrl+,)");

    TopBar(AppContext& context, Navigator& navigator, QWidget* parent = nullptr);

    // Whether tabs `tabsWidth` wide fit a bar `barWidth` wide whose leading group (lights and brand) is `leading`
    // wide and whose trailing group (gear and help) is `trailing` wide, with a spacer of at least 20 on each side.
    static bool tabsFit(int barWidth, int leading, int trailing, int tabsWidth);

    TrafficLights* lights() const { return m_lights; }
    QAbstractButton* brand() const { return m_brand; }
    GlassSegmented* labelledTabs() const { return m_labelled; }
    GlassSegmented* iconTabs() const { return m_icons; }
    // The tabs shown at the bar's present width.
    GlassSegmented* tabs() const;
    QAbstractButton* gear() const { return m_gear; }
    HelpButton* help() const { return m_help; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The brand was clicked: the app menu should open under it.
    void menuRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followScreen(Screen screen);
    void place();
    int leadingWidth() const;
    int trailingWidth() const;

    Navigator& m_navigator;
    TrafficLights* m_lights;
    QAbstractButton* m_brand;
    GlassSegmented* m_labelled;
    GlassSegmented* m_icons;
    QAbstractButton* m_gear;
    HelpButton* m_help;
};

}  // namespace plovik
