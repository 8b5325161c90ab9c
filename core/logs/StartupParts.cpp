/*
 * Describes and compares the parts of starting loads. Each Part gets a label and advice from its
 * kind. typicalParts reduces a list of loads to one median size per part id, and growthByPart
 * subtracts an earlier set of medians from a later one. largestGrowth chains the two to pick the
 * part that grew most. Sizes stay in characters until the final division into tokens.
 */
#include "core/logs/StartupParts.h"

#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"

#include <string_view>

namespace plovik {

namespace {

// Integer division truncates toward zero: 10 characters give 2 tokens, 3 give 0, and a shrink of 7
// gives -1.
constexpr int64_t kCharsPerToken = 4;

// The last two non-empty pieces of a path joined with "/": "/Users/me/work/app/CLAUDE.md" gives "app/CLAUDE.md".
std::string lastTwoComponents(std::string_view path) {
    std::string_view last;
    std::string_view beforeLast;
    // start runs one past the end so the last piece is read. Empty pieces from leading, doubled or
    // trailing slashes are skipped, so "docs//a.md/" gives "docs/a.md".
    for (size_t start = 0; start <= path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            beforeLast = last;
            last = path.substr(start, slash - start);
        }
        start = slash + 1;
    }
    // A single piece comes back alone, and an empty path or one made only of slashes gives the
    // empty text.
    if (beforeLast.empty()) return std::string(last);
    std::string out(beforeLast);
    out += '/';
    out += last;
    return out;
}

}  // namespace

std::string StartupLoad::Part::label() const {
    switch (kind) {
        case Kind::systemPrompt:
            return "system prompt";
        case Kind::builtInTools:
            return "built-in tools";
        case Kind::mcpTools:
            return "MCP tools (" + name + ")";
        case Kind::mcpInstructions:
            return "MCP instructions (" + name + ")";
        case Kind::deferredTools:
            return "list of tools loaded on demand";
        case Kind::skills:
            return "skill list";
        case Kind::agents:
            return "agent list";
        case Kind::instructionFile:
            return lastTwoComponents(name);
        case Kind::memoryIndex:
            return "memory index";
        case Kind::session:
            return "session details";
    }
    // Reached only for a value outside the listed kinds.
    return "session details";
}

std::string StartupLoad::Part::advice() const {
    switch (kind) {
        case Kind::mcpTools:
        case Kind::mcpInstructions:
        case Kind::deferredTools:
            return "Switch off MCP servers you don't use in this project.";
        case Kind::skills:
        case Kind::agents:
            return "Switch off skills, plugins and agents you don't use in this project.";
        case Kind::instructionFile:
        case Kind::memoryIndex:
            // label() supplies the name here, so a memory index reads "Trim memory index: ...".
            return "Trim " + label() +
                   ": keep rules short and move rarely used detail into files Claude opens only when needed.";
        case Kind::systemPrompt:
        case Kind::builtInTools:
        case Kind::session:
            break;
    }
    return "This part comes with Claude Code itself; there is little to trim. Keep CLAUDE.md, memory and MCP servers "
           "lean instead.";
}

StartupLoad::TypicalParts StartupLoad::typicalParts(const std::vector<StartupLoad>& loads) {
    std::map<std::string, std::pair<Part, std::vector<int64_t>>> samples;
    for (const StartupLoad& load : loads) {
        for (const Part& part : load.parts) {
            // try_emplace keeps the Part first met for an id, and later loads only add their
            // sizes.
            auto& [first, sizes] = samples.try_emplace(part.id(), part, std::vector<int64_t>{}).first->second;
            sizes.push_back(part.chars);
        }
    }
    TypicalParts typical;
    for (auto& [id, entry] : samples) {
        auto& [part, sizes] = entry;
        // Three loads with the part in two of them, at 100 and 300, give sizes 100, 300 and 0,
        // whose median is 100.
        if (sizes.size() < loads.size()) sizes.resize(loads.size(), 0);  // a load without the part counts as 0
        typical.emplace(id, TypicalPart{std::move(part), PythonCompat::median(std::move(sizes)).value_or(0)});
    }
    return typical;
}

std::vector<StartupLoad::Growth> StartupLoad::growthByPart(const TypicalParts& later, const TypicalParts& earlier) {
    std::vector<Growth> growths;
    growths.reserve(later.size());
    // Only ids in the later list are reported. A part new there grows from 0, and one that
    // vanished is left out.
    for (const auto& [id, typical] : later) {
        const auto base = earlier.find(id);
        const int64_t grown = satSub(typical.median, base == earlier.end() ? 0 : base->second.median);
        growths.push_back({typical.part, grown / kCharsPerToken});
    }
    return growths;
}

std::optional<StartupLoad::Growth> StartupLoad::largestGrowth(const std::vector<StartupLoad>& from,
                                                              const std::vector<StartupLoad>& to) {
    // Without this guard an empty earlier list would make every part look new.
    if (from.empty() || to.empty()) return std::nullopt;
    std::optional<Growth> best;
    std::string bestId;
    for (Growth& growth : growthByPart(typicalParts(to), typicalParts(from))) {
        // Growth below one token, such as 3 characters, is skipped, so the result is empty when
        // nothing grew that much. Equal growths go to the id that Text::compareCanonical orders
        // first.
        if (growth.tokens <= 0) continue;
        std::string id = growth.part.id();
        if (!best || growth.tokens > best->tokens ||
            (growth.tokens == best->tokens && Text::compareCanonical(id, bestId) < 0)) {
            best = std::move(growth);
            bestId = std::move(id);
        }
    }
    return best;
}

}  // namespace plovik
