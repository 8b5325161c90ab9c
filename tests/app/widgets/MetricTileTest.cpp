/*
 * Tests the metric tile's pure layout function, layoutMetricTile, and the MetricTile widget that
 * paints from it. The layout tests fix a spec and a width and check the rectangles, texts, scale
 * and height it returns. The widget tests cover clicks, tooltips, the value's cross-fade, and the
 * repaint after setSpec or resize, which must match a tile built afresh. Two smaller checks cover
 * UnknownText and where Sparkline places its last dot. The tile helper gives one baseline spec
 * that each test changes.
 */
#include "app/charts/MiniChart.h"
#include "app/charts/Sparkline.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/UnknownText.h"
#include "tests/app/support/AppTest.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace plovik {

namespace {

using Values = std::vector<double>;

// The padding on each side is (336 − 300) / 2 = 18. Taking the 12-point gap from 300 leaves 288,
// and 60 % of that is 172.8 and 40 % is 115.2.
constexpr double kWidth = 336;  // content 300: two columns of 172.8 and 115.2 beside the 12-point gap

// The baseline has a note, so any test that wants the trend line to decide the height must clear
// it.
MetricTileSpec tile(QString value = QStringLiteral("$12.40")) {
    MetricTileSpec spec;
    spec.label = QStringLiteral("Spent");
    spec.icon = QStringLiteral("dollarsign.circle.fill");
    spec.tint = Palette::accentGreen;
    spec.value = std::move(value);
    spec.note = QStringLiteral("API-equivalent dollars in the period");
    return spec;
}

}  // namespace

class MetricTileTest : public QObject {
    Q_OBJECT

private slots:
    void theTrendLineTakesItsShareFromTwoValues_data() {
        QTest::addColumn<Values>("spark");
        QTest::addColumn<double>("valueWidth");
        // With fewer than two values there is no trend line, and the value column takes the whole
        // 300-point content width.
        QTest::newRow("none") << Values{} << 300.0;
        QTest::newRow("one value: the number takes the width") << Values{4} << 300.0;
        QTest::newRow("two values") << Values{4, 6} << 172.8;
    }
    void theTrendLineTakesItsShareFromTwoValues() {
        QFETCH(Values, spark);
        QFETCH(double, valueWidth);
        MetricTileSpec spec = tile();
        spec.note.clear();  // a short leading column: the trail's least height decides
        spec.spark = spark;
        const MetricTileLayout layout = layoutMetricTile(spec, kWidth);
        QCOMPARE(layout.value.left(), MetricTileLayout::kPadding);
        QVERIFY(std::abs(layout.value.width() - valueWidth) < 1e-9);
        QCOMPARE(layout.spark.isEmpty(), spark.size() < 2);
        if (!layout.spark.isEmpty()) {
            // The trend line starts after the value column and the gap: 18 + 172.8 + 12 = 202.8.
            QVERIFY(std::abs(layout.spark.left() - (MetricTileLayout::kPadding + 172.8 + 12)) < 1e-9);
            QCOMPARE(layout.spark.top(), layout.value.top() + 6);
            QCOMPARE(layout.spark.height(), 44.0);
            // The 56 is the 6-point drop, the 44-point line, and a further 6 below it, then the
            // padding closes the tile.
            QCOMPARE(layout.height, layout.value.top() + 56 + MetricTileLayout::kPadding);
        } else {
            // With no trend line, no note and no change line, the tile ends at the value's bottom
            // plus the padding.
            QCOMPARE(layout.height, layout.value.bottom() + MetricTileLayout::kPadding);
        }
    }

    void theValueShrinksToSixtyPercentThenIsCut_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<bool>("shrinks");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("$12") << 200.0 << false << false;
        QTest::newRow("shrinks") << QStringLiteral("$12,345.67") << 150.0 << true << false;
        QTest::newRow("cut at 60 %") << QStringLiteral("$12,345,678,901.23") << 150.0 << true << true;
    }
    void theValueShrinksToSixtyPercentThenIsCut() {
        QFETCH(QString, value);
        QFETCH(double, columnWidth);
        QFETCH(bool, shrinks);
        QFETCH(bool, cut);
        // Adding the padding on both sides makes the content width exactly columnWidth.
        const MetricTileLayout layout = layoutMetricTile(tile(value), columnWidth + 2 * MetricTileLayout::kPadding);
        QCOMPARE(layout.valueScale < 1, shrinks);
        // The scale never goes below kMinValueScale, and the text is cut only once that floor is
        // reached.
        QVERIFY(layout.valueScale >= MetricTileLayout::kMinValueScale);
        QCOMPARE(layout.valueText != value, cut);
        if (cut) {
            QCOMPARE(layout.valueScale, MetricTileLayout::kMinValueScale);
            // U+2026 is the single-character ellipsis that ends a cut value.
            QVERIFY(layout.valueText.endsWith(QChar(0x2026)));
        }
    }

    // At every width a tile takes, the header and its link show whole: a crowded link moves under the label, a
    // long label wraps, and the value starts below both.
    void theHeaderAndItsLinkFitAtEveryWidth() {
        // The tile's own label font is used, so the wrap check measures what the tile draws.
        const QFontMetricsF labelMetrics(metricTileLabelFont());
        for (const QString& label : {QStringLiteral("API-equivalent cost"), QStringLiteral("Cost on Max 20\u00d7"),
                                     QStringLiteral("Cost on Pro")}) {
            MetricTileSpec spec = tile();
            spec.label = label;
            spec.link = QStringLiteral("Compare plans");
            // Every integer width from 160 to 600 is tried, which catches the widths where the
            // link first has to move under the label.
            for (int width = 160; width <= 600; ++width) {
                const MetricTileLayout layout = layoutMetricTile(spec, width);
                const QString at = label + QStringLiteral(" at ") + QString::number(width);
                QVERIFY2(layout.linkText == QStringLiteral("Compare plans ›"), qPrintable(at));
                QVERIFY2(layout.labelText == label.toUpper(), qPrintable(at));
                // inner is the right edge of the content, the width less one padding.
                const double inner = width - MetricTileLayout::kPadding;
                QVERIFY2(layout.link.left() >= MetricTileLayout::kPadding && layout.link.right() <= inner + 1e-9,
                         qPrintable(at));
                QVERIFY2(layout.label.right() <= inner + 1e-9, qPrintable(at));
                QVERIFY2(!layout.label.intersects(layout.link), qPrintable(at));
                // The label's words fit its rectangle once wrapped.
                const QRectF drawn =
                    labelMetrics.boundingRect(layout.label, Qt::AlignLeft | Qt::TextWordWrap, layout.labelText);
                // The half-point slack absorbs rounding in the font metrics.
                QVERIFY2(drawn.width() <= layout.label.width() + 0.5, qPrintable(at));
                QVERIFY2(drawn.height() <= layout.label.height() + 0.5, qPrintable(at));
                QVERIFY2(layout.value.top() >= std::max(layout.label.bottom(), layout.link.bottom()), qPrintable(at));
            }
        }
        // Where there is room, the link stays beside the label.
        MetricTileSpec spec = tile();
        spec.label = QStringLiteral("Cost on Max 5\u00d7");
        spec.link = QStringLiteral("Compare plans");
        // At 400 there is room for both, so the link shares the label's top line to its right.
        const MetricTileLayout wide = layoutMetricTile(spec, 400);
        QCOMPARE(wide.link.top(), wide.label.top());
        QVERIFY(wide.label.right() < wide.link.left());
    }

    void theHeaderAndTheChangeLine() {
        MetricTileSpec spec = tile();
        spec.label = QStringLiteral("straße");
        spec.link = QStringLiteral("See why");
        spec.delta = Delta{100.3, 100, Delta::Kind::Percent, false};
        const MetricTileLayout layout = layoutMetricTile(spec, kWidth);
        // The label is fully uppercased, so "ß" becomes "SS".
        QCOMPARE(layout.labelText, QStringLiteral("STRASSE"));
        QCOMPARE(layout.linkText, QStringLiteral("See why ›"));
        // The link sits flush with the content's right edge: 336 − 18 = 318.
        QCOMPARE(layout.link.right(), kWidth - MetricTileLayout::kPadding);
        QVERIFY(layout.label.right() < layout.link.left());
        // 100.3 against 100 is a 0.3 % rise. It reads as unchanged in the text but still takes the
        // colour.
        QCOMPARE(layout.deltaText, QStringLiteral("→ same as before"));
        QCOMPARE(layout.deltaColour, Palette::accentGreen);  // a real rise, too small to tell in the text
        QVERIFY(layout.delta.top() >= layout.value.bottom() + MetricTileLayout::kRowSpacing);
        QVERIFY(layout.note.top() >= layout.delta.bottom());

        spec.link.reset();
        spec.delta = Delta{std::nullopt, 100, Delta::Kind::Percent, false};
        const MetricTileLayout plain = layoutMetricTile(spec, kWidth);
        QVERIFY(plain.link.isEmpty());
        // Without a link, the label may run to the content's right edge.
        QCOMPARE(plain.label.right(), kWidth - MetricTileLayout::kPadding);
        // A change with no current value gives no change line, and the note moves up under the
        // value.
        QVERIFY(plain.delta.isEmpty());
        QCOMPARE(plain.note.top(), plain.value.bottom() + MetricTileLayout::kRowSpacing);
        // Nothing to compare with: the change line's room stays, under the note, so the tile is as tall as with one.
        spec.delta = Delta{125, 100, Delta::Kind::Percent, false};
        const double told = layoutMetricTile(spec, kWidth).height;
        for (const std::optional<double> before : {std::optional<double>(), std::optional<double>(0.0)}) {
            // Neither a missing before nor a before of 0 gives any text, since no percentage can
            // be taken of zero. Both keep the line's height.
            spec.delta = Delta{125, before, Delta::Kind::Percent, false};
            const MetricTileLayout untold = layoutMetricTile(spec, kWidth);
            QVERIFY(untold.deltaText.isEmpty());
            QCOMPARE(untold.note.top(), untold.value.bottom() + MetricTileLayout::kRowSpacing);
            QCOMPARE(untold.height, told);
        }
        spec.delta.reset();
        // With no change at all, the room for the line goes and the tile gets shorter.
        QVERIFY(layoutMetricTile(spec, kWidth).height < told);
    }

    // Beside a trend line in a tile of a row of six, the change line wraps whole onto a second line, the note and
    // the tile's height making room for it.
    void aLongChangeLineWrapsWhole() {
        MetricTileSpec spec = tile(QStringLiteral("46%"));
        // A before of 0 in points still gives a text, unlike the percent case above.
        spec.delta = Delta{0.46, 0.0, Delta::Kind::Points, true};
        spec.spark = {0.1, 0.4, 0.2, 0.46};
        const QString whole = *spec.delta->text();
        // This is the font the change line's height is checked against.
        const QFontMetricsF metrics(Fonts::ui(12, Fonts::Weight::semibold));
        const double line = metrics.height();
        const MetricTileLayout wide = layoutMetricTile(spec, 600);
        QCOMPARE(wide.deltaText, whole);
        QCOMPARE(wide.delta.height(), line);
        const MetricTileLayout narrow = layoutMetricTile(spec, 220);
        QCOMPARE(narrow.deltaText, whole);
        // Between 1.5 and 2.5 line heights means the text took exactly two lines.
        QVERIFY2(narrow.delta.height() > 1.5 * line && narrow.delta.height() < 2.5 * line,  // two lines
                 qPrintable(QString::number(narrow.delta.height())));
        // Wrapping the whole text into the rectangle it was given must not overflow its width.
        const QRectF drawn = metrics.boundingRect(narrow.delta, Qt::AlignLeft | Qt::TextWordWrap, whole);
        QVERIFY(drawn.width() <= narrow.delta.width() + 0.5);
        QVERIFY(narrow.note.top() >= narrow.delta.bottom());
        QVERIFY(narrow.height >= narrow.note.bottom() + MetricTileLayout::kPadding);
    }

    void aTileWithAnActionIsClickedInsideItsRoundedShapeOnly() {
        int runs = 0;
        MetricTileSpec spec = tile();
        spec.action = [&runs] { ++runs; };
        MetricTile button(spec);
        button.resize(300, 160);
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(runs, 1);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));  // outside the corner's curve
        // This point is three pixels in from the bottom-right corner of a 300 by 160 tile, outside
        // the rounded curve like (2, 2).
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(297, 157));
        QCOMPARE(runs, 1);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));  // inside it
        QCOMPARE(runs, 2);

        // A tile without an action takes no clicks, no Space key and no focus.
        MetricTile still(tile());
        still.resize(300, 160);
        QSignalSpy clicks(&still, &QAbstractButton::clicked);
        QTest::mouseClick(&still, Qt::LeftButton, {}, still.rect().center());
        QTest::keyClick(&still, Qt::Key_Space);
        QVERIFY(clicks.isEmpty());
        QCOMPARE(still.focusPolicy(), Qt::NoFocus);
    }

    void tooltipsNameTheReasonOverTheMarkAndElseTheLink() {
        MetricTileSpec spec = tile();
        // The reason contains markup, and the tooltip must hand it back exactly as typed.
        spec.unknownReason = QStringLiteral("No <b>prices</b> for this model");
        spec.link = QStringLiteral("Open");
        MetricTile still(spec);
        still.resize(300, 160);
        // The mark's point is read from the widget's current layout, so it follows the size set
        // above.
        const QPointF mark = still.currentLayout().unknownMark.center();
        QCOMPARE(still.toolTipAt(mark), *spec.unknownReason);
        QCOMPARE(still.toolTipAt({150, 150}), QString());  // no action: the link is no tooltip

        spec.action = [] {};
        still.setSpec(spec);
        QCOMPARE(still.toolTipAt(mark), *spec.unknownReason);
        // Once the tile has an action, the same point shows the link's text.
        QCOMPARE(still.toolTipAt({150, 150}), QStringLiteral("Open"));
        spec.link.reset();
        still.setSpec(spec);
        // With the link removed, that point has no tooltip at all.
        QCOMPARE(still.toolTipAt({150, 150}), QString());
    }

    void aChangedValueCrossFades() {
        MetricTile shown(tile(QStringLiteral("$1")));
        shown.resize(300, 160);
        shown.setSpec(tile(QStringLiteral("$2")));
        QVERIFY(!shown.valueFade());  // not on screen: nothing to fade
        shown.show();
        // The tile must really be exposed on screen before a change of value starts a fade.
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        shown.setSpec(tile(QStringLiteral("$3")));
        QVERIFY(shown.valueFade());
        // The fade runs for 250 ms.
        QCOMPARE(shown.valueFade()->duration(), 250);
        shown.setSpec(tile(QStringLiteral("$3")));  // the same value again starts nothing new
        // Setting the same value again leaves the fade at time 0.
        QCOMPARE(shown.valueFade()->currentTime(), 0);
    }

    // The tile's card is drawn once and copied on later paints: a new tint or size draws it anew.
    void theCardFollowsTheTintAndSize() {
        MetricTile reused(tile());
        reused.resize(300, 160);
        const QImage green = reused.grab().toImage();
        MetricTileSpec blue = tile();
        blue.tint = Palette::accentBlue;
        reused.setSpec(blue);
        MetricTile fresh(blue);
        fresh.resize(300, 160);
        // The two tints must really paint differently, or the comparisons below would prove
        // nothing.
        QVERIFY(fresh.grab().toImage() != green);
        // A tile whose tint changed paints the same pixels as one built with the new tint.
        QCOMPARE(reused.grab().toImage(), fresh.grab().toImage());
        reused.resize(320, 190);
        fresh.resize(320, 190);
        // After a resize, both the reused and the fresh tile draw their card again at the new
        // size.
        QCOMPARE(reused.grab().toImage(), fresh.grab().toImage());
    }

    // The tile keeps copies of its texts and value: after any change of what it shows, and back again, it paints
    // what a tile given those contents afresh paints.
    void aTileShowsItsContentsWhateverCameBefore_data() {
        QTest::addColumn<MetricTileSpec>("other");
        // Each row starts from the baseline plus a 125-against-100 change and alters one thing.
        const auto changed = [](const std::function<void(MetricTileSpec&)>& change) {
            MetricTileSpec spec = tile();
            spec.delta = Delta{125, 100, Delta::Kind::Percent, true};
            change(spec);
            return spec;
        };
        QTest::newRow("value") << changed([](MetricTileSpec& s) { s.value = QStringLiteral("$99.10"); });
        QTest::newRow("unknown") << changed([](MetricTileSpec& s) { s.unknownReason = QStringLiteral("no plan"); });
        QTest::newRow("label") << changed([](MetricTileSpec& s) { s.label = QStringLiteral("Cost"); });
        QTest::newRow("icon") << changed([](MetricTileSpec& s) { s.icon = QStringLiteral("chart.pie.fill"); });
        QTest::newRow("tint") << changed([](MetricTileSpec& s) { s.tint = Palette::accentBlue; });
        QTest::newRow("link") << changed([](MetricTileSpec& s) { s.link = QStringLiteral("See why"); });
        QTest::newRow("note") << changed([](MetricTileSpec& s) { s.note = QStringLiteral("Over all time."); });
        QTest::newRow("change") << changed([](MetricTileSpec& s) {
            s.delta = Delta{150, 100, Delta::Kind::Percent, true};
        });
        // This row differs from the baseline only in the change's last flag, which the row name
        // ties to the line's colour.
        QTest::newRow("change's colour") << changed([](MetricTileSpec& s) {
            s.delta = Delta{125, 100, Delta::Kind::Percent, false};
        });
    }

    void aTileShowsItsContentsWhateverCameBefore() {
        QFETCH(MetricTileSpec, other);
        MetricTileSpec first = tile();
        first.delta = Delta{125, 100, Delta::Kind::Percent, true};
        // afresh builds a new tile for every step, so nothing it paints can come from an earlier
        // state.
        const auto afresh = [](const MetricTileSpec& spec, QSize size) {
            MetricTile fresh(spec);
            fresh.resize(size);
            return fresh.grab().toImage();
        };
        MetricTile reused(first);
        // Back and forth between two contents and two heights, as a switch of period does.
        const std::vector<std::pair<MetricTileSpec, QSize>> steps = {
            {first, {300, 190}}, {other, {300, 190}}, {other, {300, 170}}, {first, {300, 190}}, {other, {300, 170}},
        };
        // Each step sets the spec before the size, and the result is compared in full pixels
        // against a new tile.
        for (const auto& [spec, size] : steps) {
            reused.setSpec(spec);
            reused.resize(size);
            QCOMPARE(reused.grab().toImage(), afresh(spec, size));
        }
        // The row must change the paint, or the loop above would pass without proving anything.
        QVERIFY(afresh(first, {300, 190}) != afresh(other, {300, 190}));
    }

    // The tile keeps the layouts it has worked out: new contents or a new width are laid out anew.
    void aNewSpecOrWidthIsLaidOutAnew() {
        MetricTile shown(tile(QStringLiteral("$1")));
        shown.resize(300, 160);
        // shortNote is the baseline height used to show that the longer note makes the tile grow.
        const int shortNote = shown.heightForWidth(300);
        QCOMPARE(shown.currentLayout().valueText, QStringLiteral("$1"));

        MetricTileSpec longer = tile(QStringLiteral("$2"));
        longer.note = QStringLiteral(
            "API-equivalent dollars in the period, from every priced reply of every chat "
            "and every helper agent it started");
        shown.setSpec(longer);
        QCOMPARE(shown.currentLayout().valueText, QStringLiteral("$2"));
        // heightForWidth rounds the layout's fractional height up to a whole pixel.
        QCOMPARE(shown.heightForWidth(300), static_cast<int>(std::ceil(layoutMetricTile(longer, 300).height)));
        QVERIFY(shown.heightForWidth(300) > shortNote);

        shown.resize(200, 160);
        // A new width alone makes the tile lay out again, shown by the note's rectangle matching a
        // layout worked out at 200.
        QCOMPARE(shown.currentLayout().note, layoutMetricTile(longer, 200).note);
    }

    void unknownTextStaysItalicAndShowsItsReasonAsTyped() {
        UnknownText mark(QStringLiteral("a <i>reason</i>"));
        QVERIFY(mark.font().italic());
        // A font set later keeps its weight but cannot take away the italic.
        mark.setFont(Fonts::ui(30, Fonts::Weight::heavy));
        QVERIFY(mark.font().italic());
        QCOMPARE(mark.font().weight(), QFont::ExtraBold);
        QCOMPARE(mark.text(), QStringLiteral("UNKNOWN"));
        // The tooltip is built from the reason as typed, markup included, through
        // TextLabels::toolTip.
        QCOMPARE(mark.toolTip(), TextLabels::toolTip(QStringLiteral("a <i>reason</i>")));
    }

    void theSparklinesLastDotStaysInsideItsBounds() {
        const Sparkline spark{{3, 9, 1, 12}, Palette::accentGreen};
        const charts::ChartSpec spec = spark.spec();
        // The spec holds two marks, and the first is a line with monotone interpolation.
        QCOMPARE(spec.marks.size(), size_t(2));
        QCOMPARE(std::get<charts::LineMark>(spec.marks[0]).interpolation, charts::Interpolation::Monotone);
        const QRectF bounds(0, 0, 120, 44);
        const charts::MiniChart::Frame frame = charts::MiniChart::frame(spec, bounds);
        // The last point, index 3 with the highest value 12, is where the dot sits against the
        // edge.
        const QPointF last = frame.pixelFor({3, 12});
        // The dot's radius is half of symbolDiameter(18).
        const double radius = charts::symbolDiameter(18) / 2;
        QVERIFY(bounds.contains(QRectF(last - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius))));
        // The frame pulls the right edge in by the radius, so the dot touches the bounds without
        // crossing them.
        QVERIFY(std::abs(last.x() - (bounds.right() - radius)) < 1e-9);
    }
};

PLOVIK_APP_TEST(MetricTileTest);

}  // namespace plovik

#include "MetricTileTest.moc"
