// F3: chats that ran on past a calendar day or past the reply limit, and what a fresh start at that point would
// have saved.

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/findings/FindingRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

namespace plovik {

namespace {

__extension__ typedef __int128 Wide;
constexpr int64_t kDayMicros = 86'400'000'000;

}  // namespace

std::optional<Finding> findingRunaway(const std::vector<size_t>& chats, const RestartModel& restart,
                                      const FindingSettings& settings, const FindingStyle& style,
                                      const Analysis& analysis, const TimeWindow& period, ChatTitles* titles) {
    const FixedOffset tz = analysis.settings().tz;
    const int64_t limit = settings.runawayRepliesInUse();
    double saving = 0;
    double cost = 0;
    std::vector<Evidence> rows;

    for (const size_t c : chats) {
        const ChatLog& chat = analysis.chats()[c];
        // The side-by-side times: a chat that does not run away is passed over without reading it or its replies.
        const std::span<const Instant> times = analysis.times(c);
        // The chat's replies in the period, in the chat's order: their number, the first and the last, the first
        // of a later day than the first, and the one at position `limit`. In a chat in time order they are the
        // range itself, and the first reply of a later day is found by bisection.
        const auto [begin, end] = analysis.replyRange(c, period);
        int64_t n = 0;
        size_t first = 0;
        size_t last = 0;
        int64_t firstDay = 0;
        std::optional<size_t> nextDay;
        std::optional<size_t> pastLimit;
        Instant lastTime;
        if (analysis.inTimeOrder(c)) {
            if (begin < end) {
                n = static_cast<int64_t>(end - begin);
                first = begin;
                last = end - 1;
                // A range that starts or ends with the chat takes that time from the analysis, not from the reply.
                const Instant firstTime = first == 0 ? analysis.firstReplyTime(c) : times[first];
                lastTime = last + 1 == times.size() ? analysis.lastReplyTime(c) : times[last];
                firstDay = firstTime.day(tz);
                // Local midnight after the first reply's day: a reply from then on lies on a later day.
                // In 128 bits: near the end of the 64-bit range that midnight is no longer an Instant.
                const Wide midnight = (Wide(firstDay) + 1) * kDayMicros - Wide(tz.seconds) * 1'000'000;
                // Only a chat whose last reply lies past that midnight has a later day to look for.
                if (!(Wide(lastTime.micros) < midnight)) {
                    const auto later = std::partition_point(
                        times.begin() + static_cast<ptrdiff_t>(begin), times.begin() + static_cast<ptrdiff_t>(end),
                        [&](Instant t) { return Wide(t.micros) < midnight; });
                    nextDay = static_cast<size_t>(later - times.begin());
                }
                if (n > limit) pastLimit = begin + static_cast<size_t>(limit);
            }
        } else {
            for (size_t i = begin; i < end; ++i) {
                const Instant t = times[i];
                if (!period.contains(t)) continue;
                if (n == 0) {
                    first = i;
                    firstDay = t.day(tz);
                } else if (!nextDay && t.day(tz) > firstDay) {
                    nextDay = i;
                }
                if (n == limit) pastLimit = i;
                last = i;
                lastTime = t;
                ++n;
            }
        }
        if (n == 0) continue;
        const int64_t span = lastTime.day(tz) - firstDay;
        if (!(span > 0 || n > limit)) continue;

        double chatCost = 0;
        const bool inRange = analysis.inTimeOrder(c);
        for (size_t i = first; i <= last; ++i) {
            if (!inRange && !period.contains(times[i])) continue;
            chatCost += analysis.replyUSD(c, i);
        }
        // Both candidates are in chat order, so the earlier is the smaller index.
        const size_t reset = nextDay && pastLimit ? std::min(*nextDay, *pastLimit) : nextDay ? *nextDay : *pastLimit;
        const double chatSaving = std::max(
            handoffSaving(analysis, c, reset, std::nullopt, restart(chat.project), settings.handoffOutputTokens, period),
            0.0);
        const std::string days = Plural::counted(std::max<int64_t>(span + 1, 1), "day", "days");
        rows.push_back({chat.file, chat.project, titleOf(titles, analysis, c), times[first],
                        Plural::counted(n, "reply", "replies") + " over " + days + " \u00B7 " + style.usd(chatCost), chatCost,
                        chat.file});
        saving += chatSaving;
        cost += chatCost;
    }
    if (rows.empty()) return std::nullopt;

    Finding finding;
    finding.kind = Finding::Kind::runaway;
    finding.tone = Finding::Tone::problem;
    finding.title = Plural::counted(static_cast<int64_t>(rows.size()), "runaway chat", "runaway chats");
    finding.detail = fmt::format("Chats that ran over more than one day or past {} replies cost ", limit) +
                     style.usd(cost) + ".";
    finding.suggestion =
        "Give each task its own chat. At the end of a day, ask for a hand-off note and start fresh tomorrow. Would "
        "have saved about " +
        style.usd(saving) + ".";
    finding.savingUSD = saving;
    finding.costUSD = cost;
    sortEvidence(rows);
    finding.evidence = std::move(rows);
    finding.action = "Keep one task per chat, and start fresh each day";
    return finding;
}

}  // namespace plovik
