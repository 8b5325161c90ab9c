#include "app/models/ScheduledScans.h"

#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/store/ScanSchedule.h"

#include <QPointer>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>
#include <utility>

namespace plovik {

namespace {

// 07:00 means 07:00 in the zone the program runs in now, on the Gregorian calendar.
std::unique_ptr<icu::Calendar> localCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

}  // namespace

ScheduledScans::ScheduledScans(Clock& clock, Preferences& preferences, Steps steps, QObject* parent)
    : QObject(parent), m_clock(clock), m_preferences(preferences), m_steps(std::move(steps)) {}

ScheduledScans::~ScheduledScans() {
    stop();
}

std::optional<Instant> ScheduledScans::referenceDate(const Preferences& preferences) {
    if (std::optional<Instant> last = preferences.date(PreferenceKeys::lastScheduledScan)) return last;
    return preferences.date(PreferenceKeys::scheduleStart);
}

void ScheduledScans::start() {
    if (m_timer) return;
    if (!referenceDate(m_preferences))
        m_preferences.set(PreferenceKeys::scheduleStart, PreferenceValue::date(m_clock.now()));
    m_timer = m_clock.repeating(kCheckInterval, this, [this] { check(); });
    check();
}

void ScheduledScans::stop() {
    if (!m_timer) return;
    m_clock.cancel(*m_timer);
    m_timer.reset();
}

void ScheduledScans::check() {
    if (!m_timer || isPassRunning()) return;
    const ScanSchedule schedule = m_preferences.rawValue(PreferenceKeys::scanSchedule, kScanScheduleRaw);
    const Instant now = m_clock.now();
    const std::unique_ptr<icu::Calendar> calendar = localCalendar();
    if (!calendar || !isDue(schedule, now, referenceDate(m_preferences), *calendar)) return;
    // Taken before the scan starts: a scan that fails, or is dropped because another one runs, is not tried
    // again within the same slot.
    m_preferences.set(PreferenceKeys::lastScheduledScan, PreferenceValue::date(now));
    ++m_pass;
    runStage(Stage::scanning);
}

void ScheduledScans::runStage(Stage stage) {
    // Read when the notification is due, so that switching it off during a long scan counts.
    if (stage == Stage::notifying && !m_preferences.switchOn(PreferenceKeys::scheduleNotify)) stage = Stage::idle;
    m_step = stage;
    if (stage == Stage::idle) {
        emit passEnded();
        return;
    }
    // A copy: the step may end up destroying this object, and with it m_steps.
    const Step step = stage == Stage::scanning     ? m_steps.scan
                      : stage == Stage::rebuilding ? m_steps.rebuild
                                                   : m_steps.notify;
    Done done = [self = QPointer<ScheduledScans>(this), pass = m_pass, stage] {
        if (self) self->advance(pass, stage);
    };
    if (step)
        step(std::move(done));
    else
        done();
}

void ScheduledScans::advance(uint64_t pass, Stage from) {
    if (pass != m_pass || from != m_step) return;
    switch (from) {
        case Stage::scanning:
            runStage(Stage::rebuilding);
            break;
        case Stage::rebuilding:
            runStage(Stage::notifying);
            break;
        case Stage::notifying:
            runStage(Stage::idle);
            break;
        case Stage::idle:
            break;
    }
}

}  // namespace plovik
