#include "app/look/Fonts.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/Spring.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FocusProbe.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace plovik {
namespace {

using Option = GlassSegmented::Option;

// Three options with a symbol and one without.
std::vector<Option> options() {
    return {{QStringLiteral("a"), QStringLiteral("Dashboard"), QStringLiteral("gauge.with.needle.fill")},
            {QStringLiteral("b"), QStringLiteral("Findings"), QStringLiteral("lightbulb.fill")},
            {QStringLiteral("c"), QStringLiteral("Trend"), QStringLiteral("chart.xyaxis.line")},
            {QStringLiteral("d"), QStringLiteral("All time"), {}}};
}

std::unique_ptr<GlassSegmented> shownControl(bool showLabels, int size, const QVariant& selection) {
    auto control = std::make_unique<GlassSegmented>();
    control->setOptions(options());
    control->setTextSize(size);
    control->setShowLabels(showLabels);
    control->setSelection(selection);
    control->resize(control->sizeHint());
    control->show();
    if (!QTest::qWaitForWindowExposed(control.get())) return nullptr;
    return control;
}

// The control under a text field in an active window, the keyboard in the field.
struct ControlWindow {
    explicit ControlWindow(const QVariant& selection) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        field = new QLineEdit(&window);
        column->addWidget(field);
        control = new GlassSegmented(&window);
        control->setOptions(options());
        control->setSelection(selection);
        column->addWidget(control, 0, Qt::AlignLeft);
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::OtherFocusReason);
    }
    QWidget window;
    QLineEdit* field;
    GlassSegmented* control;
};

// The channel that leads a colour by the most over the others.
int greenLead(QRgb pixel) {
    return qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel));
}

QPoint centreOf(const QRectF& rect) {
    return rect.center().toPoint();
}

QVariantAnimation* slideOf(GlassSegmented& control) {
    return control.findChild<QVariantAnimation*>(QStringLiteral("slide"));
}

// Asks for the tooltip at `pos` as the pointer resting there would; whether the control answered.
bool askToolTip(QWidget& widget, QPoint pos) {
    QHelpEvent help(QEvent::ToolTip, pos, widget.mapToGlobal(pos));
    QApplication::sendEvent(&widget, &help);
    return help.isAccepted();
}

QString shownToolTip() {
    QTextDocument document;
    document.setHtml(QToolTip::text());
    return document.toPlainText();
}

}  // namespace

class GlassSegmentedTest : public QObject {
    Q_OBJECT

private slots:
    void modes_data() {
        QTest::addColumn<bool>("showLabels");
        QTest::addColumn<int>("size");
        QTest::newRow("labels, 13") << true << 13;
        QTest::newRow("symbols, 13") << false << 13;
        QTest::newRow("labels, 15") << true << 15;
        QTest::newRow("symbols, 15") << false << 15;
    }

    // A click inside a segment's capsule writes its option; a click in the track's padding, in the gap between two
    // segments or in the corner of a segment's box outside its capsule writes nothing.
    void clicksWriteTheirOptionInsideTheCapsuleOnly_data() { modes_data(); }
    void clicksWriteTheirOptionInsideTheCapsuleOnly() {
        QFETCH(bool, showLabels);
        QFETCH(int, size);
        const auto control = shownControl(showLabels, size, QStringLiteral("c"));
        QVERIFY(control);
        QSignalSpy activated(control.get(), &GlassSegmented::activated);
        const auto& segments = control->segments();
        QCOMPARE(segments.size(), size_t{4});
        for (size_t i = 0; i < segments.size(); ++i) {
            const QRectF box = segments[i].rect;
            for (const QPointF miss : {box.topLeft() + QPointF(1, 1), box.bottomRight() - QPointF(1, 1),
                                       QPointF(box.right() + 1, box.center().y())}) {
                QTest::mouseClick(control.get(), Qt::LeftButton, {}, miss.toPoint());
                QVERIFY2(activated.isEmpty(),
                         qPrintable(QStringLiteral("segment %1, miss at %2,%3").arg(i).arg(miss.x()).arg(miss.y())));
            }
            QTest::mouseClick(control.get(), Qt::LeftButton, {}, centreOf(box));
            QCOMPARE(activated.size(), 1);
            const QVariant written = activated.takeFirst().at(0);
            QCOMPARE(written, options()[i].value);
            QCOMPARE(control->selection(), options()[i].value);
        }
        QTest::mouseClick(control.get(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(activated.isEmpty());
    }

    // Clicking the selected segment assigns the same value again, and nothing moves.
    void clickingTheSelectedSegmentMovesNothing() {
        const auto control = shownControl(true, 13, QStringLiteral("b"));
        QVERIFY(control);
        QSignalSpy activated(control.get(), &GlassSegmented::activated);
        const QRectF before = control->highlightRect();
        QCOMPARE(before, control->segments()[1].rect);
        QTest::mouseClick(control.get(), Qt::LeftButton, {}, centreOf(before));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0), QVariant(QStringLiteral("b")));
        QCOMPARE(slideOf(*control)->state(), QAbstractAnimation::Stopped);
        QCOMPARE(control->highlightRect(), before);
    }

    // A new selection slides the highlight from the old segment to the new one on the spring: halfway in time
    // past the middle (a spring starts fast), at the end exactly on the new segment.
    void aNewSelectionSlidesTheHighlight() {
        const auto control = shownControl(true, 13, QStringLiteral("a"));
        QVERIFY(control);
        const QRectF from = control->segments()[0].rect;
        const QRectF to = control->segments()[3].rect;
        QTest::mouseClick(control.get(), Qt::LeftButton, {}, centreOf(to));
        QVariantAnimation* slide = slideOf(*control);
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        slide->pause();
        slide->setCurrentTime(0);
        QCOMPARE(control->highlightRect(), from);
        const int duration = slide->duration();
        QCOMPARE(duration, static_cast<int>(Springs::kSegmentSlide.duration().count()));
        slide->setCurrentTime(duration / 2);
        const qreal travelled =
            (control->highlightRect().center().x() - from.center().x()) / (to.center().x() - from.center().x());
        QVERIFY2(travelled > 0.8 && travelled < 1.01, qPrintable(QString::number(travelled)));
        slide->setCurrentTime(duration);
        QCOMPARE(control->highlightRect(), to);
        QCOMPARE(control->selection(), QVariant(QStringLiteral("d")));
    }

    // The highlight changes width on every frame of a slide between segments of different widths: the frames draw
    // the shadow of where it ends, stretched, and blur no shadow of their own; once it stops the shadow is its own.
    void aSlideBlursOneShadowForAllItsFrames() {
        const auto control = shownControl(true, 13, QStringLiteral("a"));
        QVERIFY(control);
        QVERIFY(control->segments()[0].rect.width() != control->segments()[3].rect.width());
        QTest::mouseClick(control.get(), Qt::LeftButton, {}, centreOf(control->segments()[3].rect));
        QVariantAnimation* slide = slideOf(*control);
        slide->pause();
        const uint64_t before = SoftShadow::imagesMade();
        for (int frame = 1; frame < 10; ++frame) {
            slide->setCurrentTime(slide->duration() * frame / 10);
            (void)control->grab();
        }
        QVERIFY(SoftShadow::imagesMade() - before <= 1);
        slide->setCurrentTime(slide->duration());
        const QImage stopped = control->grab().toImage();
        QVERIFY(SoftShadow::imagesMade() - before <= 1);  // the end's shadow, made on the first frame
        // The same as a control that never slid draws.
        const auto still = shownControl(true, 13, QStringLiteral("d"));
        QVERIFY(still);
        QCOMPARE(stopped, still->grab().toImage());
    }

    // Labels hidden: a segment with a symbol shows it alone and has its label as tooltip; one without a symbol
    // shows its text and has none. Labels shown: every segment shows its text, and none has a tooltip.
    void toolTipsOfBothModes_data() {
        QTest::addColumn<bool>("showLabels");
        QTest::addColumn<QStringList>("toolTips");
        QTest::newRow("labels hidden") << false
                                       << QStringList{QStringLiteral("Dashboard"), QStringLiteral("Findings"),
                                                      QStringLiteral("Trend"), QString()};
        QTest::newRow("labels shown") << true << QStringList{QString(), QString(), QString(), QString()};
    }
    void toolTipsOfBothModes() {
        QFETCH(bool, showLabels);
        QFETCH(QStringList, toolTips);
        const auto control = shownControl(showLabels, 13, QStringLiteral("a"));
        QVERIFY(control);
        for (qsizetype i = 0; i < toolTips.size(); ++i) {
            const GlassSegmented::Segment& segment = control->segments()[static_cast<size_t>(i)];
            const bool hasSymbol = !options()[static_cast<size_t>(i)].symbol.isEmpty();
            QCOMPARE(segment.showsSymbol, hasSymbol);
            QCOMPARE(segment.showsText, showLabels || !hasSymbol);
            QCOMPARE(segment.toolTip, toolTips[i]);
            const bool answered = askToolTip(*control, centreOf(segment.rect));
            QCOMPARE(answered, !toolTips[i].isEmpty());
            if (answered) {
                QVERIFY(QToolTip::isVisible());
                QCOMPARE(shownToolTip(), toolTips[i]);
            }
        }
        QToolTip::hideText();
    }

    // Tab reaches the control on its selected segment; Left and Right walk the segments without wrapping, the ring
    // going with them, and Return or Space chooses the one the ring is on.
    void theKeyboardWalksTheSegmentsAndChooses() {
        ControlWindow shown(QStringLiteral("b"));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        GlassSegmented* control = shown.control;
        QSignalSpy activated(control, &GlassSegmented::activated);
        QTest::keyClick(shown.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        const QImage onSelected = test::around(*control);
        QTest::keyClick(control, Qt::Key_Right);
        const QImage onNext = test::around(*control);
        QVERIFY(test::visiblyDifferent(onSelected, onNext) > 60);
        QVERIFY(activated.isEmpty());
        QCOMPARE(control->selection(), QVariant(QStringLiteral("b")));
        QTest::keyClick(control, Qt::Key_Right);
        QTest::keyClick(control, Qt::Key_Right);  // the last already: it stays
        QTest::keyClick(control, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().at(0), options()[3].value);
        QCOMPARE(control->selection(), options()[3].value);
        QTest::keyClick(control, Qt::Key_Home);
        QTest::keyClick(control, Qt::Key_Left);  // the first already
        QTest::keyClick(control, Qt::Key_Space);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.takeFirst().at(0), options()[0].value);
    }

    // Disabled, the control is faint and its selected segment loses the accent gradient; it takes no click, no
    // focus and no key.
    void aDisabledControlIsFaintAndTakesNoClickOrKey() {
        ControlWindow shown(QStringLiteral("b"));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        GlassSegmented* control = shown.control;
        const QPoint highlight = centreOf(control->segments()[1].rect) - QPoint(0, 6);  // above the text
        const QImage enabled = control->grab().toImage();
        control->setEnabled(false);
        const QImage disabled = control->grab().toImage();
        QVERIFY(greenLead(enabled.pixel(highlight)) > 40);
        QVERIFY(std::abs(greenLead(disabled.pixel(highlight))) < 12);
        int brightestEnabled = 0;
        int brightestDisabled = 0;
        for (int y = 0; y < enabled.height(); ++y)
            for (int x = 0; x < enabled.width(); ++x) {
                brightestEnabled = std::max(brightestEnabled, qGray(enabled.pixel(x, y)));
                brightestDisabled = std::max(brightestDisabled, qGray(disabled.pixel(x, y)));
            }
        QVERIFY2(brightestDisabled < brightestEnabled * 6 / 10,
                 qPrintable(QStringLiteral("%1 against %2").arg(brightestDisabled).arg(brightestEnabled)));

        QSignalSpy activated(control, &GlassSegmented::activated);
        QTest::mouseClick(control, Qt::LeftButton, {}, centreOf(control->segments()[0].rect));
        QTest::keyClick(shown.field, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != control);
        QTest::keyClick(control, Qt::Key_Space);
        QVERIFY(activated.isEmpty());
        QCOMPARE(control->selection(), QVariant(QStringLiteral("b")));
    }

    void aSelectionOutsideTheOptionsHighlightsNothing() {
        const auto control = shownControl(true, 13, QStringLiteral("b"));
        QVERIFY(control);
        const QSize size = control->size();
        control->setSelection(QStringLiteral("nowhere"));
        QVERIFY(control->highlightRect().isNull());
        for (const GlassSegmented::Segment& segment : control->segments()) QVERIFY(!segment.selected);
        QCOMPARE(control->sizeHint(), size);
        QCOMPARE(slideOf(*control)->state(), QAbstractAnimation::Stopped);
        // From nothing to a segment the highlight appears in place.
        control->setSelection(QStringLiteral("c"));
        QCOMPARE(control->highlightRect(), control->segments()[2].rect);
    }

    // Texts are never cut: every segment is as wide as its bold text plus its padding, so a long label widens the
    // control by its extra width.
    void longLabelsWidenTheControl() {
        GlassSegmented shortOne;
        GlassSegmented longOne;
        const QString longLabel = QStringLiteral("A label far longer than any screen name");
        shortOne.setOptions({{1, QStringLiteral("Week"), {}}, {2, QStringLiteral("Month"), {}}});
        longOne.setOptions({{1, QStringLiteral("Week"), {}}, {2, longLabel, {}}});
        const QFontMetricsF bold(Fonts::ui(13, Fonts::Weight::bold));
        const qreal extra = bold.horizontalAdvance(longLabel) - bold.horizontalAdvance(QStringLiteral("Month"));
        QVERIFY(std::abs(longOne.sizeHint().width() - shortOne.sizeHint().width() - extra) <= 1);
        QVERIFY(longOne.segments()[1].rect.width() >= bold.horizontalAdvance(longLabel) + 2 * 1.15 * 13 - 0.01);
        QCOMPARE(longOne.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
};

PLOVIK_APP_TEST(GlassSegmentedTest);

}  // namespace plovik

#include "GlassSegmentedTest.moc"
