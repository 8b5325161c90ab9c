/*
 * Turns a chat's stored records into compact JSON and back, and derives a chat's names from its
 * relative path. Each encode function has a decode partner, and the member names written by one
 * must match those read by the other. Decoding reads through decodeStored and checks each value's
 * shape with StrictJson. A wrong shape or an unknown kind name stops the whole decode through
 * StrictJson::fail, so nothing partial is returned.
 */
#include "core/logs/ChatLog.h"

#include "core/common/Errors.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"
#include "core/common/Text.h"

#include <cmath>
#include <limits>
#include <utility>

namespace plovik {

namespace {

// ---- decoding stored JSON -------------------------------------------------------------------------

JsonRef decodeStored(std::string_view json, std::string_view what) {
    // One decoder per thread, kept across calls, so decodes on different threads never share it.
    thread_local JsonDecoder decoder;
    return StrictJson::decode(decoder, json, what);
}

// A double the strict reader can read back: JSON has no NaN or infinities. A value this large only
// comes from a damaged log; keeping it finite keeps the rest of the chat loadable.
double finite(double value) {
    // NaN becomes 0, and an infinity becomes the largest finite double of the same sign: +inf
    // gives DBL_MAX and -inf gives -DBL_MAX.
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) return value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return value;
}

}  // namespace

// The five-minute part is what is left of cacheWrite after the one-hour part, taken through
// satSub. For example, cacheWrite 100 and cacheWrite1h 30 give 70.
int64_t Reply::cacheWrite5m() const { return satSub(cacheWrite, cacheWrite1h); }

// Joins the raw kind and the name with '|'. For example, kind skills and name "deploy" give
// "skills|deploy".
std::string StartupLoad::Part::id() const {
    std::string out(toRaw(kind));
    out += '|';
    out += name;
    return out;
}

int64_t StartupLoad::totalChars() const {
    int64_t total = 0;
    // Adds the parts through satAdd, so a list with no parts totals 0.
    for (const Part& part : parts) total = satAdd(total, part.chars);
    return total;
}

// Splits the path at every '/'. For example, "-home-x/abc/subagents/agent-1.jsonl" gives isHelper
// true, id "agent-1.jsonl" (up to 15 scalars of the full name), parent "abc", project "-home-x"
// and key "abc/agent-1".
ChatIdentity::ChatIdentity(std::string_view relativePath) {
    std::vector<std::string_view> components;
    for (size_t start = 0;;) {
        const size_t slash = relativePath.find('/', start);
        // When no slash is left, npos takes the rest of the text. A trailing '/' therefore yields
        // an empty last component.
        components.push_back(relativePath.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                        : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (std::string_view c : components)
        if (c == "subagents") isHelper = true;
    // The loop above always pushes at least one component, so back() has an element even for an
    // empty path.
    const std::string_view name = components.back();
    const std::string_view stem = name.ends_with(".jsonl") ? name.substr(0, name.size() - 6) : name;
    id = std::string(Text::prefixScalars(name, isHelper ? 15 : 8));
    // A helper needs at least three components to have a session folder two levels above its file.
    // With fewer, parent stays unset and key is the stem alone.
    const bool nested = isHelper && components.size() >= 3;
    const std::string_view session = nested ? components[components.size() - 3] : std::string_view{};
    if (nested) parent = std::string(Text::prefixScalars(session, 8));
    // Claude Code names a project folder after the absolute working folder with "/" as "-":
    // -home-ana-shop on Linux, -Users-ana-shop on macOS.
    project = "(folder)";
    // The first component that starts with '-' becomes the project. If no component does, the
    // project stays "(folder)".
    for (std::string_view c : components) {
        if (c.starts_with('-')) {
            project = std::string(c);
            break;
        }
    }
    key = nested ? std::string(session) + "/" + std::string(stem) : std::string(stem);
}

// ---- JSON forms ---------------------------------------------------------------------------------

std::string encodeStartupLoad(const StartupLoad& load) {
    JSONValue parts = JSONValue::array();
    for (const StartupLoad::Part& part : load.parts) {
        parts.push(JSONValue::object({{"kind", JSONValue::string(std::string(toRaw(part.kind)))},
                                      {"name", JSONValue::string(part.name)},
                                      {"chars", JSONValue::integer(part.chars)}}));
    }
    // Produces {"parts":[{"kind":…,"name":…,"chars":…},…]}, with the parts in list order.
    return JSONValue::object({{"parts", std::move(parts)}}).compact();
}

StartupLoad decodeStartupLoad(std::string_view json) {
    constexpr std::string_view what = "start load";
    // The root must be an object with a "parts" array, and every element must be an object with
    // all three members.
    const JsonRef root = StrictJson::object(decodeStored(json, what), what);
    StartupLoad load;
    for (JsonRef element : StrictJson::arrayMember(root, "parts", what).children()) {
        StrictJson::object(element, what, "a part");
        StartupLoad::Part part;
        const auto kind = startupKindFromRaw(StrictJson::string(element, "kind", what));
        // An unknown kind text rejects the whole load rather than skipping that one part.
        if (!kind) StrictJson::fail(what, "\"kind\" is not a known kind");
        part.kind = *kind;
        part.name = StrictJson::string(element, "name", what);
        part.chars = StrictJson::integer(element, "chars", what);
        load.parts.push_back(std::move(part));
    }
    return load;
}

std::string encodeCostRecords(const std::vector<CostRecord>& records) {
    JSONValue list = JSONValue::array();
    for (const CostRecord& record : records) {
        JSONValue object = JSONValue::object();
        object.add("run", JSONValue::integer(record.run));
        // "at" is written only when set. decodeCostRecords reads it back with optionalInteger, so
        // an absent value round-trips as unset.
        if (record.at) object.add("at", JSONValue::integer(*record.at));
        JSONValue usd = JSONValue::object();
        // Dollars go through finite so the compact text stays readable by the strict decoder.
        for (const auto& [model, dollars] : record.usd) usd.add(model, JSONValue::number(finite(dollars)));
        object.add("usd", std::move(usd));
        JSONValue searches = JSONValue::object();
        for (const auto& [model, count] : record.webSearches) searches.add(model, JSONValue::integer(count));
        object.add("webSearches", std::move(searches));
        list.push(std::move(object));
    }
    return list.compact();
}

std::vector<CostRecord> decodeCostRecords(std::string_view json) {
    constexpr std::string_view what = "cost records";
    const JsonRef root = StrictJson::array(decodeStored(json, what), what);
    std::vector<CostRecord> records;
    for (JsonRef element : root.children()) {
        StrictJson::object(element, what, "a record");
        CostRecord record;
        record.run = StrictJson::integer(element, "run", what);
        record.at = StrictJson::optionalInteger(element, "at", what);
        // "usd" and "webSearches" must both be present as objects, keyed by model. If a key
        // appears twice among the children, the later value is kept.
        for (JsonRef member : StrictJson::objectMember(element, "usd", what).children())
            record.usd[std::string(member.key())] = StrictJson::asNumber(member, what);
        for (JsonRef member : StrictJson::objectMember(element, "webSearches", what).children())
            record.webSearches[std::string(member.key())] = StrictJson::asInteger(member, what);
        records.push_back(std::move(record));
    }
    return records;
}

std::string encodeCommands(const std::map<std::string, CommandStat>& commands) {
    JSONValue object = JSONValue::object();
    // The map iterates in key order, so the output object lists commands sorted by name.
    for (const auto& [name, stat] : commands) {
        object.add(name, JSONValue::object({{"chars", JSONValue::integer(stat.chars)},
                                            {"runs", JSONValue::integer(stat.runs)},
                                            {"trimmed", JSONValue::integer(stat.trimmed)}}));
    }
    return object.compact();
}

std::map<std::string, CommandStat> decodeCommands(std::string_view json) {
    constexpr std::string_view what = "command statistics";
    const JsonRef root = StrictJson::object(decodeStored(json, what), what);
    std::map<std::string, CommandStat> commands;
    // Each member's key is the command name, and its value must be an object with chars, runs and
    // trimmed.
    for (JsonRef member : root.children()) {
        StrictJson::object(member, what, "a statistic");
        CommandStat stat;
        stat.chars = StrictJson::integer(member, "chars", what);
        stat.runs = StrictJson::integer(member, "runs", what);
        stat.trimmed = StrictJson::integer(member, "trimmed", what);
        commands[std::string(member.key())] = stat;
    }
    return commands;
}

std::string encodeLimitHits(const std::vector<LimitHit>& hits) {
    JSONValue list = JSONValue::array();
    for (const LimitHit& hit : hits) {
        JSONValue object = JSONValue::object();
        // Instants are stored as their microsecond counts. "resetsAt" is left out when unknown.
        object.add("t", JSONValue::integer(hit.t.micros));
        object.add("kind", JSONValue::string(std::string(toRaw(hit.kind))));
        if (hit.resetsAt) object.add("resetsAt", JSONValue::integer(hit.resetsAt->micros));
        list.push(std::move(object));
    }
    return list.compact();
}

std::vector<LimitHit> decodeLimitHits(std::string_view json) {
    constexpr std::string_view what = "plan-limit stops";
    const JsonRef root = StrictJson::array(decodeStored(json, what), what);
    std::vector<LimitHit> hits;
    for (JsonRef element : root.children()) {
        StrictJson::object(element, what, "a stop");
        LimitHit hit;
        hit.t = Instant{StrictJson::integer(element, "t", what)};
        const auto kind = limitKindFromRaw(StrictJson::string(element, "kind", what));
        // An unknown limit kind rejects the whole list.
        if (!kind) StrictJson::fail(what, "\"kind\" is not a known kind");
        hit.kind = *kind;
        if (auto resets = StrictJson::optionalInteger(element, "resetsAt", what)) hit.resetsAt = Instant{*resets};
        hits.push_back(hit);
    }
    return hits;
}

// A cause is stored as a bare JSON string; for example, compaction becomes "\"compaction\"".
std::string encodeResaveCause(ResaveCause cause) { return JSONValue::string(std::string(toRaw(cause))).compact(); }

ResaveCause decodeResaveCause(std::string_view json) {
    constexpr std::string_view what = "re-save cause";
    const JsonRef root = decodeStored(json, what);
    // The root must be a string, not an object or array, and its text must be one of the five raw
    // cause names.
    if (!root.isString()) StrictJson::fail(what, "it is not a text");
    const auto cause = resaveCauseFromRaw(root.node()->text);
    if (!cause) StrictJson::fail(what, "it is not a known cause");
    return *cause;
}

}  // namespace plovik
