#pragma once

#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "core/common/Executor.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/findings/Finding.h"
#include "core/logs/PlanLimits.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// The numbers-only account of the user's Claude Code use that Claude reads for /plovik: written as summary.json in
// the `plovik` folder of the .claude folder, and wrapped in a request text for pasting. Built by buildSummary only.
//
// Every record is written as one JSON object whose keys are its field names; an optional field without a value
// leaves its key out (never null) and a list is written as it is, [] when empty (the builder gives a finding without
// commands no `commands` at all). Numbers are written as the builder stored them, already rounded.
struct CommentarySummary {
    // A period's figures: dollars in cents, shares in 3 decimals.
    struct Numbers {
        double usd = 0;
        std::optional<double> usdPerTypedMessage;
        int64_t typedMessages = 0;
        int64_t replies = 0;
        int64_t mainChats = 0;
        std::optional<double> redLineShare;
        std::optional<double> keptUnderRedLineShare;
        int64_t chatsEnded = 0;
        int64_t bigComebacks = 0;
        double bigComebacksUSD = 0;
        std::optional<int64_t> medianChatSize;
        std::map<std::string, double> whereItWent;  // always the five keys of kWhereItWentKeys
        double backgroundHaikuUSD = 0;
        bool operator==(const Numbers&) const = default;
    };
    struct EvidenceRow {
        std::string project;               // display name
        std::optional<std::string> chat;   // the chat's id
        std::optional<std::string> title;  // the chat's first prompt, only with includesChatTitles
        std::optional<std::string> date;   // YYYY-MM-DD
        std::string detail;
        std::optional<double> usd;
        bool operator==(const EvidenceRow&) const = default;
    };
    struct CommandRow {
        std::string name;
        int64_t chars = 0;
        int64_t runs = 0;
        int64_t trimmedRuns = 0;
        std::string fix;
        bool operator==(const CommandRow&) const = default;
    };
    struct FindingBlock {
        std::string id;  // "F1" … "F6"
        bool good = false;
        std::string title;
        std::string detail;
        std::string suggestion;
        std::optional<double> savingUSD;
        double costUSD = 0;
        std::vector<EvidenceRow> evidence;  // at most 3
        std::optional<std::string> rule;
        std::optional<std::vector<CommandRow>> commands;  // never an empty list
        bool operator==(const FindingBlock&) const = default;
    };
    struct AdviceBlock {
        struct Item {
            std::string action;
            std::string why;
            std::optional<double> savingUSD;
            bool operator==(const Item&) const = default;
        };
        std::string headline;
        std::vector<Item> items;
        bool operator==(const AdviceBlock&) const = default;
    };
    // A period's dollars in the plan's terms.
    struct PeriodPlan {
        double perAPIUSD = 0;  // 4 decimals
        double usd = 0;
        double shareOfMonthlyFee = 0;
        bool operator==(const PeriodPlan&) const = default;
    };
    // No equality on purpose: tests compare the fields.
    struct PeriodBlock {
        std::string name;  // "last 7 days", "last 30 days"
        std::string from;
        std::string to;
        Numbers numbers;
        std::optional<Numbers> before;
        AdviceBlock advice;
        std::vector<FindingBlock> findings;
        std::optional<PeriodPlan> plan;
    };
    struct PlanBlock {
        std::string name;
        double monthlyFeeUSD = 0;
        double monthWorthAPIUSD = 0;
        std::string how;
        bool operator==(const PlanBlock&) const = default;
    };
    struct Week {
        std::string week;  // its Monday, YYYY-MM-DD
        double usd = 0;
        std::optional<double> usdPerTypedMessage;
        std::optional<double> redLineShare;
        std::optional<double> keptUnderRedLineShare;
        bool operator==(const Week&) const = default;
    };
    struct Project {
        std::string name;  // display name
        int64_t chats = 0;
        double usd = 0;
        std::optional<int64_t> medianStart;
        int64_t biggestChat = 0;
        std::map<std::string, int64_t> startParts;  // estimated tokens by start-part label
        bool operator==(const Project&) const = default;
    };

    static constexpr std::string_view kAbout =
        "Plovik's summary of your Claude Code use, from your local logs. Numbers only: no chat content.";
    // In place of kAbout when the evidence rows carry their chats' first prompts.
    static constexpr std::string_view kAboutWithTitles =
        "Plovik's summary of your Claude Code use, from your local logs. Numbers, and the first prompt of each chat "
        "named as evidence; no other chat content.";
    // The five reading notes, in order.
    static constexpr std::array<std::string_view, 5> kStandardNotes = {
        "$ are API-equivalent: what the same use would cost at API prices. On a subscription plan this is not your "
        "bill; it shows how heavy the use was.",
        "Savings are indicative only: a nudge towards better habits, not a bill or a promise. Savings of different "
        "findings overlap, so don't add them up.",
        "A number that is left out (such as a finding without savingUSD) is UNKNOWN: the logs can't show it.",
        "Red line: the chat size (tokens) past which every reply re-reads a lot. A comeback: a message after a break "
        "long enough for the saved chat to expire, so the whole chat is saved again.",
        "Most of the cost is re-reading: every reply reads the whole chat again, so big chats cost more per message.",
    };
    // Replaces the first note when the document has a plan.
    static constexpr std::string_view kPlanNote =
        "$ fields are API-equivalent; each period's plan.perAPIUSD converts them to the plan's terms. In plan terms "
        "they are a share of what the plan allows, not money spent: the fee is fixed.";
    // The keys of Numbers::whereItWent, in the order of a cost split's parts (reRead, reSave, input, output, tools).
    static constexpr std::array<std::string_view, 5> kWhereItWentKeys = {
        "re-reading the saved chat", "re-saving the chat", "fresh input", "output", "web searches"};

    std::string about = std::string(kAbout);
    std::string generated;
    bool includesChatTitles = false;
    std::vector<std::string> notes;
    std::map<std::string, int64_t> thresholds;  // "redLineTokens", "comebackTokens"
    std::optional<PlanBlock> plan;
    std::vector<PeriodBlock> periods;  // last 7 days, last 30 days
    std::vector<Week> weeks;           // at most 12, oldest first
    std::vector<Project> projects;
};

// Each record as its JSON object, keys in declaration order (the file writer sorts them).
JSONValue toJSONValue(const CommentarySummary::Numbers& numbers);
JSONValue toJSONValue(const CommentarySummary::EvidenceRow& row);
JSONValue toJSONValue(const CommentarySummary::CommandRow& row);
JSONValue toJSONValue(const CommentarySummary::FindingBlock& block);
JSONValue toJSONValue(const CommentarySummary::AdviceBlock::Item& item);
JSONValue toJSONValue(const CommentarySummary::AdviceBlock& advice);
JSONValue toJSONValue(const CommentarySummary::PeriodPlan& plan);
JSONValue toJSONValue(const CommentarySummary::PeriodBlock& period);
JSONValue toJSONValue(const CommentarySummary::PlanBlock& plan);
JSONValue toJSONValue(const CommentarySummary::Week& week);
JSONValue toJSONValue(const CommentarySummary::Project& project);
JSONValue toJSONValue(const CommentarySummary& summary);

// Reads a document back, strictly: every non-optional key present with a value of its JSON type (a whole number
// for an integer field, any finite number for a number field), optional keys missing or null when absent, keys
// that name no field ignored, no range checked. Throws DecodeError naming the first problem.
CommentarySummary decodeSummary(std::string_view json);
CommentarySummary decodeSummary(JsonRef value);

// x · 10^decimals rounded half away from zero and divided back: 0.125 → 0.13, −0.125 → −0.13 (2 decimals), 2/3 →
// 0.667 (3 decimals). A value too large to scale stays as it is (it has no fraction to round).
double roundedTo(double value, int decimals);

// The document of the last 7 and 30 days ending at `now` (seconds since 1970; rounded half away from zero to
// microseconds, saturating), its weeks and its projects. The plan's month is measured from the status line's
// plan-limit readings (`samples`) or, without enough of them, from the average recent month. Pure; never fails.
// Its independent parts (plan money, each period's findings, the weeks, the projects) run on `executor`, on this
// thread without one; the document is the same either way. `weekBuckets`, when given, are the analysis's own week
// buckets (Analysis::buckets by week, over all time), which a caller holding them already spares the pass.
CommentarySummary buildSummary(const Analysis& analysis, double now, bool includesChatTitles, Plan plan,
                               const std::vector<LimitSample>& samples, const FindingSettings& findingSettings,
                               const Executor& executor = {},
                               const std::vector<Analysis::Bucket>* weekBuckets = nullptr);
// The document's plan block.
CommentarySummary::PlanBlock planBlock(const PlanMoney& money, Plan plan);

// The document as summary.json holds it (UTF-8): two-space indent, keys sorted at every level, "/" unescaped, no
// final line feed. Throws Error for a number that is not finite.
std::string encodeSummary(const CommentarySummary& summary);
// The fixed instructions for Claude (992 characters, no final line feed).
std::string_view summaryInstructionsText();
// The instructions, a fenced JSON block of the encoded summary and a final line feed. Throws as encodeSummary.
std::string summaryRequestText(const CommentarySummary& summary);
// Writes `plovik/summary.json` in the .claude folder whole and atomically, creating the `plovik` folder (and its
// parents) when missing, and gives the file's path. The document is encoded before anything touches the disk.
// Throws Error (a number that is not finite) or FileError (the folder or the file); the old file then stays.
std::filesystem::path writeSummaryFile(const std::filesystem::path& claudeFolder, const CommentarySummary& summary);
// What became of `plovik/summary.json` in the .claude folder after removeSummaryFile.
enum class SummaryRemoval { absent, removed, kept };
// Removes `plovik/summary.json` (a link: the link) from the .claude folder, so that a summary that could not be
// written leaves no older one for Claude to read as today's numbers. Anything else in its place, or a file that cannot
// be removed, is kept; never throws.
SummaryRemoval removeSummaryFile(const std::filesystem::path& claudeFolder);

}  // namespace plovik
