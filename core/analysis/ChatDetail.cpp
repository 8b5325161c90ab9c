/*
 * Builds the detail of one chat, found by its file. Each reply becomes a point with its context,
 * gap, cost and flags, and re-saves are tallied by cause. Composition counters become shares, and
 * images are grouped by source with the tokens the later replies carry. For a main chat, the
 * helper chats naming it as parent are listed, most expensive first.
 */
#include "core/analysis/ChatDetail.h"

#include "core/analysis/Analysis.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"

#include <algorithm>
#include <array>

namespace plovik {

namespace {

constexpr std::string_view kSynthetic = "<synthetic>";
constexpr std::string_view kToolPrefix = "tool:";
constexpr std::array<ImageRef::Source, 3> kImageGroupOrder = {ImageRef::Source::typed, ImageRef::Source::tool,
                                                              ImageRef::Source::other};

bool isSynthetic(const std::optional<std::string>& model) {
    return model && *model == kSynthetic;
}

// Shares of the composition counters and of the tool output, both of the non-tool total (at least 1); largest
// count first, equal counts by counter name.
void addComposition(const ChatLog& chat, ChatDetail& detail) {
    using Counter = std::pair<std::string_view, int64_t>;
    std::vector<Counter> plain;
    std::vector<Counter> tools;
    int64_t total = 0;
    for (const auto& [name, count] : chat.composition) {
        // Tool counters feed toolOutput, not the total, so tool shares can exceed 1.
        if (name.starts_with(kToolPrefix)) {
            tools.emplace_back(name, count);
        } else {
            plain.emplace_back(name, count);
            total = satAdd(total, count);
        }
    }
    const auto order = [](const Counter& a, const Counter& b) {
        if (a.second != b.second) return a.second > b.second;
        return Text::compareCanonical(a.first, b.first) < 0;
    };
    std::stable_sort(plain.begin(), plain.end(), order);
    std::stable_sort(tools.begin(), tools.end(), order);
    // A total of 0 or 1 divides by 1, so the shares are then the raw counts. With a:3 and b:1, the
    // total is 4 and the shares are 0.75 and 0.25; a tool count of 8 gives 2.0.
    const double divisor = total >= 2 ? static_cast<double>(total) : 1.0;
    for (const auto& [name, count] : plain)
        detail.composition.push_back({std::string(name), static_cast<double>(count) / divisor});
    for (const auto& [name, count] : tools)
        detail.toolOutput.push_back(
            {std::string(name.substr(kToolPrefix.size())), static_cast<double>(count) / divisor});
}

// Each image with a time is carried by the replies after it up to the next compaction after it (that compacting
// reply not included). Times are sorted once so that each image costs two bisections.
void addImages(const ChatLog& chat, ChatDetail& detail) {
    std::vector<int64_t> replies;
    std::vector<int64_t> compactions;
    replies.reserve(chat.replies.size());
    for (const Reply& reply : chat.replies) {
        replies.push_back(reply.t.micros);
        if (reply.compaction) compactions.push_back(reply.t.micros);
    }
    // Both lists are sorted, so bisection holds whatever order the log has.
    std::sort(replies.begin(), replies.end());
    std::sort(compactions.begin(), compactions.end());

    std::array<std::optional<ChatDetail::ImageGroup>, kImageGroupOrder.size()> groups;
    for (const ImageRef& image : chat.images) {
        if (!image.t) continue;
        const int64_t t = image.t->micros;
        const auto after = std::upper_bound(replies.begin(), replies.end(), t);
        auto until = replies.end();
        if (const auto next = std::upper_bound(compactions.begin(), compactions.end(), t); next != compactions.end())
            until = std::lower_bound(after, replies.end(), *next);
        const auto carriedBy = static_cast<int64_t>(until - after);

        const size_t slot = static_cast<size_t>(
            std::find(kImageGroupOrder.begin(), kImageGroupOrder.end(), image.source) - kImageGroupOrder.begin());
        // The group is created the first time its source appears; groups come out in
        // kImageGroupOrder's order.
        ChatDetail::ImageGroup& group = groups[slot] ? *groups[slot] : groups[slot].emplace();
        group.source = image.source;
        group.count += 1;
        if (image.tokens) {
            group.tokens = satAdd(group.tokens, *image.tokens);
            // Each carrying reply re-reads the image's tokens, so carried is tokens times
            // carriedBy.
            group.carried = satAdd(group.carried, satMul(*image.tokens, carriedBy));
        } else {
            // Images without a size count here and add nothing to tokens or carried.
            group.unknownSize += 1;
        }
    }
    for (auto& group : groups)
        if (group) detail.images.push_back(*group);
}

}  // namespace

std::optional<ChatDetail> Analysis::chatDetail(std::string_view file) const {
    // Linear search; of several chats with the same file, the first is used.
    const auto found =
        std::find_if(m_chats.begin(), m_chats.end(), [file](const ChatLog& chat) { return chat.file == file; });
    if (found == m_chats.end()) return std::nullopt;
    const auto c = static_cast<size_t>(found - m_chats.begin());
    const ChatLog& chat = *found;
    auto summary = summaryOf(c, {});
    // A chat for which summaryOf yields nothing has no detail.
    if (!summary) return std::nullopt;

    ChatDetail detail;
    detail.summary = std::move(*summary);
    detail.points.reserve(chat.replies.size());
    for (size_t r = 0; r < chat.replies.size(); ++r) {
        const Reply& reply = chat.replies[r];
        ReplyPoint& point = detail.points.emplace_back();
        point.index = static_cast<int64_t>(r);
        point.t = reply.t;
        point.context = reply.context;
        point.cacheWrite = reply.cacheWrite;
        point.gapMinutes = reply.gap;
        point.resave = reply.resave;
        point.compaction = reply.compaction;
        point.model = reply.model;
        point.comeback = isComeback(reply);
        if (r > 0) {
            const auto& previous = chat.replies[r - 1].model;
            // A change to or from the synthetic model does not count as a switch.
            point.modelSwitch = previous != reply.model && !isSynthetic(previous) && !isSynthetic(reply.model);
        }
        double reSave = 0.0;
        // Without a price entry, usd stays as constructed, and the re-save adds 0 dollars to its
        // cause.
        if (const PriceTable::Entry* entry = priceEntry(c, r)) {
            const CostBreakdown cost = m_settings.prices.costWith(*entry, reply);
            point.usd = cost.total();
            reSave = cost.reSave;
        }
        if (reply.resave) {
            // Amounts are keyed by re-save cause: the count, the tokens written to the cache and
            // the dollars of the re-save.
            PeriodSummary::Amount& amount = detail.resaves[*reply.resave];
            amount.count += 1;
            amount.tokens = satAdd(amount.tokens, reply.cacheWrite);
            amount.usd += reSave;
        }
    }
    addComposition(chat, detail);
    addImages(chat, detail);

    // The chats this one started: helper chats naming it as parent, in the same project.
    if (!chat.isHelper) {
        // Scans every chat; a helper must match both the parent id and the project.
        for (size_t h = 0; h < m_chats.size(); ++h) {
            const ChatLog& helper = m_chats[h];
            if (!helper.isHelper || helper.parent != chat.id || helper.project != chat.project) continue;
            if (auto helperSummary = summaryOf(h, {})) detail.helpers.push_back(std::move(*helperSummary));
        }
        // Unknown costs sort as 0; stable, so ties keep the chats' order.
        std::stable_sort(detail.helpers.begin(), detail.helpers.end(), [](const ChatSummary& a, const ChatSummary& b) {
            return a.usd.value_or(0.0) > b.usd.value_or(0.0);
        });
    }
    // A helper chat lists no helpers, so its count and helperUSD stay as the summary gave them,
    // plus nothing.
    detail.summary.helpers = static_cast<int64_t>(detail.helpers.size());
    for (const ChatSummary& helper : detail.helpers) detail.summary.helperUSD += helper.usd.value_or(0.0);
    return detail;
}

}  // namespace plovik
