/*
 * Checks that the text labels and tooltips show exactly the characters they were given. Markup
 * stays literal, line breaks become spaces in one-line labels, bidirectional controls are dropped,
 * and elision and wrapping keep within a width. `toolTipOf` sends a tooltip help event to a
 * widget, then parses whatever QToolTip shows as HTML. It reports the visible text and whether an
 * image fragment appeared. Tooltip checks need a widget shown and exposed first. QToolTip is
 * shared application-wide, so the test hides it afterwards.
 */
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace plovik {
namespace {

using namespace Qt::StringLiterals;

// If read as rich text, this would show a bold x and try to load an image from a local file; the
// tests expect the literal characters instead.
const QString kMarkup = QStringLiteral("<b>x</b><img src=\"file:///etc/hostname\">");

// What the tooltip shows, read back as a reader would: its text, and whether it holds an image.
struct ShownToolTip {
    QString text;
    // Set when any fragment of the parsed tooltip has an image format.
    bool hasImage = false;
};

// Sends the help event at the widget's centre, as a hovering pointer would. It then parses
// QToolTip's current text as HTML so escaped markup reads back as the characters typed.
ShownToolTip toolTipOf(QWidget& widget) {
    const QPoint pos = widget.rect().center();
    QHelpEvent help(QEvent::ToolTip, pos, widget.mapToGlobal(pos));
    QApplication::sendEvent(&widget, &help);
    ShownToolTip shown;
    // With no tooltip visible, the empty result makes the text comparison fail, so a missing
    // tooltip cannot pass.
    if (!QToolTip::isVisible()) return shown;
    QTextDocument document;
    document.setHtml(QToolTip::text());
    shown.text = document.toPlainText();
    // Walks every block and every fragment, so one image anywhere in the tooltip sets the flag.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat()) shown.hasImage = true;
    return shown;
}

}  // namespace

class TextLabelsTest : public QObject {
    Q_OBJECT

private slots:
    // Markup from a log shows as the characters typed, in every label and in a tooltip: nothing bold, nothing
    // loaded.
    void markupShowsAsTyped() {
        const PlainLabel plain(kMarkup);
        QCOMPARE(plain.text(), kMarkup);
        QCOMPARE(plain.textFormat(), Qt::PlainText);
        // Rendered as HTML the label would be one "x" wide.
        QVERIFY(plain.sizeHint().width() >= QFontMetricsF(plain.font()).horizontalAdvance(kMarkup) - 1);

        ElidedLabel elided(kMarkup);
        // At 1000 pixels the markup fits whole, so the shown text must equal the input with
        // nothing elided.
        elided.resize(1000, 20);
        QCOMPARE(elided.shownText(), kMarkup);

        const ClampedLabel clamped(kMarkup, 2);
        QCOMPARE(clamped.linesAt(1000), QStringList{kMarkup});

        QWidget widget;
        widget.resize(100, 40);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        TextLabels::setToolTip(widget, kMarkup);
        const ShownToolTip shown = toolTipOf(widget);
        QCOMPARE(shown.text, kMarkup);
        QVERIFY(!shown.hasImage);

        // The line break survives the HTML parse as a newline, and the italic tags stay literal
        // characters.
        TextLabels::setToolTip(widget, QStringLiteral("line one\n<i>line two</i>"));
        QCOMPARE(toolTipOf(widget).text, QStringLiteral("line one\n<i>line two</i>"));
        // The tooltip is hidden so it cannot carry over to later tests; an empty string must then
        // give an empty tooltip.
        QToolTip::hideText();
        QVERIFY(TextLabels::toolTip(QString()).isEmpty());
    }

    void elidedLabelCutsWhereAsked_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("ends");
        QTest::newRow("tail") << int(Qt::ElideRight) << QStringLiteral("/home/") << QStringLiteral("\u2026");
        QTest::newRow("middle") << int(Qt::ElideMiddle) << QStringLiteral("/home/") << QStringLiteral("session.jsonl");
    }
    void elidedLabelCutsWhereAsked() {
        QFETCH(int, mode);
        QFETCH(QString, starts);
        QFETCH(QString, ends);
        const QString path = QStringLiteral("/home/user/projects/-home-user-shop/a-rather-long-folder/session.jsonl");
        // The mode travels through the table as an int and is cast back to the elide mode.
        ElidedLabel label(path, static_cast<Qt::TextElideMode>(mode));
        label.resize(200, 20);
        const QString shown = label.shownText();
        QVERIFY2(shown.startsWith(starts) && shown.endsWith(ends) && shown.contains(u'\u2026'), qPrintable(shown));
        // The shown text fits 200 pixels while the size hint still asks for the full path, less
        // one pixel for rounding.
        QVERIFY(QFontMetricsF(label.font()).horizontalAdvance(shown) <= 200);
        QVERIFY(label.sizeHint().width() >= QFontMetricsF(label.font()).horizontalAdvance(path) - 1);

        label.setText(QStringLiteral("first line\nsecond line"));  // one line: breaks show as spaces
        label.resize(1000, 20);
        QCOMPARE(label.shownText(), QStringLiteral("first line second line"));
    }

    // A line cut to a width keeps its amount of money whole: what follows the amount gives way first, then what
    // leads to it.
    void anAmountOfMoneyIsNeverCut_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        const QString after = QStringLiteral("12 chats \u00b7 extra $23.45 \u00b7 mostly MCP tools (+12.5K)");
        const QString before = QStringLiteral("69% tool output and add-ons \u00b7 most from Read \u00b7 $13.88 (14%)");
        const QFontMetricsF metrics(QApplication::font());
        // Widths are rounded up so the exact target text always fits.
        const auto widthOf = [&metrics](const QString& text) { return int(std::ceil(metrics.horizontalAdvance(text))); };
        QTest::newRow("fits") << after << widthOf(after) << after;
        // With four pixels of slack, the text after the amount is dropped without an ellipsis.
        QTest::newRow("the text after goes") << after << widthOf(u"12 chats \u00b7 extra $23.45"_s) + 4
                                             << u"12 chats \u00b7 extra $23.45"_s;
        // At exactly this width, the lead-in gives way next, cut with an ellipsis before the
        // amount.
        QTest::newRow("then the text before")
            << after << widthOf(u"12 chats \u2026 $23.45"_s) << u"12 chats \u2026 $23.45"_s;
        // The share in brackets right after the amount stays with it.
        QTest::newRow("a share of the plan with it")
            << before << widthOf(u"69% tool \u2026 $13.88 (14%)"_s) << u"69% tool \u2026 $13.88 (14%)"_s;
        // Narrower than the amount itself, the amount and its share are still shown whole, wider
        // than asked.
        QTest::newRow("too narrow for the amount") << before << 10 << u"$13.88 (14%)"_s;
        // Without an amount, the line is cut at its tail like an ordinary elision.
        QTest::newRow("no amount") << u"no money in this line"_s << widthOf(u"no money\u2026"_s) + 2
                                   << u"no money\u2026"_s;
    }
    void anAmountOfMoneyIsNeverCut() {
        QFETCH(QString, line);
        QFETCH(int, width);
        QFETCH(QString, shown);
        QCOMPARE(TextLabels::elidedKeepingAmount(line, QFontMetricsF(QApplication::font()), width), shown);
    }

    // Text wraps at words up to the line limit; the last line allowed takes the rest and ends in an ellipsis when
    // it does not fit. The height follows.
    void clampedLabelStopsAtItsLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        const QString longText = QStringLiteral(
            "Fix the flaky scanner test that times out on the build machine when the disk is slow and the logs are "
            "large, then rerun everything");
        QTest::newRow("short") << QStringLiteral("Fix the scanner") << 2 << 1 << false;
        QTest::newRow("long, two lines") << longText << 2 << 2 << true;
        QTest::newRow("long, one line") << longText << 1 << 1 << true;
        QTest::newRow("line break kept") << QStringLiteral("first\nsecond") << 3 << 2 << false;
    }
    void clampedLabelStopsAtItsLines() {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        const ClampedLabel label(text, maxLines);
        const QStringList shown = label.linesAt(240);
        QCOMPARE(shown.size(), lines);
        QCOMPARE(shown.last().endsWith(u'\u2026'), cut);
        const QFontMetricsF metrics(label.font());
        for (const QString& line : shown) QVERIFY2(metrics.horizontalAdvance(line) <= 240, qPrintable(line));
        // Uncut lines, joined by spaces, must give back the whole text with its line breaks read
        // as spaces, so wrapping loses no words.
        if (!cut) QCOMPARE(shown.join(u' ').remove(u'\n'), QString(text).replace(u'\n', u' '));
        // The height is the line count times the line spacing, rounded up: two lines at 16.5
        // pixels give 33.
        QCOMPARE(label.heightForWidth(240), static_cast<int>(std::ceil(lines * metrics.lineSpacing())));
    }
    // The lines a width gave are kept for that width, yet a new text or font lays them out again.
    void clampedLabelLaysOutAgainForANewTextOrFont() {
        ClampedLabel label(QStringLiteral("Fix the scanner"), 3);
        QCOMPARE(label.linesAt(240).size(), 1);
        label.setText(
            QStringLiteral("Fix the flaky scanner test that times out on the build machine when the disk is "
                           "slow and the logs are large"));
        const QStringList twoOrMore = label.linesAt(240);
        QVERIFY(twoOrMore.size() > 1);
        QFont larger = label.font();
        // A font may be sized in pixels or points, and `pixelSize` is not positive for a
        // point-sized one, so whichever size is set is doubled.
        if (larger.pixelSize() > 0)
            larger.setPixelSize(larger.pixelSize() * 2);
        else
            larger.setPointSizeF(larger.pointSizeF() * 2);
        label.setFont(larger);
        // The same width must now give different lines, so lines kept from the smaller font were
        // not reused.
        QVERIFY(label.linesAt(240) != twoOrMore);
        QCOMPARE(label.heightForWidth(240),
                 static_cast<int>(std::ceil(label.linesAt(240).size() * QFontMetricsF(larger).lineSpacing())));
    }

    // A right-to-left override in a title would show the rest of it backwards: the labels and tooltips leave the
    // bidirectional controls out, so they draw exactly what the text without them draws.
    void bidiControlsDoNotReorderTheText() {
        // The text holds an override-and-pop pair and an isolate pair; `inOrder` is the same text
        // without them.
        const QString hostile = QStringLiteral("Fix the \u202Egnp.nigol\u202C page and \u2067this\u2069 one");
        const QString inOrder = QStringLiteral("Fix the gnp.nigol page and this one");
        // Each label is grabbed at 420 by 40 so the images can be compared pixel for pixel.
        const auto drawn = [](QWidget& widget) {
            widget.resize(420, 40);
            return widget.grab().toImage();
        };
        PlainLabel plain(inOrder);
        const QImage expected = drawn(plain);
        PlainLabel made(hostile);
        QCOMPARE(drawn(made), expected);
        // Setting text after construction must drop the controls just as the constructor does.
        PlainLabel set;
        set.setText(hostile);
        QCOMPARE(drawn(set), expected);

        ElidedLabel elidedPlain(inOrder);
        ElidedLabel elided(hostile);
        QCOMPARE(drawn(elided), drawn(elidedPlain));
        ClampedLabel clampedPlain(inOrder);
        ClampedLabel clamped(hostile);
        QCOMPARE(drawn(clamped), drawn(clampedPlain));
        QCOMPARE(TextLabels::toolTip(hostile), TextLabels::toolTip(inOrder));
    }
};

PLOVIK_APP_TEST(TextLabelsTest);

}  // namespace plovik

#include "TextLabelsTest.moc"
