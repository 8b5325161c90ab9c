#pragma once

#include "app/models/Money.h"
#include "app/platform/Notifier.h"
#include "core/analysis/PeriodSummary.h"

#include <QString>

#include <optional>

namespace plovik {

// The notification that sums up the last 7 days after a scheduled scan. Each one replaces the one before.
namespace ScanNotification {

inline constexpr const char16_t* kIdentifier = u"plovik-scheduled";
inline constexpr const char16_t* kTitle = u"Plovik: your last 7 days";

// What the week cost, under the plan of `money` ("$3.20 API-equivalent", "$2.50 (12%) on Max 5×"); then, when
// the week has main replies, the share of them over the red line ("13% of replies over the red line"); then,
// when there were any, the big comebacks ("1 big comebacks"). The parts are joined by " · ". Counts are plain
// integers, without grouping, whatever the locale.
QString body(const PeriodSummary& lastSevenDays, const Money& money);

// Posts the notification for the summary of the last 7 days; with no summary (no numbers yet), nothing at all.
void post(const std::optional<PeriodSummary>& lastSevenDays, const Money& money, Notifier& notifier);

}  // namespace ScanNotification

}  // namespace plovik
