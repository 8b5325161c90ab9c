#include "app/widgets/FlowLayout.h"
#include "tests/app/support/AppTest.h"

#include <QTest>
#include <QWidget>

#include <optional>
#include <vector>

Q_DECLARE_METATYPE(std::optional<int>)

namespace plovik {

class FlowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void placesAndFits_data() {
        QTest::addColumn<std::vector<QSize>>("sizes");
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<std::vector<QPoint>>("origins");
        QTest::addColumn<QSize>("fit");
        QTest::newRow("no items") << std::vector<QSize>{} << std::optional<int>(110) << std::vector<QPoint>{}
                                  << QSize(0, 0);
        // 50 + 6 + 50 ends exactly at 106, within 110: only the third item breaks.
        QTest::newRow("three of 50 in 110")
            << std::vector<QSize>{{50, 20}, {50, 24}, {50, 20}} << std::optional<int>(110)
            << std::vector<QPoint>{{0, 0}, {56, 0}, {0, 30}} << QSize(106, 50);
        QTest::newRow("ending exactly at the edge stays")
            << std::vector<QSize>{{50, 20}, {50, 20}} << std::optional<int>(106)
            << std::vector<QPoint>{{0, 0}, {56, 0}} << QSize(106, 20);
        QTest::newRow("open width: one row")
            << std::vector<QSize>{{50, 20}, {70, 10}, {30, 20}} << std::optional<int>()
            << std::vector<QPoint>{{0, 0}, {56, 0}, {132, 0}} << QSize(162, 20);
        // Never a break before a row's first item: the wide one stands alone and the fit is the width given.
        QTest::newRow("wider than the width")
            << std::vector<QSize>{{30, 20}, {200, 20}, {30, 20}} << std::optional<int>(100)
            << std::vector<QPoint>{{0, 0}, {0, 26}, {0, 52}} << QSize(100, 72);
    }
    void placesAndFits() {
        QFETCH(std::vector<QSize>, sizes);
        QFETCH(std::optional<int>, width);
        QFETCH(std::vector<QPoint>, origins);
        QFETCH(QSize, fit);
        const FlowPlacement placement = flowLayout(sizes, 6, width);
        QCOMPARE(placement.origins, origins);
        QCOMPARE(placement.size, fit);
    }

    void theLayoutPlacesItsWidgetsAndFollowsItsWidth() {
        QWidget holder;
        auto* flow = new FlowLayout(6, &holder);
        std::vector<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* item = new QWidget(&holder);
            item->setFixedSize(50, 20);
            flow->addWidget(item);
            items.push_back(item);
        }
        QCOMPARE(flow->heightForWidth(110), 46);
        QCOMPARE(flow->heightForWidth(200), 20);
        flow->setGeometry(QRect(10, 5, 110, 46));
        QCOMPARE(items[1]->geometry(), QRect(66, 5, 50, 20));
        QCOMPARE(items[2]->geometry(), QRect(10, 31, 50, 20));
    }
};

PLOVIK_APP_TEST(FlowLayoutTest);

}  // namespace plovik


#include "FlowLayoutTest.moc"
