#include "core/analysis/Analysis.h"

#include "core/analysis/ReplyRules.h"
#include "core/common/Errors.h"
#include "core/common/StrictJson.h"

#include <algorithm>
#include <ctime>

namespace plovik {

FixedOffset currentSystemOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    const int64_t seconds = local.tm_gmtoff;
    if (seconds <= -86'400 || seconds >= 86'400) return {};
    return {seconds};
}

Analysis::Analysis(std::vector<ChatLog> chats) : Analysis(std::move(chats), Settings{}) {}

Analysis::Analysis(std::vector<ChatLog> chats, Settings settings)
    : m_chats(prepare(std::move(chats), settings.rules)), m_settings(std::move(settings)) {
    if (m_settings.rules == Rules::accurate) m_background = backgroundUse(m_chats, m_settings.prices);
    PriceLookup lookup(m_settings.prices);
    m_facts.reserve(m_chats.size());
    for (const ChatLog& chat : m_chats) {
        ChatFacts& facts = m_facts.emplace_back();
        facts.firstEntry = m_priceEntries.size();
        for (size_t r = 0; r < chat.replies.size(); ++r) {
            const Reply& reply = chat.replies[r];
            const PriceTable::Entry* entry = lookup.entry(reply.model);
            m_priceEntries.push_back(entry ? static_cast<uint32_t>(entry - m_settings.prices.entries.data())
                                           : kUnpriced);
            facts.maxContext = std::max(facts.maxContext, reply.context);
            if (r > 0 && reply.t < chat.replies[r - 1].t) facts.sorted = false;
        }
    }
}

const PriceTable::Entry* Analysis::priceEntry(size_t chat, size_t reply) const {
    const uint32_t index = m_priceEntries[m_facts[chat].firstEntry + reply];
    return index == kUnpriced ? nullptr : &m_settings.prices.entries[index];
}

std::optional<std::pair<Instant, Instant>> Analysis::span() const {
    std::optional<std::pair<Instant, Instant>> result;
    for (const ChatLog& chat : m_chats) {
        if (chat.replies.empty()) continue;
        const Instant first = chat.replies.front().t;
        const Instant last = chat.replies.back().t;
        if (!result)
            result.emplace(first, last);
        else
            result = std::pair(std::min(result->first, first), std::max(result->second, last));
    }
    return result;
}

double Analysis::costUnits(const Reply& reply) const {
    double ratio = 5.0;
    if (m_settings.rules == Rules::accurate) ratio = m_settings.prices.outputRatio(reply.model).value_or(5.0);
    return costUnitsWith(reply, ratio);
}

double Analysis::costUnitsWith(const Reply& reply, double outputWeight) {
    // Grouped exactly as written so that every run gives the same bits.
    return outputWeight * static_cast<double>(reply.output) +
           (static_cast<double>(reply.input) +
            (1.25 * (static_cast<double>(reply.cacheWrite) - static_cast<double>(reply.cacheWrite1h)) +
             (2 * static_cast<double>(reply.cacheWrite1h) + 0.1 * static_cast<double>(reply.cacheRead))));
}

std::pair<size_t, size_t> Analysis::replyRange(size_t chat, const TimeWindow& window) const {
    const std::vector<Reply>& replies = m_chats[chat].replies;
    size_t begin = 0;
    size_t end = replies.size();
    if (!m_facts[chat].sorted) return {begin, end};
    auto before = [](Instant bound) { return [bound](const Reply& r) { return r.t < bound; }; };
    if (window.from)
        begin = static_cast<size_t>(std::partition_point(replies.begin(), replies.end(), before(*window.from)) -
                                    replies.begin());
    if (window.to)
        end = static_cast<size_t>(std::partition_point(replies.begin() + static_cast<ptrdiff_t>(begin), replies.end(),
                                                       before(*window.to)) -
                                  replies.begin());
    return {begin, end};
}

bool Analysis::isComeback(const Reply& reply) const {
    if (m_settings.rules == Rules::accurate) return reply.resave == ResaveCause::expiry;
    return isReferenceComeback(reply);
}

std::string encodeRules(Analysis::Rules rules) {
    return JSONValue::escaped(toRaw(rules));
}

Analysis::Rules decodeRules(std::string_view json) {
    constexpr std::string_view kWhat = "analysis rules";
    JsonDecoder decoder;
    const JsonRef value = StrictJson::decode(decoder, json, kWhat);
    const auto text = value.asText();
    if (!text) StrictJson::fail(kWhat, "it is not a text");
    const auto rules = rulesFromRaw(*text);
    if (!rules) StrictJson::fail(kWhat, "it is neither \"accurate\" nor \"reference\"");
    return *rules;
}

}  // namespace plovik
