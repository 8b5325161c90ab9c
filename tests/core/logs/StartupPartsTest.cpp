/*
 * Checks what StartupLoad does with parts across many loads: each part's label and advice, the
 * typical size of each part, and the growth between an earlier and a later list of loads.
 * typicalParts keys parts by kind and name and takes the median over all loads; a load lacking the
 * part counts zero, and an even count averages the middle two. largestGrowth and growthByPart
 * compare such typical sizes and report growth in tokens of four characters, cut toward zero.
 */
#include "core/logs/StartupParts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plovik {
namespace {

using Kind = StartupLoad::Kind;
using Part = StartupLoad::Part;

// Wraps the parts as given, without add's merging or filtering.
StartupLoad loadOf(std::vector<Part> parts) {
    return StartupLoad{std::move(parts)};
}

TEST(StartupParts, LabelsAndAdvice) {
    const std::string mcp = "Switch off MCP servers you don't use in this project.";
    const std::string skills = "Switch off skills, plugins and agents you don't use in this project.";
    const std::string builtIn =
        "This part comes with Claude Code itself; there is little to trim. Keep CLAUDE.md, "
        "memory and MCP servers lean instead.";
    auto trim = [](const std::string& label) {
        return "Trim " + label +
               ": keep rules short and move rarely used detail into files Claude opens only when needed.";
    };
    struct Case {
        Part part;
        std::string label;
        std::string advice;
    };
    // Instruction file labels keep the last two path parts, drop the empty parts left by doubled
    // or trailing slashes, and stay empty for an empty path; the trim advice repeats the label.
    const std::vector<Case> cases = {
        {{Kind::systemPrompt, "", 1}, "system prompt", builtIn},
        {{Kind::builtInTools, "", 1}, "built-in tools", builtIn},
        {{Kind::mcpTools, "github", 1}, "MCP tools (github)", mcp},
        {{Kind::mcpInstructions, "", 1}, "MCP instructions ()", mcp},
        {{Kind::deferredTools, "", 1}, "list of tools loaded on demand", mcp},
        {{Kind::skills, "", 1}, "skill list", skills},
        {{Kind::agents, "", 1}, "agent list", skills},
        {{Kind::instructionFile, "/Users/me/work/app/CLAUDE.md", 1}, "app/CLAUDE.md", trim("app/CLAUDE.md")},
        {{Kind::instructionFile, "CLAUDE.md", 1}, "CLAUDE.md", trim("CLAUDE.md")},
        {{Kind::instructionFile, "//a//b//", 1}, "a/b", trim("a/b")},
        {{Kind::instructionFile, "", 1}, "", trim("")},
        {{Kind::memoryIndex, "/m/MEMORY.md", 1}, "memory index", trim("memory index")},
        {{Kind::session, "", 1}, "session details", builtIn},
    };
    for (const Case& c : cases) {
        // id() names the failing case.
        EXPECT_EQ(c.part.label(), c.label) << c.part.id();
        EXPECT_EQ(c.part.advice(), c.advice) << c.part.id();
    }
}

TEST(StartupParts, TypicalPartsPadMissingPartsWithZero) {
    const Part mcp{Kind::mcpTools, "github", 9000};
    const Part system{Kind::systemPrompt, "", 100};
    // The mcp samples 0, 0 and 9000 give a median of 0, which still yields an entry. The system
    // samples 100, 301 and 200 give 200, stored with the first part seen, the one of 100
    // characters.
    const auto typical = StartupLoad::typicalParts(
        {loadOf({system}), loadOf({{Kind::systemPrompt, "", 301}, mcp}), loadOf({{Kind::systemPrompt, "", 200}})});
    ASSERT_EQ(typical.size(), 2u);
    EXPECT_EQ(typical.at("mcpTools|github"), (StartupLoad::TypicalPart{mcp, 0}));  // samples 0, 0, 9000
    EXPECT_EQ(typical.at("systemPrompt|"), (StartupLoad::TypicalPart{system, 200}));
    // No loads give no typical parts.
    EXPECT_TRUE(StartupLoad::typicalParts({}).empty());
}

TEST(StartupParts, LargestGrowth) {
    const Part a100{Kind::instructionFile, "/a/CLAUDE.md", 100};
    const Part a300{Kind::instructionFile, "/a/CLAUDE.md", 300};
    const StartupLoad other = loadOf({{Kind::skills, "", 10}});
    struct Case {
        std::string what;
        std::vector<StartupLoad> from, to;
        std::optional<StartupLoad::Growth> expected;
    };
    // Growth is the later typical size minus the earlier, in tokens. The median of 300 and 100 is
    // 200, so 200 / 4 = 50 tokens, reported with the first-seen part. Three characters make 0
    // tokens and no growth, and one load of three leaves a median of 0. Equal growth of 1000 / 4 =
    // 250 goes to the smaller id, and an empty list on either side gives nothing.
    const std::vector<Case> cases = {
        {"new part, even count", {other}, {loadOf({a300}), loadOf({a100})}, StartupLoad::Growth{a300, 50}},
        {"three characters are no token",
         {loadOf({a100})},
         {loadOf({{Kind::instructionFile, "/a/CLAUDE.md", 103}})},
         std::nullopt},
        {"shrinking is not growth", {loadOf({a300})}, {loadOf({a100})}, std::nullopt},
        {"one load of three", {other}, {loadOf({a300}), other, other}, std::nullopt},
        {"equal growth: smaller id",
         {other},
         {loadOf({{Kind::mcpTools, "github", 1000}, {Kind::instructionFile, "/a/CLAUDE.md", 1000}})},
         StartupLoad::Growth{{Kind::instructionFile, "/a/CLAUDE.md", 1000}, 250}},
        {"empty earlier list", {}, {loadOf({a300})}, std::nullopt},
        {"empty later list", {loadOf({a300})}, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(StartupLoad::largestGrowth(c.from, c.to), c.expected) << c.what;
}

TEST(StartupParts, GrowthRoundsTowardZeroAndIgnoresEarlierOnlyParts) {
    const auto later = StartupLoad::typicalParts({loadOf({{Kind::skills, "", 13}})});
    const auto earlier = StartupLoad::typicalParts({loadOf({{Kind::skills, "", 20}, {Kind::agents, "", 50}})});
    // The later list comes first: 13 - 20 = -7 characters, -1.75 tokens, cut to -1. Agents appear
    // only in the earlier loads and give no entry.
    EXPECT_EQ(StartupLoad::growthByPart(later, earlier),
              (std::vector<StartupLoad::Growth>{{{Kind::skills, "", 13}, -1}}));
}

}  // namespace
}  // namespace plovik
