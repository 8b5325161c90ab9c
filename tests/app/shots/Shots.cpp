#include "tests/app/shots/Shots.h"

#include "app/shell/MainWindow.h"
#include "tests/app/shots/ChromeShots.h"
#include "tests/app/support/ChartGallery.h"
#include "tests/app/support/KitGallery.h"

namespace plovik::shots {

const std::vector<Shot>& all() {
    static const std::vector<Shot> shots = {
        {QStringLiteral("skeleton"), QSize(1180, 820), [](AppContext& context) { return makeMainWindow(context); }},
        {QStringLiteral("kit-gallery"), QSize(1180, 820),
         [](AppContext&) { return std::make_unique<test::KitGallery>(); }},
        {QStringLiteral("kit-segmented-slide"), QSize(1180, 820),
         [](AppContext&) { return std::make_unique<test::KitGallery>(true); }},
        {QStringLiteral("sheet-host"), QSize(1180, 820), [](AppContext&) { return sheetHostShot(); }},
        {QStringLiteral("traffic-lights"), QSize(520, 300), [](AppContext&) { return trafficLightsShot(); }},
        {QStringLiteral("kit-tiles"), QSize(1280, 520),
         [](AppContext&) { return std::make_unique<test::TileGallery>(); }},
        {QStringLiteral("chart-gallery"), QSize(1500, 860),
         [](AppContext&) { return std::make_unique<test::ChartGallery>(); }},
    };
    return shots;
}

}  // namespace plovik::shots
