/*
 * Builds the main window's models for one shot and waits until they are usable. The scanOnOpen
 * preference is switched off while the library opens and is then set back to what it was. The wait
 * ends once the library has stopped refreshing and the insights have read their markers, or it
 * throws after 60 seconds. The screen environment is made last, over the three models.
 */
#include "tests/app/shots/ShotModels.h"

#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <stdexcept>

namespace plovik::shots {

ShotModels::ShotModels(AppContext& context) {
    Preferences& preferences = context.preferences();
    const bool scanOnOpen = preferences.switchOn(PreferenceKeys::scanOnOpen);
    preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
    m_navigator = std::make_unique<Navigator>(preferences);
    m_library = std::make_unique<LibraryModel>(context);
    m_insights = std::make_unique<InsightsModel>(context);
    QDeadlineTimer deadline(60'000);
    while (m_library->refreshing() || !m_insights->markersRead()) {
        if (deadline.hasExpired())
            throw std::runtime_error("shot: the library did not open its store, or the markers were not read");
        // Each pass may block for up to 50 ms waiting for events, so the loop does not spin while
        // the store opens.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(scanOnOpen));
    m_environment =
        std::make_unique<ScreenEnvironment>(ScreenEnvironment{context, *m_navigator, *m_library, *m_insights});
}

ShotModels::~ShotModels() = default;

void ShotModels::rebuild() {
    bool done = false;
    // The callback sets a local flag that the loop checks. The loop has no deadline, so it waits
    // as long as the rebuild takes.
    m_insights->rebuild(m_library->store(), m_library->dataVersion(), [&done] { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace plovik::shots
