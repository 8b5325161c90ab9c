#include "app/look/Palette.h"
#include "app/widgets/Backdrop.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/HoverButton.h"
#include "app/widgets/KCard.h"
#include "app/widgets/MetricTile.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/FocusProbe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace plovik {
namespace {

// Makes the control in `parent`; every act of it adds one to `acted`.
using Make = std::function<QWidget*(QWidget& parent, int& acted, AppContext& context)>;

QWidget* button(QAbstractButton* made, int& acted) {
    QObject::connect(made, &QAbstractButton::clicked, made, [&acted] { ++acted; });
    return made;
}

// The least HoverButton: a filled rounded card.
class Card final : public HoverButton {
public:
    explicit Card(QWidget* parent) : HoverButton(parent) { setFixedSize(180, 60); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::white(hovered() ? 0.08 : 0.04));
    }
};

// A window over the backdrop with a text field, where the keyboard starts, and the control under it with room
// around it.
struct FocusWindow {
    FocusWindow(const Make& make, AppContext& context) {
        window.resize(560, 240);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        field = new QLineEdit(&window);
        column->addWidget(field);
        control = make(window, acted, context);
        column->addWidget(control, 0, Qt::AlignLeft);
        column->addStretch(1);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    Backdrop window;
    QLineEdit* field = nullptr;
    QWidget* control = nullptr;
    int acted = 0;
};

}  // namespace
}  // namespace plovik

Q_DECLARE_METATYPE(plovik::Make)

namespace plovik {

class FocusRingTest : public QObject {
    Q_OBJECT

private slots:
    // The controls on which Space and Return act.
    void actingControls_data() {
        QTest::addColumn<Make>("make");
        QTest::newRow("primary pill") << Make([](QWidget& parent, int& acted, AppContext&) {
            return button(new GlassPillButton(QStringLiteral("Export report"), GlassPillButton::Kind::primary, &parent),
                          acted);
        });
        QTest::newRow("secondary pill") << Make([](QWidget& parent, int& acted, AppContext&) {
            return button(new GlassPillButton(QStringLiteral("Copy summary"), GlassPillButton::Kind::secondary, &parent),
                          acted);
        });
        QTest::newRow("icon button") << Make([](QWidget& parent, int& acted, AppContext&) {
            return button(new GlassIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Check again"), &parent),
                          acted);
        });
        QTest::newRow("help button") << Make([](QWidget& parent, int& acted, AppContext& context) {
            return button(new HelpButton(QStringLiteral("trend"), false, context.preferences(), context.commands(),
                                         &parent),
                          acted);
        });
        QTest::newRow("tile with an action") << Make([](QWidget& parent, int& acted, AppContext&) {
            MetricTileSpec spec{QStringLiteral("Spent"), QStringLiteral("dollarsign.circle.fill"),
                                Palette::accentGreen, QStringLiteral("$12"), {}, QStringLiteral("In 7 days"), {},
                                {}, QStringLiteral("Findings"), [&acted] { ++acted; }};
            auto* tile = new MetricTile(std::move(spec), &parent);
            tile->setFixedSize(300, 150);
            return tile;
        });
        QTest::newRow("hover card") << Make([](QWidget& parent, int& acted, AppContext&) {
            return button(new Card(&parent), acted);
        });
        QTest::newRow("segmented") << Make([](QWidget& parent, int& acted, AppContext&) {
            auto* control = new GlassSegmented(&parent);
            control->setOptions({{QStringLiteral("7d"), QStringLiteral("7 days"), {}},
                                 {QStringLiteral("30d"), QStringLiteral("30 days"), {}},
                                 {QStringLiteral("all"), QStringLiteral("All time"), {}}});
            control->setSelection(QStringLiteral("30d"));
            QObject::connect(control, &GlassSegmented::activated, control, [&acted] { ++acted; });
            return control;
        });
    }

    // Tab shows the ring; focus from a click shows none, and a click takes the ring away.
    void keyboardFocusDrawsTheRingAndClickFocusDoesNot_data() {
        actingControls_data();
        QTest::newRow("slider") << Make([](QWidget& parent, int&, AppContext&) -> QWidget* {
            auto* card = new KCard(QStringLiteral("Red line"), QStringLiteral("Where a chat turns red."), 150,
                                   {50, 400}, Palette::accentBlue, QStringLiteral("K"), 10, &parent);
            card->setFixedWidth(360);
            return card->slider();
        });
    }
    void keyboardFocusDrawsTheRingAndClickFocusDoesNot() {
        QFETCH(Make, make);
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        FocusWindow shown(make, home.context());
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        QWidget* control = shown.control;
        shown.field->setFocus(Qt::OtherFocusReason);
        const QImage unfocused = test::around(*control);

        QTest::keyClick(shown.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        const QImage keyboard = test::around(*control);
        QVERIFY2(test::visiblyDifferent(unfocused, keyboard) > 60,
                 qPrintable(QString::number(test::visiblyDifferent(unfocused, keyboard))));
        QVERIFY(test::ringPixels(keyboard) > test::ringPixels(unfocused) + 40);

        shown.field->setFocus(Qt::OtherFocusReason);
        control->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);
        QCOMPARE(test::visiblyDifferent(unfocused, test::around(*control)), 0);

        shown.field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(shown.field, Qt::Key_Tab);
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(control->width() / 2, control->height() / 2));
        QCOMPARE(test::ringPixels(test::around(*control)), test::ringPixels(unfocused));
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(control->width() / 2, control->height() / 2));
    }

    void spaceAndReturnActOnTheFocusedControl_data() { actingControls_data(); }
    void spaceAndReturnActOnTheFocusedControl() {
        QFETCH(Make, make);
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        FocusWindow shown(make, home.context());
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(shown.field, Qt::Key_Tab);
        QWidget* control = shown.control;
        QCOMPARE(QApplication::focusWidget(), control);
        QTest::keyClick(control, Qt::Key_Space);
        QCOMPARE(shown.acted, 1);
        QTest::keyClick(control, Qt::Key_Return);
        QCOMPARE(shown.acted, 2);
        QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(shown.acted, 3);
        QTest::keyClick(control, Qt::Key_Return, Qt::ControlModifier);  // a shortcut's, not the control's
        QCOMPARE(shown.acted, 3);
    }
};

PLOVIK_APP_TEST(FocusRingTest);

}  // namespace plovik

#include "FocusRingTest.moc"
