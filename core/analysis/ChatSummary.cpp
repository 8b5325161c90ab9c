#include "core/analysis/ChatSummary.h"

#include "core/analysis/Analysis.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <unordered_map>

namespace plovik {

namespace {

constexpr std::string_view kSynthetic = "<synthetic>";
constexpr std::string_view kNoModel = "?";
constexpr size_t kTitleWords = 4;
constexpr size_t kTitleLongest = 70;  // characters a title keeps whole
constexpr size_t kTitleCut = 69;      // characters a longer one is cut to, before the ellipsis
constexpr std::string_view kEllipsis = "\u2026";
constexpr size_t kGrowthPoints = 60;
constexpr double kWrite5mWeight = 1.25;

constexpr std::array<std::string_view, 7> kProjectMarkers = {"-Projects-", "-Developer-", "-Documents-", "-Desktop-",
                                                             "-src-",      "-code-",      "-repos-"};

struct CanonicalLess {
    bool operator()(const std::string& a, const std::string& b) const { return Text::compareCanonical(a, b) < 0; }
};

// Space separators and the tab: white space that does not break a line.
bool isHorizontalSpace(UChar32 c) {
    return c == U'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

std::string_view stripHorizontalSpace(std::string_view text) {
    const auto length = static_cast<int64_t>(text.size());
    std::optional<int64_t> begin;  // of the first scalar kept
    int64_t end = 0;               // after the last scalar kept
    for (int64_t i = 0; i < length;) {
        const int64_t at = i;
        UChar32 c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        // Of ASCII only the space and the tab are horizontal space: no property lookup for them.
        if (c < 0x80) {
            ++i;
            if (c == U' ' || c == U'\t') continue;
        } else {
            U8_NEXT(text.data(), i, length, c);
            if (isHorizontalSpace(c)) continue;
        }
        if (!begin) begin = at;
        end = i;
    }
    if (!begin) return {};
    return text.substr(static_cast<size_t>(*begin), static_cast<size_t>(end - *begin));
}

// The byte ends of the text's first kTitleCut and kTitleLongest characters (the whole text where it has fewer), as
// Text::prefixGraphemes finds them, in one walk and without a break iterator where every character stands alone:
// a character whose grapheme cluster break class is Other, Control, CR or LF is a cluster by itself, CR LF being the
// one pair, and no rule of extended grapheme clusters joins two such characters. Where the prefix or the character
// after it is of another class (marks, joiners, jamo, regional indicators, prepends) or is not valid UTF-8, the
// break iterator decides. Titles are taken for thousands of chats at a time, and most prompts stand alone.
struct TitleEnds {
    size_t cut = 0;
    size_t longest = 0;
};
static_assert(kTitleCut < kTitleLongest);

std::optional<TitleEnds> standaloneEnds(std::string_view text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    const auto length = static_cast<int32_t>(text.size());
    TitleEnds ends{text.size(), text.size()};
    int32_t i = 0;
    size_t taken = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) return std::nullopt;
        if (c >= 0x80) {
            const auto kind = static_cast<UGraphemeClusterBreak>(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
            if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_CR && kind != U_GCB_LF)
                return std::nullopt;
        }
        // A standalone character begins a cluster: the prefix before it is complete.
        if (taken == kTitleCut) ends.cut = static_cast<size_t>(start);
        if (taken == kTitleLongest) {
            ends.longest = static_cast<size_t>(start);
            return ends;
        }
        if (c == U'\r' && i < length && text[static_cast<size_t>(i)] == '\n') ++i;
        ++taken;
    }
    return ends;
}

TitleEnds titleEnds(std::string_view text) {
    if (const std::optional<TitleEnds> ends = standaloneEnds(text)) return *ends;
    return {Text::prefixGraphemes(text, kTitleCut).size(), Text::prefixGraphemes(text, kTitleLongest).size()};
}

// Pieces between U+0020 characters, empty ones not counted; stops counting at `enough`.
size_t wordsUpTo(std::string_view text, size_t enough) {
    size_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            if (++words == enough) break;
        }
    }
    return words;
}

// The last non-empty piece between "/" without its extension (cut at the last dot); a piece that would be left
// empty ("/x/.bashrc") stays whole.
std::string_view fileStem(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    const std::string_view piece = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = piece.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return piece;
    return piece.substr(0, dot);
}

// The most counted name, ties to the name that sorts first: the same whatever order the candidates come in.
template <typename Counts>
std::optional<std::string_view> mostCounted(const Counts& counts) {
    std::optional<std::string_view> best;
    int64_t bestCount = 0;
    for (const auto& [name, count] : counts) {
        if (!best || count > bestCount || (count == bestCount && Text::compareCanonical(name, *best) < 0)) {
            best = name;
            bestCount = count;
        }
    }
    return best;
}

// Replies per model name while one chat is summed. A chat has few names, so a short list is searched, and only
// when the reply's model differs from the previous reply's.
class ModelCounts {
public:
    // `sameAsLast`: the model is the one added last.
    void add(const std::optional<std::string>& model, bool sameAsLast) {
        if (!sameAsLast || m_counts.empty()) {
            const std::string_view name = model ? std::string_view(*model) : kNoModel;
            const auto found = std::find_if(m_counts.begin(), m_counts.end(),
                                            [name](const auto& entry) { return entry.first == name; });
            m_last = static_cast<size_t>(found - m_counts.begin());
            if (found == m_counts.end()) m_counts.emplace_back(name, 0);
        }
        ++m_counts[m_last].second;
    }
    std::optional<std::string_view> most() const { return mostCounted(m_counts); }

private:
    std::vector<std::pair<std::string_view, int64_t>> m_counts;
    size_t m_last = 0;
};

double costUnitsOf(const Reply& reply, double outputRatio) {
    const auto write5m = static_cast<double>(satSub(reply.cacheWrite, reply.cacheWrite1h));
    return outputRatio * static_cast<double>(reply.output) +
           ((kWrite5mWeight * write5m +
             (2 * static_cast<double>(reply.cacheWrite1h) + 0.1 * static_cast<double>(reply.cacheRead))) +
            static_cast<double>(reply.input));
}

// At most kGrowthPoints points: the largest context of each run of `step` replies.
std::vector<int64_t> growthOf(const std::vector<int64_t>& contexts) {
    const size_t n = contexts.size();
    const size_t step = std::max<size_t>(1, (n + kGrowthPoints - 1) / kGrowthPoints);
    std::vector<int64_t> points;
    points.reserve((n + step - 1) / step);
    for (size_t start = 0; start < n; start += step) {
        const size_t end = std::min(n, start + step);
        points.push_back(*std::max_element(contexts.begin() + static_cast<ptrdiff_t>(start),
                                           contexts.begin() + static_cast<ptrdiff_t>(end)));
    }
    return points;
}

}  // namespace

std::string ChatSummary::title(const std::optional<std::string>& firstPrompt,
                               const std::vector<std::string>& editedFiles, std::string_view chatID) {
    std::string_view candidate;
    if (firstPrompt && wordsUpTo(*firstPrompt, kTitleWords) >= kTitleWords) {
        candidate = *firstPrompt;
    } else if (auto name = ChatName::fromEditedFiles(editedFiles, 3)) {
        return std::move(*name);
    } else if (firstPrompt) {
        candidate = *firstPrompt;
    } else {
        return std::string(chatID);
    }
    const TitleEnds ends = titleEnds(candidate);
    if (ends.longest == candidate.size()) return std::string(candidate);
    std::string cut(stripHorizontalSpace(candidate.substr(0, ends.cut)));
    cut += kEllipsis;
    return cut;
}

std::optional<std::string> ChatSummary::editedName() const {
    return ChatName::fromEditedFiles(editedFiles, 3);
}

std::optional<double> ChatSummary::usdWithHelpers() const {
    if (!usd) return std::nullopt;
    return *usd + helperUSD;
}

std::optional<std::string> ChatName::fromEditedFiles(const std::vector<std::string>& paths, int64_t max) {
    std::vector<std::string> names;
    std::set<std::string, CanonicalLess> taken;
    for (const std::string& path : paths) {
        std::string name(fileStem(path));
        if (taken.insert(name).second) names.push_back(std::move(name));
    }
    if (names.empty()) return std::nullopt;
    const size_t shown = static_cast<size_t>(std::clamp<int64_t>(max, 0, static_cast<int64_t>(names.size())));
    std::string result;
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0) result += ", ";
        result += names[i];
    }
    if (shown < names.size()) result += " +" + std::to_string(names.size() - shown) + " more";
    return result;
}

std::string ProjectName::displayName(std::string_view project) {
    for (const std::string_view marker : kProjectMarkers) {
        const size_t at = project.rfind(marker);
        if (at != std::string_view::npos && at + marker.size() < project.size())
            return std::string(project.substr(at + marker.size()));
    }
    std::string_view last;
    for (size_t start = 0; start <= project.size();) {
        const size_t dash = std::min(project.find('-', start), project.size());
        if (dash > start) last = project.substr(start, dash - start);
        start = dash + 1;
    }
    return std::string(last.empty() ? project : last);
}

std::optional<std::string> mostUsedModel(const std::map<std::string, int64_t>& counts) {
    const auto best = mostCounted(counts);
    if (!best) return std::nullopt;
    return std::string(*best);
}

std::optional<ChatSummary> Analysis::summaryOf(size_t chat, const TimeWindow& window) const {
    const ChatFacts& facts = m_facts[chat];
    return summaryOf(m_chats[chat], m_priceEntries.data() + facts.firstEntry, facts.sorted, facts.background, window);
}

std::optional<ChatSummary> Analysis::chatSummary(const ChatLog& chat, const TimeWindow& window) const {
    for (size_t c = 0; c < m_chats.size(); ++c)
        if (m_chats.shared(c).get() == &chat) return summaryOf(c, window);
    // A chat from elsewhere: its prices are looked up here, once per model name.
    PriceLookup lookup(m_settings.prices);
    std::vector<uint32_t> entries;
    entries.reserve(chat.replies.size());
    bool sorted = true;
    for (size_t r = 0; r < chat.replies.size(); ++r) {
        const PriceTable::Entry* entry = lookup.entry(chat.replies[r].model);
        entries.push_back(entry ? static_cast<uint32_t>(entry - m_settings.prices.entries.data()) : kUnpriced);
        if (r > 0 && chat.replies[r].t < chat.replies[r - 1].t) sorted = false;
    }
    const auto steps = m_background.find(chat.file);
    return summaryOf(chat, entries.data(), sorted, steps == m_background.end() ? nullptr : &steps->second, window);
}

std::optional<ChatSummary> Analysis::summaryOf(const ChatLog& chat, const uint32_t* entries, bool sorted,
                                               const std::vector<BackgroundStep>* background,
                                               const TimeWindow& window) const {
    // In a chat in time order the replies of the window are one run, found by bisection.
    size_t begin = 0;
    size_t end = chat.replies.size();
    if (sorted) {
        const auto first = chat.replies.begin();
        auto before = [](Instant bound) { return [bound](const Reply& r) { return r.t < bound; }; };
        if (window.from)
            begin = static_cast<size_t>(std::partition_point(first, chat.replies.end(), before(*window.from)) - first);
        if (window.to)
            end = static_cast<size_t>(std::partition_point(first + static_cast<ptrdiff_t>(begin), chat.replies.end(),
                                                           before(*window.to)) -
                                      first);
    }

    const bool accurate = m_settings.rules == Rules::accurate;
    ChatSummary s;
    std::vector<int64_t> contexts;
    contexts.reserve(end - begin);
    ModelCounts models;
    const std::optional<std::string>* previousModel = nullptr;  // of the last counted reply
    const std::optional<std::string>* previousNamed = nullptr;  // of the last counted reply not "<synthetic>"
    for (size_t r = begin; r < end; ++r) {
        const Reply& reply = chat.replies[r];
        if (!sorted && !window.contains(reply.t)) continue;
        if (contexts.empty()) s.first = reply.t;
        s.last = reply.t;
        contexts.push_back(reply.context);

        const uint32_t index = entries[r];
        const PriceTable::Entry* entry = index == kUnpriced ? nullptr : &m_settings.prices.entries[index];
        double ratio = 5.0;
        if (accurate && entry && entry->rate.input > 0) ratio = entry->rate.output / entry->rate.input;
        s.costUnits += costUnitsOf(reply, ratio);
        double reSave = 0.0;
        if (entry) {
            const CostBreakdown cost = m_settings.prices.costWith(*entry, reply);
            s.usd = s.usd.value_or(0.0) + cost.total();
            reSave = cost.reSave;
        } else {
            s.unpricedReplies += 1;
        }
        if (isComeback(reply)) {
            s.comebacks.count += 1;
            s.comebacks.tokens = satAdd(s.comebacks.tokens, reply.cacheWrite);
            s.comebacks.usd += reSave;
        }
        // Replies mostly repeat the previous reply's model: compared once, that serves the counts and the switches.
        const bool sameModel = previousModel && *previousModel == reply.model;
        models.add(reply.model, sameModel);
        s.totalTokens = satAdd(s.totalTokens, satAdd(reply.context, reply.output));
        if (reply.compaction) s.compactions += 1;
        // "<synthetic>" replies are left out of the switches; no model is a model of its own.
        if (!reply.model || *reply.model != kSynthetic) {
            if (previousNamed && !(previousNamed == previousModel ? sameModel : *previousNamed == reply.model))
                s.modelSwitches += 1;
            previousNamed = &reply.model;
        }
        previousModel = &reply.model;
    }
    if (contexts.empty()) return std::nullopt;

    s.id = chat.file;
    s.chatID = chat.id;
    s.project = chat.project;
    s.isHelper = chat.isHelper;
    s.parent = chat.parent;
    s.replies = static_cast<int64_t>(contexts.size());
    for (const TypedMessage& typed : chat.typed)
        if (typed.t && typed.chars > 0 && window.contains(*typed.t)) s.typedMessages += 1;
    s.firstContext = contexts.front();
    s.maxContext = *std::max_element(contexts.begin(), contexts.end());
    s.growth = growthOf(contexts);
    s.medianContext = PythonCompat::median(std::move(contexts));
    if (const auto model = models.most()) s.model = std::string(*model);
    if (background) {
        for (const BackgroundStep& step : *background)
            if (window.contains(step.t)) s.backgroundUSD += step.usd;
    }
    s.firstPrompt = chat.firstPrompt;
    s.editedFiles = chat.editedFiles;
    return s;
}

std::vector<ChatSummary> Analysis::chatSummaries(const TimeWindow& window, const Executor& executor) const {
    // Each range of chats makes its rows apart; the rows are then put together in the chats' order.
    std::mutex partsMutex;
    std::map<size_t, std::vector<ChatSummary>> parts;  // by the range's first chat
    const auto weight = [this](size_t c) { return m_facts[c].count + 1; };
    runRanges(executor, m_chats.size(), weight, [&](size_t begin, size_t end) {
        std::vector<ChatSummary> part;
        part.reserve(end - begin);
        for (size_t c = begin; c < end; ++c)
            if (auto summary = summaryOf(c, window)) part.push_back(std::move(*summary));
        std::lock_guard lock(partsMutex);
        parts.emplace(begin, std::move(part));
    });
    std::vector<ChatSummary> summaries;
    if (parts.size() == 1) {
        summaries = std::move(parts.begin()->second);
    } else {
        size_t rows = 0;
        for (const auto& [begin, part] : parts) rows += part.size();
        summaries.reserve(rows);
        for (auto& [begin, part] : parts) std::move(part.begin(), part.end(), std::back_inserter(summaries));
    }

    // A helper's count and dollars reach its parent only when the parent, of the same project, is in the list too.
    struct Totals {
        int64_t count = 0;
        double usd = 0;
    };
    std::unordered_map<std::string, Totals> helpers;
    for (const ChatSummary& s : summaries) {
        if (!s.isHelper || !s.parent) continue;
        Totals& totals = helpers[s.project + "|" + *s.parent];
        totals.count += 1;
        totals.usd += s.usd.value_or(0.0);
    }
    if (!helpers.empty()) {
        std::string key;
        for (ChatSummary& s : summaries) {
            if (s.isHelper) continue;
            key.assign(s.project).append("|").append(s.chatID);
            if (const auto found = helpers.find(key); found != helpers.end()) {
                s.helpers = found->second.count;
                s.helperUSD = found->second.usd;
            }
        }
    }
    // The rows are large: their order is found on positions, and each row moves once.
    std::vector<size_t> order(summaries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&summaries](size_t a, size_t b) { return summaries[a].totalTokens > summaries[b].totalTokens; });
    // Row i takes the row at order[i], following each cycle of the permutation once.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        ChatSummary held = std::move(summaries[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t next = order[at];
            summaries[at] = std::move(summaries[next]);
            order[at] = at;
            at = next;
        }
        summaries[at] = std::move(held);
        order[at] = at;
    }
    return summaries;
}

}  // namespace plovik
