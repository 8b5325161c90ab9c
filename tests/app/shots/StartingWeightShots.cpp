#include "tests/app/shots/StartingWeightShots.h"

#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/widgets/Backdrop.h"
#include "core/analysis/Analysis.h"
#include "core/store/Store.h"
#include "tests/app/shots/ShotModels.h"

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
        m_models = std::make_unique<ShotModels>(context);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new StartingWeightView(m_models->environment(), this);
        layout->addWidget(m_view);

        Analysis::Settings settings = m_models->insights().analysisSettings();
        settings.tz = FixedOffset{7200};
        const std::filesystem::path database =
            QFile::encodeName(LibraryModel::databasePath(context.folders())).toStdString();
        std::vector<ChatLog> chats = Store::init(database)->loadChats();
        if (!withStarts)
            for (ChatLog& chat : chats) chat.startup = {};
        RebuiltNumbers numbers;
        numbers.analysis = std::make_shared<const Analysis>(std::move(chats), settings);
        m_models->insights().applyRebuilt(std::move(numbers), 1);
        // The screen works its numbers out on the pool: the shot waits for them.
        const QDeadlineTimer deadline(10'000);
        while (!m_view->numbers() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ~StartingWeightHost() override { delete m_view; }

private:
    std::unique_ptr<ShotModels> m_models;
    StartingWeightView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> startingWeightView(AppContext& context, bool withStarts) {
    return std::make_unique<StartingWeightHost>(context, withStarts);
}

}  // namespace plovik::shots
