/*
 * Builds the help window and app icon shots. shotGroups copies the shipped help groups and fills
 * each empty bullet list and term list with sample lines that use bold and italic marks.
 * HelpWindowFrame stores the page in preferences, builds a HelpWindow over those groups on a deep
 * surface, and types any query into the sidebar search. AppIcons paints the application's window
 * icon at three sizes.
 */
#include "tests/app/shots/HelpShots.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/HelpTopic.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/help/HelpSidebar.h"
#include "app/screens/help/HelpWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik::shots {
namespace {

// The shipped help, each empty list given a few lines of stand-in text with the marks the real texts use.
std::vector<HelpGroup> shotGroups() {
    std::vector<HelpGroup> groups = HelpGroup::all();
    for (HelpGroup& group : groups) {
        for (HelpTopic& topic : group.topics) {
            for (HelpPart& part : topic.parts) {
                // Only empty lists are filled, so lists that already hold text keep it unchanged.
                if (part.kind == HelpPart::Kind::bullets && part.items.isEmpty())
                    part.items = {QStringLiteral("A **stand-in line** for the first point of this list, long enough "
                                                 "to wrap onto a second line in a narrow column."),
                                  QStringLiteral("A second point with *a word in italics*."),
                                  QStringLiteral("A short third point.")};
                if (part.kind == HelpPart::Kind::terms && part.pairs.empty())
                    part.pairs = {
                        {QStringLiteral("A term"), QStringLiteral("What the term means, in **plain** words.")},
                        {QStringLiteral("Another term"),
                         QStringLiteral("A longer meaning that goes on long enough to wrap onto another "
                                        "line beside its term.")}};
            }
        }
    }
    return groups;
}

// The help window as HelpWindowHost frames it.
class HelpWindowFrame final : public QWidget {
public:
    HelpWindowFrame(AppContext& context, const QString& page, const QString& query) {
        // The window colour is set to the deep surface and auto-filled so that it shows behind the
        // help window.
        QPalette dark = palette();
        dark.setColor(QPalette::Window, Palette::surfaceDeep);
        setPalette(dark);
        setAutoFillBackground(true);
        // The page is stored before the HelpWindow is constructed, so it is already in the
        // preferences while the window is built.
        context.preferences().set(PreferenceKeys::helpPage, PreferenceValue::text(page));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* window = new HelpWindow(
            context.preferences(), context.commands(), [] { return nullptr; }, shotGroups(), this);
        layout->addWidget(window);
        // An empty query leaves the search field untouched.
        if (!query.isEmpty()) window->sidebar()->searchField()->setText(query);
    }
};

class AppIcons final : public QWidget {
protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::surfaceDeep);
        const QIcon icon = QApplication::windowIcon();
        int x = 24;
        // The icons are laid left to right with 32 pixels between them, each centred vertically:
        // for sizes 256, 48 and 16, the x positions are 24, 312 and 392.
        for (const int side : {256, 48, 16}) {
            icon.paint(&painter, QRect(x, (height() - side) / 2, side, side));
            x += side + 32;
        }
    }
};

}  // namespace

std::unique_ptr<QWidget> helpWindowShot(AppContext& context, const QString& page, const QString& query) {
    return std::make_unique<HelpWindowFrame>(context, page, query);
}

std::unique_ptr<QWidget> appIconShot() {
    return std::make_unique<AppIcons>();
}

}  // namespace plovik::shots
