// F2: chats that kept going past the red line, and what handing off at the first reply past it would have saved.

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/common/Saturating.h"
#include "core/findings/FindingRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

namespace plovik {

// Reports chats that went on replying after their context passed the red line. For each chat it
// finds the first reply over the line, then counts and prices that reply and the later ones inside
// the period. A chat is kept only when enough replies were sent there. The saving from a hand-off
// at that first reply is clamped at zero and added to a running total. Kept chats become evidence
// rows, and their totals fill one problem finding; with no kept chat there is no finding.
std::optional<Finding> findingRedLineOverrun(const std::vector<size_t>& chats, const RestartModel& restart,
                                             const FindingSettings& settings, const FindingStyle& style,
                                             const Analysis& analysis, const TimeWindow& period,
                                             ChatTitles* titles) {
    const int64_t redLine = analysis.settings().redLine;
    int64_t repliesPast = 0;
    double saving = 0;
    double cost = 0;
    std::vector<Evidence> rows;

    for (const size_t c : chats) {
        // A chat whose largest context never passes the red line is dropped before its contexts
        // are scanned.
        if (analysis.maxContext(c) <= redLine) continue;
        const ChatLog& chat = analysis.chats()[c];
        const std::span<const Instant> times = analysis.times(c);
        // The crossing is looked for in the whole chat: one that crossed before the period still counts.
        const std::span<const int64_t> contexts = analysis.contexts(c);
        const auto crossing =
            std::find_if(contexts.begin(), contexts.end(), [&](int64_t context) { return context > redLine; });
        if (crossing == contexts.end()) continue;
        // This is the index of the first reply over the red line, and the hand-off saving below is
        // worked out at this reply.
        const auto w = static_cast<size_t>(crossing - contexts.begin());

        int64_t m = 0;
        double chatCost = 0;
        int64_t largest = 0;
        const auto [begin, end] = analysis.replyRange(c, period);
        const bool inRange = analysis.inTimeOrder(c);
        // Counting starts at whichever comes later, the crossing or the period's first reply. With
        // w = 3 and a range of 5 to 9, replies 5 through 8 count.
        for (size_t j = std::max(w, begin); j < end; ++j) {
            // In a chat that is not in time order, the range may hold replies from outside the
            // period, so each reply's time is checked.
            if (!inRange && !period.contains(times[j])) continue;
            ++m;
            chatCost += analysis.replyUSD(c, j);
            largest = std::max(largest, contexts[j]);
        }
        if (m < settings.repliesAfterRedLine) continue;

        // The saving is clamped so that a hand-off that would have cost more adds nothing, rather
        // than lowering the total saving.
        const double chatSaving = std::max(
            handoffSaving(analysis, c, w, std::nullopt, restart(chat.project), settings.handoffOutputTokens, period),
            0.0);
        rows.push_back({chat.file, chat.project, titleOf(titles, analysis, c), times[w],
                        Plural::counted(m, "reply", "replies") + " after " + style.tokens(redLine) + ", up to " +
                            style.tokens(largest) + " \u00B7 extra " + style.usd(chatSaving),
                        chatSaving, chat.file});
        repliesPast = satAdd(repliesPast, m);
        saving += chatSaving;
        cost += chatCost;
    }
    if (rows.empty()) return std::nullopt;

    Finding finding;
    finding.kind = Finding::Kind::redLineOverrun;
    finding.tone = Finding::Tone::problem;
    finding.title = Plural::counted(static_cast<int64_t>(rows.size()), "chat", "chats") +
                    " kept going past " + style.tokens(redLine);
    finding.detail = Plural::counted(repliesPast, "reply was", "replies were") +
                     " sent over the red line, costing " + style.usd(cost) +
                     ". Every one re-reads the whole chat.";
    finding.suggestion =
        "When the status line turns red, ask Claude for a hand-off note and start a fresh chat. Would have saved "
        "about " +
        style.usd(saving) + ".";
    finding.savingUSD = saving;
    finding.costUSD = cost;
    sortEvidence(rows);
    finding.evidence = std::move(rows);
    finding.action = "Hand off when the status line turns red";
    return finding;
}

}  // namespace plovik
