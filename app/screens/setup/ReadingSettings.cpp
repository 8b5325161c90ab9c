/*
 * Builds the reading card's four rows and wires each control to the app's preferences or to the
 * sources callback. The two switches and the schedule picker write their preference on each user
 * change. After a schedule change, updateSchedule redoes the schedule row's status and the notify
 * switch's enabled state. updateFolders redoes the folders row's status whenever the library's
 * rows change. Both updates also run once at the end of the constructor, so every row starts with
 * a status.
 */
#include "app/screens/setup/ReadingSettings.h"

#include "app/look/Formatters.h"
#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassPillButton.h"

#include <QComboBox>

namespace plovik {

namespace {

const QString kOwnDatabase = QStringLiteral("Plovik's own database, in its app folder");

}  // namespace

ReadingSettings::ReadingSettings(AppContext& context, LibraryModel& library, std::function<void()> showSources,
                                 QWidget* parent)
    : FeatureRows(parent), m_context(context), m_library(library) {
    // The lambdas below capture this reference, so the context's preferences must outlive this
    // widget.
    Preferences& preferences = context.preferences();

    m_scanOnOpen = new FeatureSwitch(this);
    // The stored state is set before the toggled signal is connected, so showing it writes nothing
    // back.
    m_scanOnOpen->setChecked(preferences.switchOn(PreferenceKeys::scanOnOpen));
    connect(m_scanOnOpen, &QAbstractButton::toggled, this,
            [&preferences](bool on) { preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(on)); });
    addRow({QStringLiteral("arrow.clockwise"), Palette::accentBlue, QStringLiteral("Read new chats when Plovik opens"),
            QStringLiteral("Reads only the files that changed since last time. Switched off, Plovik reads when you "
                           "press Scan on Sources."),
            std::nullopt, Palette::textTertiary, kOwnDatabase},
           m_scanOnOpen);

    m_schedule = new QComboBox(this);
    FocusRing::followStandard(*m_schedule);
    m_schedule->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries the schedule's raw string as its data, which is what the preference stores
    // and what findData matches below.
    for (const ScanSchedule schedule : kAllScanSchedules)
        m_schedule->addItem(QString::fromUtf8(title(schedule)), QString::fromLatin1(toRaw(schedule)));
    // A stored raw string that matches no item gives index -1, which leaves the picker with no
    // selection.
    m_schedule->setCurrentIndex(m_schedule->findData(QString::fromLatin1(toRaw(schedule()))));
    // activated fires only on a user's choice, not on the setCurrentIndex above, so opening the
    // card never writes the preference; after writing, the status and the notify switch follow the
    // new schedule.
    connect(m_schedule, &QComboBox::activated, this, [this, &preferences](int index) {
        preferences.set(PreferenceKeys::scanSchedule, PreferenceValue::text(m_schedule->itemData(index).toString()));
        updateSchedule();
    });
    m_scheduleRow =
        addRow({QStringLiteral("calendar.badge.clock"), Palette::accentBlue, QStringLiteral("Scan on a schedule"),
                QStringLiteral("Reads new chats at a set time while Plovik is open. If it was closed then, it catches "
                               "up when it opens. Also refreshes the summary for Claude."),
                QString(), Palette::textTertiary, kOwnDatabase},
               m_schedule);

    m_notify = new FeatureSwitch(this);
    m_notify->setChecked(preferences.switchOn(PreferenceKeys::scheduleNotify));
    connect(m_notify, &QAbstractButton::toggled, this,
            [&preferences](bool on) { preferences.set(PreferenceKeys::scheduleNotify, PreferenceValue::boolean(on)); });
    addRow({QStringLiteral("bell.badge.fill"), Palette::accentAmber, QStringLiteral("Notify after a scheduled scan"),
            QStringLiteral("A desktop notification with the last 7 days' cost, red-line share and big comebacks.")},
           m_notify);

    m_sources = new GlassPillButton(QStringLiteral("Sources\u2026"), GlassPillButton::Kind::secondary, this);
    // The callback is moved into the lambda, so the connection holds the only copy of it.
    connect(m_sources, &QAbstractButton::clicked, this, [showSources = std::move(showSources)] { showSources(); });
    m_foldersRow = addRow({QStringLiteral("folder.fill"), Palette::accentMint, QStringLiteral("Extra folders"),
                           QStringLiteral("Folders besides Claude Code's own projects folder, such as copies of old "
                                          "logs."),
                           QString()},
                          m_sources);

    // Each change to the library's rows re-counts the extra folders.
    connect(&library, &LibraryModel::rowsChanged, this, &ReadingSettings::updateFolders);
    updateSchedule();
    updateFolders();
}

ScanSchedule ReadingSettings::schedule() const {
    // Reads the stored raw value each time rather than the picker's selection, with
    // kScanScheduleRaw passed as the default.
    return m_context.preferences().rawValue(PreferenceKeys::scanSchedule, kScanScheduleRaw);
}

void ReadingSettings::updateSchedule() {
    // Read once, so that the status and the enabled state agree on one schedule value.
    const ScanSchedule current = schedule();
    m_scheduleRow->setStatus(
        SettingsText::scheduleStatus(current, m_context.clock().now(),
                                     m_context.preferences().date(PreferenceKeys::lastScheduledScan), userLocale()),
        Palette::textTertiary);
    // Off keeps the notification's stored value; it is only greyed.
    m_notify->setEnabled(current != ScanSchedule::off);
}

void ReadingSettings::updateFolders() {
    // Counts from the library's current rows on each call, so this row keeps no state of its own
    // that could fall out of step.
    m_foldersRow->setStatus(SettingsText::extraFoldersStatus(m_library.rows()), Palette::textTertiary);
}

}  // namespace plovik
