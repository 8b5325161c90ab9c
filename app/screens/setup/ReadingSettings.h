#pragma once

#include "app/screens/setup/FeatureRow.h"
#include "core/store/ScanSchedule.h"

#include <functional>

class QComboBox;

namespace plovik {

class AppContext;
class GlassPillButton;
class LibraryModel;

// The "Reading your logs" card: reading at start, the scan schedule and its notification, and the extra folders.
// The switches and the picker write their settings at once; the statuses follow the settings and the library.
class ReadingSettings final : public FeatureRows {
    Q_OBJECT

public:
    ReadingSettings(AppContext& context, LibraryModel& library, std::function<void()> showSources,
                    QWidget* parent = nullptr);

    FeatureSwitch* scanOnOpenSwitch() const { return m_scanOnOpen; }
    QComboBox* schedulePicker() const { return m_schedule; }
    FeatureSwitch* notifySwitch() const { return m_notify; }
    GlassPillButton* sourcesButton() const { return m_sources; }
    ScanSchedule schedule() const;

    // Redoes the schedule status and the switch it enables (the "Next:" time moves with the clock).
    void updateSchedule();
    void updateFolders();

private:
    AppContext& m_context;
    LibraryModel& m_library;
    FeatureSwitch* m_scanOnOpen = nullptr;
    QComboBox* m_schedule = nullptr;
    FeatureSwitch* m_notify = nullptr;
    GlassPillButton* m_sources = nullptr;
    FeatureRow* m_scheduleRow = nullptr;
    FeatureRow* m_foldersRow = nullptr;
};

}  // namespace plovik
