/*
 * Builds the settings sheet for each SettingsShot. Most states use a SettingsHost: ShotModels
 * rebuilt before the SettingsView is made, a deep-surface background and, once the host is shown,
 * a queued jump to the state's section. The narrow state instead opens a whole MainWindow with
 * settings up and resizes its sheet on the next event-loop pass. Some states change the shared
 * models or preferences before returning, by removing the Claude folder bookmark, editing prices,
 * committing a typed price or setting a findings threshold. claudeCode and commentary leave the
 * switch and share a tail that keeps the bookmark first.
 */
#include "tests/app/shots/SettingsShots.h"

#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/setup/PriceEditor.h"
#include "app/screens/setup/PriceField.h"
#include "app/screens/setup/SettingsView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/SheetHost.h"
#include "tests/app/shots/ShotModels.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace plovik::shots {
namespace {

// The main window's part in the shot: the models the sheet is built from, the sheet scrolled to a section once it is
// laid out, and the sheet's background.
class SettingsHost final : public QWidget {
public:
    // rebuild() is waited for before the view is made, so the view's first layout already has the
    // rebuilt numbers.
    SettingsHost(AppContext& context, std::optional<SettingsSection> section) : m_section(section) {
        m_models = std::make_unique<ShotModels>(context);
        m_models->rebuild();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new SettingsView(m_models->environment(), this);
        layout->addWidget(m_view);
    }
    // The view is deleted here while m_models still exists; the QWidget base would delete it only
    // after the members are gone.
    ~SettingsHost() override { delete m_view; }
    InsightsModel& insights() const { return m_models->insights(); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), Palette::surfaceDeep); }
    // The jump is queued so that it runs after this show event returns. Activating the layout
    // first gives the view its final size, so jumpTo scrolls within the real geometry. Each show
    // queues the jump again.
    void showEvent(QShowEvent* /*event*/) override {
        // With no section, as for the top state, the sheet stays at its top.
        if (!m_section) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                layout()->activate();
                m_view->jumpTo(*m_section, false);
            },
            Qt::QueuedConnection);
    }

private:
    std::optional<SettingsSection> m_section;
    std::unique_ptr<ShotModels> m_models;
    SettingsView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> settings(AppContext& context, SettingsShot shot) {
    switch (shot) {
        case SettingsShot::top:
            return std::make_unique<SettingsHost>(context, std::nullopt);
        case SettingsShot::narrow: {
            // The main window with the sheet up, its edge dragged in until the sheet is 650 wide.
            auto window = std::make_unique<MainWindow>(context);
            // The window is the singleShot's context object, so the resize is dropped if the
            // window is deleted first. The zero delay lets it run on the next event-loop pass,
            // after the caller has the window.
            window->navigator().setShowSettings(true);
            MainWindow* shown = window.get();
            QTimer::singleShot(
                0, shown, [shown] { shown->root().sheets()->resizeSheet(QSize(650, SettingsView::kIdealHeight)); });
            return window;
        }
        case SettingsShot::notSetUp:
            // Other shots keep the fixture's .claude folder as the chosen one.
            context.preferences().remove(PreferenceKeys::claudeFolderBookmark);
            return std::make_unique<SettingsHost>(context, SettingsSection::claudeCode);
        case SettingsShot::money:
            return std::make_unique<SettingsHost>(context, SettingsSection::money);
        case SettingsShot::moneyEdited: {
            auto host = std::make_unique<SettingsHost>(context, SettingsSection::money);
            // The table is copied, edited in two places (the first entry's input rate set to 5 and
            // the web-search price set to 0.02) and set back as a whole.
            PriceTable prices = host->insights().prices();
            prices.entries[0].rate.input = 5;
            prices.webSearchUSD = 0.02;
            host->insights().setPrices(prices);
            return host;
        }
        case SettingsShot::refused: {
            auto host = std::make_unique<SettingsHost>(context, SettingsSection::money);
            // When the editor is found, its first field gets "1e308", is marked modified as typing
            // would leave it, and is committed. When no editor is found, the host is returned
            // unchanged.
            if (auto* editor = host->findChild<PriceEditor*>()) {
                PriceField* input = editor->field(0, 0);
                input->setText(QStringLiteral("1e308"));
                input->setModified(true);
                input->commit();
            }
            return host;
        }
        case SettingsShot::findings: {
            // Every other threshold keeps FindingSettings' default. Only trendChange is set to
            // 0.15, after the host exists, through the same insights model the view reads.
            FindingSettings settings;
            settings.trendChange = 0.15;
            auto host = std::make_unique<SettingsHost>(context, SettingsSection::findings);
            host->insights().setFindingSettings(settings);
            return host;
        }
        // Both states fall through to the shared tail below, which keeps the bookmark and then
        // picks the section from the state.
        case SettingsShot::claudeCode:
        case SettingsShot::commentary:
            break;
    }
    test::FixtureHome::keepClaudeFolderBookmark(context);
    return std::make_unique<SettingsHost>(
        context, shot == SettingsShot::claudeCode ? SettingsSection::claudeCode : SettingsSection::commentary);
}

}  // namespace plovik::shots
