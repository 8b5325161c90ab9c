/*
 * Sums the token counts, cost units, typed messages and main-chat contexts of the replies handed
 * to it, and renders them as one totals block. referenceCostUnits weighs a reply's token kinds.
 * addReply adds every reply to the sums, and only main-chat replies to the contexts and comebacks.
 * block() derives totals, shares, per-message costs and context figures on each call, leaving the
 * per-count figures empty when their count is zero.
 */
#include "core/reports/ReferenceTotals.h"

#include "core/analysis/ReplyRules.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"

#include <algorithm>

namespace plovik {

namespace {

// Context limits are tested with "greater than", so a context of exactly this size is not over it.
constexpr int64_t kOver150k = 150000;
constexpr int64_t kOver300k = 300000;

JSONValue percentOrNull(int64_t part, int64_t whole) {
    return JSONValue::number(PythonCompat::intPercent(part, whole));
}

}  // namespace

double referenceCostUnits(const Reply& reply) {
    const auto cacheRead = static_cast<double>(reply.cacheRead);
    const auto cacheWrite1h = static_cast<double>(reply.cacheWrite1h);
    // Five-minute writes are all cache writes not marked one-hour. Example: write 1000 with 400
    // one-hour, read 2000, input 10 and output 100 gives 200 + 800 + 750 + 10 + 500 = 2260 units.
    const auto cacheWrite5m = static_cast<double>(satSub(reply.cacheWrite, reply.cacheWrite1h));
    const auto input = static_cast<double>(reply.input);
    const auto output = static_cast<double>(reply.output);
    return (((cacheRead * 0.1 + cacheWrite1h * 2.0) + cacheWrite5m * 1.25) + input) + output * 5.0;
}

void ReferenceTotals::addReply(const Reply& reply, bool mainChat) {
    ++m_replies;
    m_input = satAdd(m_input, reply.input);
    m_cacheRead = satAdd(m_cacheRead, reply.cacheRead);
    m_cacheWrite = satAdd(m_cacheWrite, reply.cacheWrite);
    m_cacheWrite1h = satAdd(m_cacheWrite1h, reply.cacheWrite1h);
    m_output = satAdd(m_output, reply.output);
    m_units += referenceCostUnits(reply);
    // Helper-chat replies stop here, after the shared sums.
    if (!mainChat) return;
    ++m_mainReplies;
    m_mainContexts.push_back(reply.context);
    if (isReferenceComeback(reply)) {
        ++m_comebacks;
        m_comebackResave = satAdd(m_comebackResave, reply.cacheWrite);
    }
}

void ReferenceTotals::addTyped(const TypedMessage& typed) {
    m_typedChars = satAdd(m_typedChars, typed.chars);
    if (typed.chars > 0) ++m_typedMessages;
}

JSONValue ReferenceTotals::block() const {
    // cacheWrite already holds the one-hour writes, so they are not added again.
    const int64_t total = satSum({m_cacheRead, m_cacheWrite, m_input, m_output});

    JSONValue tokens = JSONValue::object();
    tokens.add("total", JSONValue::integer(total));
    tokens.add("cache_read", JSONValue::integer(m_cacheRead));
    tokens.add("cache_write", JSONValue::integer(m_cacheWrite));
    tokens.add("cache_write_1h", JSONValue::integer(m_cacheWrite1h));
    tokens.add("cache_write_5m", JSONValue::integer(satSub(m_cacheWrite, m_cacheWrite1h)));
    tokens.add("input", JSONValue::integer(m_input));
    tokens.add("output", JSONValue::integer(m_output));

    // The typed share works with the exact quarter of the characters, not the truncated estimate.
    JSONValue shares = JSONValue::object();
    shares.add("cache_read", percentOrNull(m_cacheRead, total));
    shares.add("cache_write", percentOrNull(m_cacheWrite, total));
    shares.add("input", percentOrNull(m_input, total));
    shares.add("output", percentOrNull(m_output, total));
    shares.add("typed",
               JSONValue::number(PythonCompat::doublePercent(static_cast<double>(m_typedChars) * 0.25, total)));

    std::optional<int64_t> perTyped;
    std::optional<double> repliesPerTyped;
    // Both ratios stay empty when no typed message has characters, so nothing divides by zero.
    if (m_typedMessages > 0) {
        perTyped = PythonCompat::toInt(m_units / static_cast<double>(m_typedMessages));
        repliesPerTyped = PythonCompat::round1(static_cast<double>(m_replies) / static_cast<double>(m_typedMessages));
    }
    std::optional<int64_t> perReply;
    if (m_replies > 0) perReply = PythonCompat::toInt(m_units / static_cast<double>(m_replies));

    JSONValue maxContext;
    JSONValue over150k;
    JSONValue over300k;
    // With no main-chat reply the three context figures stay default JSON values.
    if (!m_mainContexts.empty()) {
        const auto n = static_cast<int64_t>(m_mainContexts.size());
        const auto above = [&](int64_t limit) {
            return static_cast<int64_t>(
                std::count_if(m_mainContexts.begin(), m_mainContexts.end(), [&](int64_t c) { return c > limit; }));
        };
        maxContext = JSONValue::integer(*std::max_element(m_mainContexts.begin(), m_mainContexts.end()));
        over150k = percentOrNull(above(kOver150k), n);
        over300k = percentOrNull(above(kOver300k), n);
    }

    JSONValue block = JSONValue::object();
    block.add("replies", JSONValue::integer(m_replies));
    block.add("main_replies", JSONValue::integer(m_mainReplies));
    block.add("typed_messages", JSONValue::integer(m_typedMessages));
    block.add("typed_chars", JSONValue::integer(m_typedChars));
    // Integer division truncates: 10 characters give an estimate of 2, while the share above works
    // with 2.5.
    block.add("typed_tokens_est", JSONValue::integer(m_typedChars / 4));
    block.add("tokens", std::move(tokens));
    block.add("token_shares_pct", std::move(shares));
    block.add("cost_units", JSONValue::integer(PythonCompat::toInt(m_units)));
    block.add("cost_per_typed_message", JSONValue::integer(perTyped));
    block.add("cost_per_reply", JSONValue::integer(perReply));
    block.add("median_context_main", JSONValue::integer(PythonCompat::median(m_mainContexts)));
    block.add("max_context_main", std::move(maxContext));
    block.add("pct_main_over_150k", std::move(over150k));
    block.add("pct_main_over_300k", std::move(over300k));
    block.add("comebacks_main", JSONValue::integer(m_comebacks));
    block.add("comeback_resave_main", JSONValue::integer(m_comebackResave));
    block.add("replies_per_typed_message", JSONValue::number(repliesPerTyped));
    return block;
}

}  // namespace plovik
