#pragma once

#include "core/common/Instant.h"
#include "core/common/RawValues.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

enum class ResaveCause { first, compaction, modelSwitch, expiry, other };
inline constexpr RawTable<ResaveCause, 5> kResaveCauseRaw = {{
    {ResaveCause::first, "first"},
    {ResaveCause::compaction, "compaction"},
    {ResaveCause::modelSwitch, "modelSwitch"},
    {ResaveCause::expiry, "expiry"},
    {ResaveCause::other, "other"},
}};
inline constexpr auto kAllResaveCauses = valuesOf(kResaveCauseRaw);
inline std::string_view toRaw(ResaveCause cause) { return rawOf(kResaveCauseRaw, cause); }
inline std::optional<ResaveCause> resaveCauseFromRaw(std::string_view raw) { return fromRawIn(kResaveCauseRaw, raw); }

// One billed answer of the model (one assistant message id).
struct Reply {
    std::optional<std::string> id;
    Instant t;
    std::optional<std::string> model;
    int64_t input = 0;
    int64_t cacheRead = 0;
    int64_t cacheWrite = 0;    // both lifetimes together
    int64_t cacheWrite1h = 0;  // the part written with the one-hour lifetime
    int64_t output = 0;
    int64_t outputLast = 0;  // output as finally known (raised by later lines of the same id, accurate mode)
    int64_t context = 0;     // input + cacheRead + cacheWrite
    std::optional<double> gap;  // minutes since the previous reply of the file
    bool compaction = false;
    std::optional<std::string> speed;
    std::optional<std::string> geo;
    int64_t webSearches = 0;
    double ttlMinutes = 60;
    std::optional<ResaveCause> resave;

    int64_t cacheWrite5m() const;
    bool operator==(const Reply&) const = default;
};

struct TypedMessage {
    std::optional<Instant> t;
    int64_t chars = 0;
    bool operator==(const TypedMessage&) const = default;
};

struct ImageRef {
    enum class Source { typed, other, tool };
    std::optional<Instant> t;
    Source source = Source::typed;
    std::optional<int64_t> tokens;
    bool operator==(const ImageRef&) const = default;
};
inline constexpr RawTable<ImageRef::Source, 3> kImageSourceRaw = {{
    {ImageRef::Source::typed, "typed"},
    {ImageRef::Source::other, "other"},
    {ImageRef::Source::tool, "tool"},
}};
inline std::string_view toRaw(ImageRef::Source source) { return rawOf(kImageSourceRaw, source); }
inline std::optional<ImageRef::Source> imageSourceFromRaw(std::string_view raw) {
    return fromRawIn(kImageSourceRaw, raw);
}

// What a chat carried before its first reply.
struct StartupLoad {
    enum class Kind {
        systemPrompt,
        builtInTools,
        mcpTools,
        mcpInstructions,
        deferredTools,
        skills,
        agents,
        instructionFile,
        memoryIndex,
        session
    };
    struct Part {
        Kind kind = Kind::session;
        std::string name;
        int64_t chars = 0;

        std::string id() const;  // raw kind + "|" + name
        int64_t estimatedTokens() const { return chars / 4; }
        // How the part is named to the user and what to do about it (StartupParts.cpp).
        std::string label() const;
        std::string advice() const;
        bool operator==(const Part&) const = default;
    };
    // Defined in core/logs/StartupParts.h, with the comparisons of lists of loads.
    struct Growth;
    struct TypicalPart;
    using TypicalParts = std::map<std::string, TypicalPart>;  // by part id

    std::vector<Part> parts;

    bool isEmpty() const { return parts.empty(); }
    int64_t totalChars() const;
    int64_t estimatedTokens() const { return totalChars() / 4; }

    static TypicalParts typicalParts(const std::vector<StartupLoad>& loads);
    static std::vector<Growth> growthByPart(const TypicalParts& later, const TypicalParts& earlier);
    static std::optional<Growth> largestGrowth(const std::vector<StartupLoad>& from, const std::vector<StartupLoad>& to);

    bool operator==(const StartupLoad&) const = default;
};
inline constexpr RawTable<StartupLoad::Kind, 10> kStartupKindRaw = {{
    {StartupLoad::Kind::systemPrompt, "systemPrompt"},
    {StartupLoad::Kind::builtInTools, "builtInTools"},
    {StartupLoad::Kind::mcpTools, "mcpTools"},
    {StartupLoad::Kind::mcpInstructions, "mcpInstructions"},
    {StartupLoad::Kind::deferredTools, "deferredTools"},
    {StartupLoad::Kind::skills, "skills"},
    {StartupLoad::Kind::agents, "agents"},
    {StartupLoad::Kind::instructionFile, "instructionFile"},
    {StartupLoad::Kind::memoryIndex, "memoryIndex"},
    {StartupLoad::Kind::session, "session"},
}};
inline constexpr auto kAllStartupKinds = valuesOf(kStartupKindRaw);
inline std::string_view toRaw(StartupLoad::Kind kind) { return rawOf(kStartupKindRaw, kind); }
inline std::optional<StartupLoad::Kind> startupKindFromRaw(std::string_view raw) {
    return fromRawIn(kStartupKindRaw, raw);
}

// One Claude Code cost-state record.
struct CostRecord {
    int64_t run = 0;                // the process start, milliseconds since 1970
    std::optional<int64_t> at;      // microseconds since 1970, when known
    std::map<std::string, double> usd;
    std::map<std::string, int64_t> webSearches;
    bool operator==(const CostRecord&) const = default;
};

struct CommandStat {
    int64_t chars = 0;
    int64_t runs = 0;
    int64_t trimmed = 0;
    bool operator==(const CommandStat&) const = default;
};

struct LimitHit {
    enum class Kind { fiveHour, weekly, other };
    Instant t;
    Kind kind = Kind::other;
    std::optional<Instant> resetsAt;
    bool operator==(const LimitHit&) const = default;
};
// The raw texts are the names Claude Code gives the limits.
inline constexpr RawTable<LimitHit::Kind, 3> kLimitKindRaw = {{
    {LimitHit::Kind::fiveHour, "five_hour"},
    {LimitHit::Kind::weekly, "seven_day"},
    {LimitHit::Kind::other, "other"},
}};
inline std::string_view toRaw(LimitHit::Kind kind) { return rawOf(kLimitKindRaw, kind); }
inline std::optional<LimitHit::Kind> limitKindFromRaw(std::string_view raw) { return fromRawIn(kLimitKindRaw, raw); }

// Everything read from one chat log file.
struct ChatLog {
    std::string file;  // path relative to the folder it was found in
    std::string id;
    std::optional<std::string> parent;
    std::string project;
    bool isHelper = false;
    std::vector<Reply> replies;
    std::vector<TypedMessage> typed;
    std::vector<ImageRef> images;
    std::map<std::string, int64_t> composition;
    std::map<std::string, int64_t> health;
    std::vector<Instant> compactMarkers;
    uint64_t bytesRead = 0;
    std::optional<std::string> firstPrompt;
    std::vector<std::string> editedFiles;
    StartupLoad startup;
    std::vector<CostRecord> costRecords;
    std::map<std::string, CommandStat> commands;
    std::vector<LimitHit> limitHits;

    bool operator==(const ChatLog&) const = default;
};

struct ParseOptions {
    enum class Mode { reference, accurate };
    Mode mode = Mode::accurate;
    bool includeSynthetic = false;
    bool holdBackUnfinishedLine = true;
    bool operator==(const ParseOptions&) const = default;

    // How the scanner reads files into the store: accurate, no synthetic replies, an unfinished last line held
    // back until it is finished.
    static constexpr ParseOptions scanner() { return {Mode::accurate, false, true}; }
};

// The names a chat log file gets from its path relative to the folder it was found in.
struct ChatIdentity {
    std::string key;
    std::string id;
    std::optional<std::string> parent;
    std::string project;
    bool isHelper = false;

    explicit ChatIdentity(std::string_view relativePath);
};

// JSON forms in which the store keeps the carried records (compact text). Decoding throws DecodeError.
std::string encodeStartupLoad(const StartupLoad& load);
StartupLoad decodeStartupLoad(std::string_view json);
std::string encodeCostRecords(const std::vector<CostRecord>& records);
std::vector<CostRecord> decodeCostRecords(std::string_view json);
std::string encodeCommands(const std::map<std::string, CommandStat>& commands);
std::map<std::string, CommandStat> decodeCommands(std::string_view json);
std::string encodeLimitHits(const std::vector<LimitHit>& hits);
std::vector<LimitHit> decodeLimitHits(std::string_view json);
std::string encodeResaveCause(ResaveCause cause);
ResaveCause decodeResaveCause(std::string_view json);

}  // namespace plovik
