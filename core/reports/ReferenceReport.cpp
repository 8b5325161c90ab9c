#include "core/reports/ReferenceReport.h"

#include "core/common/ParallelRunner.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/reports/ReferenceSections.h"
#include "core/reports/ReferenceTotals.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <thread>
#include <variant>

namespace plovik {

namespace {

// The arguments read into values; `error` is the first one that does not read, in the order tz, since,
// until (and split when asked for).
struct ParsedArguments {
    FixedOffset tz;
    TimeWindow window;
    std::optional<Instant> split;
    std::optional<ReferenceReport::ReportError> error;
};

ParsedArguments parseArguments(const ReferenceReport::Arguments& args, bool withSplit) {
    ParsedArguments parsed;
    const auto fail = [&](std::string text) {
        if (!parsed.error) parsed.error = ReferenceReport::ReportError::badArgument(std::move(text));
    };
    const auto readTime = [&](const std::optional<std::string>& text, std::optional<Instant>& into) {
        if (!text) return;
        into = Instant::parse(*text);
        if (!into) fail(*text);
    };
    if (const auto tz = FixedOffset::parse(args.tz)) {
        parsed.tz = *tz;
    } else {
        fail("--tz " + args.tz);
    }
    readTime(args.since, parsed.window.from);
    readTime(args.until, parsed.window.to);
    if (withSplit) readTime(args.split, parsed.split);
    return parsed;
}

JSONValue assemble(const ReferenceReport::Arguments& args, const ReferenceSections& sections) {
    JSONValue document = JSONValue::object();
    document.add("folder", JSONValue::string(args.folder));
    document.add("tz", JSONValue::string(args.tz));
    document.add("since", JSONValue::string(args.since));
    document.add("until", JSONValue::string(args.until));
    document.add("include_synthetic", JSONValue::boolean(args.includeSynthetic));
    document.add("chat_files", JSONValue::integer(sections.chatCount()));
    document.add("summary", sections.summary());
    document.add("gap_groups", sections.gapGroups());
    document.add("daily", sections.daily());
    document.add("chats", sections.chatRows());
    document.add("starting_weight_all_time", sections.startingWeightAllTime());
    document.add("images", sections.images());
    document.add("composition", sections.composition());
    document.add("format_health", sections.formatHealth());
    if (args.split) document.add("before_after", sections.beforeAfter(*args.split));
    return document;
}

// Parses the chat files under root and hands each ChatLog to `take` in reading order; the first failure in
// reading order is the one thrown, whichever file finished first.
//
// With several threads the files are parsed in parallel. Results that finish early wait for the files
// before them, so the window of files submitted and not yet handed over is bounded. Two files per thread may
// always be in it. Beyond that, files join while the window's bytes stay within two of the largest file per
// thread (never more than the worst case of two files per thread) and its count within 64 per thread (for
// many tiny files). Sizes are heavy-tailed, a few big chats among many small ones: a count alone would let one
// big file at the head of the window idle every other thread.
void readInOrder(const std::filesystem::path& root, const ClaudeCodeReader& reader, int threads,
                 const std::function<void(const ChatLog&)>& take) {
    const std::vector<std::string> files = ClaudeCodeReader::chatFiles(root);
    if (threads <= 1 || files.size() <= 1) {
        for (const std::string& relative : files) take(reader.parseFile(root / relative, relative));
        return;
    }
    std::vector<uintmax_t> sizes;
    sizes.reserve(files.size());
    for (const std::string& relative : files) {
        std::error_code error;  // a file that cannot be measured fails when it is parsed
        const uintmax_t size = std::filesystem::file_size(root / relative, error);
        sizes.push_back(error ? 0 : size);
    }
    const auto perThread = static_cast<size_t>(threads);
    const size_t minimumWindow = 2 * perThread;
    const size_t maximumWindow = 64 * perThread;
    const uintmax_t byteBudget = 2 * perThread * *std::max_element(sizes.begin(), sizes.end());

    using Outcome = std::variant<ChatLog, std::exception_ptr>;
    std::map<size_t, Outcome> arrived;  // finished out of order, waiting for the files before them
    ParallelRunner<ChatLog> runner(static_cast<int>(std::min(perThread, files.size())));
    size_t submitted = 0;
    size_t delivered = 0;
    uintmax_t windowBytes = 0;
    while (delivered < files.size()) {
        for (; submitted < files.size(); ++submitted) {
            const size_t waiting = submitted - delivered;
            const bool fits =
                waiting < minimumWindow || (waiting < maximumWindow && windowBytes + sizes[submitted] <= byteBudget);
            if (!fits) break;
            windowBytes += sizes[submitted];
            const std::string& relative = files[submitted];
            runner.submit([&reader, &root, &relative] { return reader.parseFile(root / relative, relative); });
        }
        auto finished = runner.next();
        arrived.emplace(finished->ticket, std::move(finished->outcome));
        for (auto next = arrived.find(delivered); next != arrived.end(); next = arrived.find(delivered)) {
            if (const auto* error = std::get_if<std::exception_ptr>(&next->second)) std::rethrow_exception(*error);
            take(std::get<ChatLog>(next->second));
            arrived.erase(next);
            windowBytes -= sizes[delivered];
            ++delivered;
        }
    }
}

}  // namespace

ReferenceReport::ReferenceReport(Arguments args, std::vector<ChatLog> chats)
    : m_args(std::move(args)), m_chats(std::move(chats)) {
    const ParsedArguments parsed = parseArguments(m_args, false);
    if (parsed.error) throw *parsed.error;
    m_tz = parsed.tz;
    m_window = parsed.window;
}

JSONValue ReferenceReport::totals(const std::function<bool(Instant)>& keeping) const {
    ReferenceTotals totals;
    for (const ChatLog& chat : m_chats)
        for (const Reply& reply : chat.replies)
            if (m_window.contains(reply.t) && keeping(reply.t)) totals.addReply(reply, !chat.isHelper);
    for (const ChatLog& chat : m_chats)
        for (const TypedMessage& typed : chat.typed)
            if (m_window.contains(typed.t) && keeping(*typed.t)) totals.addTyped(typed);
    return totals.block();
}

namespace {

ReferenceSections sectionsOf(const ReferenceReport& report, std::optional<Instant> split) {
    ReferenceSections sections(report.tz(), report.window(), split);
    for (const ChatLog& chat : report.chats()) sections.add(chat);
    return sections;
}

}  // namespace

JSONValue ReferenceReport::gapGroups() const {
    return sectionsOf(*this, std::nullopt).gapGroups();
}
JSONValue ReferenceReport::daily() const {
    return sectionsOf(*this, std::nullopt).daily();
}
JSONValue ReferenceReport::chatRows() const {
    return sectionsOf(*this, std::nullopt).chatRows();
}
JSONValue ReferenceReport::startingWeightAllTime() const {
    return sectionsOf(*this, std::nullopt).startingWeightAllTime();
}
JSONValue ReferenceReport::images() const {
    return sectionsOf(*this, std::nullopt).images();
}
JSONValue ReferenceReport::composition() const {
    return sectionsOf(*this, std::nullopt).composition();
}

JSONValue ReferenceReport::formatHealth(const std::vector<std::map<std::string, int64_t>>& healthMaps) {
    ReferenceSections sections({}, {}, std::nullopt);
    for (const auto& health : healthMaps) sections.addHealth(health);
    return sections.formatHealth();
}

JSONValue ReferenceReport::document() const {
    const ParsedArguments parsed = parseArguments(m_args, true);
    if (parsed.error) throw *parsed.error;
    return assemble(m_args, sectionsOf(*this, parsed.split));
}

JSONValue ReferenceReport::run(const Arguments& args, int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    const ClaudeCodeReader reader(ParseOptions{ParseOptions::Mode::reference, args.includeSynthetic, false});

    // The arguments are read first so the chats can be summed as they arrive, but a bad one is reported
    // only after every file has been read: an unreadable file is the more useful error.
    const ParsedArguments parsed = parseArguments(args, true);
    std::optional<ReferenceSections> sections;
    if (!parsed.error) sections.emplace(parsed.tz, parsed.window, parsed.split);
    readInOrder(args.folder, reader, threads, [&](const ChatLog& chat) {
        if (sections) sections->add(chat);
    });
    if (parsed.error) throw *parsed.error;
    return assemble(args, *sections);
}

}  // namespace plovik
