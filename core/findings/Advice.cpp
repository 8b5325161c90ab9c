// The advice: the ranked findings turned into a headline and a short list of actions.

#include "core/common/Text.h"
#include "core/findings/Finding.h"

namespace plovik {

namespace {

// The action with its first user-perceived character lowercased and the rest unchanged.
std::string lowercasedFirst(std::string_view action) {
    // The first extended grapheme cluster is lowercased as a whole, so a letter with combining
    // marks stays together. head.size() is its byte length, so the rest resumes at the next
    // cluster. An empty action gives an empty result.
    const std::string_view head = Text::prefixGraphemes(action, 1);
    return Text::lowercased(head).append(action.substr(head.size()));
}

}  // namespace

// One pass over the findings in the caller's order, so they must already be ranked. `lead` is the
// first problem finding that is not a trend, and items stop at `count`; a count of 0 or less gives
// no items but still a headline.
Advice buildAdvice(const std::vector<Finding>& findings, int64_t count, const FindingStyle& style) {
    Advice advice;
    const Finding* lead = nullptr;
    for (const Finding& finding : findings) {
        if (finding.tone != Finding::Tone::problem || finding.kind == Finding::Kind::trend) continue;
        if (!lead) lead = &finding;
        if (static_cast<int64_t>(advice.items.size()) < count)
            advice.items.push_back({finding.kind, finding.action, finding.title, finding.savingUSD});
    }

    // A lead with a saving of 12.3 and action "Start a fresh chat after a long break", in the
    // plain style, gives "Biggest win: start a fresh chat after a long break, worth about $12.30
    // in this period."
    if (!lead)
        advice.headline = "Nothing to fix: no habit crossed a threshold in this period.";
    else if (!lead->savingUSD)
        advice.headline = "Start with: " + lowercasedFirst(lead->action) + ".";
    else if (!style.showsMoney)
        advice.headline = "Biggest win: " + lowercasedFirst(lead->action) + ".";
    else
        advice.headline = "Biggest win: " + lowercasedFirst(lead->action) + ", worth about " +
                          style.usd(*lead->savingUSD) + " in this period.";

    // Only the first trend finding is appended, whatever its tone; good news adds ": keep going."
    // after the title.
    for (const Finding& finding : findings) {
        if (finding.kind != Finding::Kind::trend) continue;
        advice.headline += " " + finding.title + (finding.tone == Finding::Tone::good ? ": keep going." : ".");
        break;
    }
    return advice;
}

}  // namespace plovik
