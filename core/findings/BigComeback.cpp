// F1: coming back to a big chat after its saved copy expired, so that the whole chat was saved again.

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/common/Saturating.h"
#include "core/findings/FindingRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace plovik {

std::optional<Finding> findingBigComeback(const std::vector<size_t>& chats, const RestartModel& restart,
                                          const FindingSettings& settings, const FindingStyle& style,
                                          const Analysis& analysis, const TimeWindow& period, ChatTitles* titles) {
    const int64_t comebackSize = analysis.settings().comeback;
    int64_t resavedTokens = 0;
    double resaveUSD = 0;
    double saving = 0;
    double freshStarts = 0;
    std::vector<Evidence> rows;

    for (const size_t c : chats) {
        if (analysis.maxContext(c) < comebackSize) continue;  // never big enough for a big comeback
        const ChatLog& chat = analysis.chats()[c];
        std::optional<int64_t> r;  // looked up at the chat's first comeback
        std::optional<std::string> title;  // only chats with a comeback need one
        const auto [begin, end] = analysis.replyRange(c, period);
        const bool inRange = analysis.inTimeOrder(c);  // then every reply of the range is in the period
        const std::span<const int64_t> contexts = analysis.contexts(c);
        for (size_t i = begin; i < end; ++i) {
            // The size and the comeback first, from the side-by-side facts: they rule out most replies without
            // reading them.
            if (contexts[i] < comebackSize || !analysis.isComeback(c, i)) continue;
            const Reply& reply = chat.replies[i];
            if (!(inRange || period.contains(reply.t))) continue;
            if (!r) r = restart(chat.project);
            const PriceTable::Entry* entry = analysis.priceEntry(c, i);
            const double resave = entry ? analysis.replyCost(c, i).reSave : 0;
            const double fresh = entry ? freshStartCost(*entry, *r, settings.handoffOutputTokens) : resave;
            resavedTokens = satAdd(resavedTokens, reply.cacheWrite);
            resaveUSD += resave;
            saving += std::max(resave - fresh, 0.0);
            freshStarts += static_cast<double>(reply.cacheWrite) / static_cast<double>(std::max<int64_t>(*r, 1));
            if (!title) title = titleOf(titles, analysis, c);
            rows.push_back({chat.file, chat.project, *title, reply.t,
                            style.tokens(reply.cacheWrite) + " saved again after " + gapText(reply.gap.value_or(0)) +
                                " \u00B7 " + style.usd(resave),
                            resave, fmt::format("{}#{}", chat.file, i)});
        }
    }
    if (rows.empty()) return std::nullopt;

    Finding finding;
    finding.kind = Finding::Kind::bigComeback;
    finding.tone = Finding::Tone::problem;
    finding.title =
        Plural::counted(static_cast<int64_t>(rows.size()), "comeback into a big chat", "comebacks into big chats");
    finding.detail = "Coming back after the saved chat expired re-saved " + style.tokens(resavedTokens) + " (" +
                     style.usd(resaveUSD) + "): as much as " + wholeText(std::round(freshStarts)) + " fresh starts.";
    finding.suggestion =
        "After a long break, start a fresh chat with a short hand-off note instead of carrying on a big one. "
        "Would have saved about " +
        style.usd(saving) + ".";
    finding.savingUSD = saving;
    finding.costUSD = resaveUSD;
    sortEvidence(rows);
    finding.evidence = std::move(rows);
    finding.action = "Start a fresh chat after a long break";
    return finding;
}

}  // namespace plovik
