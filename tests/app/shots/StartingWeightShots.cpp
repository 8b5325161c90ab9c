#include "tests/app/shots/StartingWeightShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/widgets/Backdrop.h"
#include "core/analysis/Analysis.h"
#include "core/store/Store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QVBoxLayout>

#include <memory>

namespace plovik::shots {
namespace {

// The models a screen is built from and the screen, on a backdrop; the screen goes first, the models outlive it.
class StartingWeightHost final : public Backdrop {
public:
    StartingWeightHost(AppContext& context, bool withStarts) {
        Preferences& preferences = context.preferences();
        // The fixture's store is scanned already: no scan.
        const bool scanOnOpen = preferences.switchOn(PreferenceKeys::scanOnOpen);
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        m_navigator = std::make_unique<Navigator>(preferences);
        m_library = std::make_unique<LibraryModel>(context);
        m_insights = std::make_unique<InsightsModel>(context);
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(scanOnOpen));

        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{context, *m_navigator, *m_library, *m_insights});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new StartingWeightView(*m_environment, this);
        layout->addWidget(m_view);

        Analysis::Settings settings = m_insights->analysisSettings();
        settings.tz = FixedOffset{7200};
        const std::filesystem::path database =
            QFile::encodeName(LibraryModel::databasePath(context.folders())).toStdString();
        std::vector<ChatLog> chats = Store::init(database)->loadChats();
        if (!withStarts)
            for (ChatLog& chat : chats) chat.startup = {};
        RebuiltNumbers numbers;
        numbers.analysis = std::make_shared<const Analysis>(std::move(chats), settings);
        m_insights->applyRebuilt(std::move(numbers), 1);
        // The screen works its numbers out on the pool: the shot waits for them.
        const QDeadlineTimer deadline(10'000);
        while (!m_view->numbers() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~StartingWeightHost() override { delete m_view; }

private:
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
    StartingWeightView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> startingWeightView(AppContext& context, bool withStarts) {
    return std::make_unique<StartingWeightHost>(context, withStarts);
}

}  // namespace plovik::shots
