/*
 * Generates one synthetic chat transcript as JSON lines in a JsonOut buffer, taking every choice
 * from the random generator seeded by spec.seed, so a given spec always produces the same output.
 * run drives either a helper chat (one prompt, then steps until full()) or a main chat (startup
 * lines, then turns until full()). Each turn writes a snapshot, a prompt or notification,
 * assistant steps with tool calls and results, and end-of-turn system lines. Shared state runs
 * through every writer: m_lastUuid chains each conversation line to its parent, and m_now carries
 * simulated time. m_cached, m_pending and m_context model prompt-cache token counts that feed the
 * usage blocks and cost totals.
 */
#include "bench/corpus/ChatWriter.h"

#include <algorithm>
#include <cmath>

namespace plovik::corpus {
namespace {

// All times in this file are milliseconds, so a minute is 60000 and an hour is 3600000.
constexpr int64_t kMinute = 60000;
constexpr int64_t kHour = 60 * kMinute;
// Buffered size at which endLine hands the text to the flush callback: 4 << 20 = 4194304 bytes.
constexpr size_t kFlushAt = size_t{4} << 20;

// addUsage multiplies token counts by these rates and divides by 1e6. For example, 1000 input
// tokens at rate 5 cost 1000 * 5 / 1e6 = 0.005 dollars.
struct Price {
    std::string_view model;
    double input, output, cacheRead, write5m, write1h;  // dollars per million tokens
};
// A model missing from this table still gathers token counts in addUsage but never gathers any
// cost.
constexpr Price kPrices[] = {
    {"claude-opus-4-6", 5, 25, 0.5, 6.25, 10},
    {"claude-sonnet-5", 3, 15, 0.3, 3.75, 6},
    {"claude-haiku-4-5", 1, 5, 0.1, 1.25, 2},
};
// Model charged for the extra requests that turnEnd adds only to the cost totals; those requests
// never appear as lines.
constexpr std::string_view kBackgroundModel = "claude-haiku-4-5";

// Used only to format the reset time in limitStop. The offset is a fixed whole-hour count with no
// daylight-saving rule.
struct Zone {
    std::string_view name;
    int64_t offsetHours;  // in summer, when every chat of the corpus takes place
};
constexpr Zone kZones[] = {{"UTC", 0}, {"Europe/Berlin", 2}, {"America/New_York", -4}, {"Asia/Tokyo", 9}};
// Indexed by local.month - 1 in limitStop, so JsonOut::civil must return months 1 to 12.
constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Wraps a string_view array in a span whose length is taken from the array type at compile time.
template <size_t N>
constexpr std::span<const std::string_view> all(const std::string_view (&items)[N]) {
    return {items, N};
}

}  // namespace

// Every per-chat setting is drawn from m_rng in a fixed order, so reordering any draw changes all
// later values and the whole output for a seed. Members are initialised in declaration order, so
// m_rng must be declared before m_text, which is constructed from it.
ChatWriter::ChatWriter(const ChatSpec& spec, JsonOut& out, const std::function<void(std::string_view)>& flush)
    : m_spec(spec), m_out(out), m_flush(flush), m_rng(spec.seed), m_text(m_rng) {
    m_now = spec.startMs;
    m_model = spec.model;
    // Picks the starting branch. makeTail embeds it, and a resumed process in pause may replace
    // it.
    m_branch = spec.project->branches[m_rng.below(spec.project->branches.size())];
    // Cache lifetime in minutes: 60 in 85% of chats, otherwise 5. writeReply compares idle time
    // against it, and usage and addUsage count writes as one-hour writes only when it is 60.
    m_ttlMinutes = m_rng.chance(0.85) ? 60 : 5;
    // m_speed and m_geo appear in usage only when non-empty. In addUsage, "fast" doubles the cost
    // and "us" adds 10%.
    if (newer(190)) {
        m_speed = m_rng.chance(0.04) ? "fast" : "standard";
        m_geo = m_rng.chance(0.04) ? "us" : "not_available";
    } else if (m_rng.chance(0.5)) {
        m_geo = "not_available";
    }
    // Context size in tokens above which writeReply marks a compaction as due. compaction draws a
    // new threshold each time it runs.
    m_compactAt = m_rng.range(140000, 185000);
    m_hooks = m_rng.chance(0.4);
    // In 5% of main chats, one turn index from 1 to 5 ends in a usage-limit message instead of
    // steps. The value -1 never equals a turn index, and helpers always get -1.
    m_limitTurn = !isHelper() && m_rng.chance(0.05) ? static_cast<int>(m_rng.range(1, 5)) : -1;
    // The process start lies 2 to 60 seconds before the first line; costState reports it as
    // startTime.
    m_processStart = m_now - m_rng.range(2000, 60000);
    // One launch-time slot per helper agent. run fills every slot not yet launched with the end
    // time.
    m_stats.helperLaunchMs.assign(spec.helperAgentIds.size(), 0);

    // About a tenth of the bytes are base64 image data, spread evenly over the chat.
    if (spec.targetBytes >= 40000) {
        // Image sizes are drawn lognormal around 120000 chars and clamped to at least 8000 and at
        // most min(1200000, remaining budget), so their sum never exceeds a tenth of targetBytes.
        // For example, targetBytes 1000000 gives a budget of 100000; a draw of 150000 clamps to
        // 100000, the budget drops to 0, and one image results.
        int64_t budget = spec.targetBytes / 10;
        while (budget >= 8000) {
            const auto size = std::clamp<int64_t>(static_cast<int64_t>(m_rng.logNormal(std::log(120000.0), 0.9)), 8000,
                                                  std::min<int64_t>(1200000, budget));
            m_imageSize.push_back(size);
            budget -= size;
        }
        const double count = static_cast<double>(m_imageSize.size());
        for (size_t i = 0; i < m_imageSize.size(); ++i) {
            // Image i is placed between 20% and 80% of the i-th of count equal slices of the
            // target size. For example, with 4 images, i = 1 and unit() = 0.5: (1 + 0.2 + 0.3) / 4
            // = 0.375, so the image is due at 37.5% of targetBytes.
            const double at = (static_cast<double>(i) + 0.2 + 0.6 * m_rng.unit()) / count;
            m_imageAt.push_back(static_cast<int64_t>(at * static_cast<double>(spec.targetBytes)));
        }
    }
    // makeTail reads m_branch, so it must run after the branch is chosen.
    makeTail();
}

// Builds the JSON suffix that closes every conversation line: cwd, session id, version from
// versionPatch, branch, and for helpers the agent id. It must be rebuilt whenever m_branch
// changes, as pause does. These values are pasted in without escaping, so they must contain no
// quote or backslash.
void ChatWriter::makeTail() {
    m_tail = ",\"userType\":\"external\",\"entrypoint\":\"cli\",\"cwd\":\"" + m_spec.project->cwd +
             "\",\"sessionId\":\"" + m_spec.sessionId + "\",\"version\":\"2.1." + std::to_string(m_spec.versionPatch) +
             "\",\"gitBranch\":\"" + m_branch + "\"";
    if (isHelper()) m_tail += ",\"agentId\":\"" + m_spec.agentId + "\"";
    m_tail += "}\n";
}

// Opens a conversation line with its parentUuid field. An empty parent writes JSON null instead of
// a quoted id.
void ChatWriter::head(std::string_view parent) {
    m_out.raw("{\"parentUuid\":");
    if (parent.empty()) {
        m_out.raw("null");
    } else {
        m_out.ch('"').raw(parent).ch('"');
    }
    m_out.raw(isHelper() ? ",\"isSidechain\":true" : ",\"isSidechain\":false");
}

// Runs after every written line. Flushing happens only when a callback was given; m_flushed keeps
// the count of bytes already handed off, because m_out is cleared afterwards.
void ChatWriter::endLine() {
    ++m_stats.lines;
    if (m_flush && m_out.size() >= kFlushAt) {
        m_flushed += static_cast<int64_t>(m_out.size());
        m_flush(m_out.data());
        m_out.clear();
    }
}

std::string ChatWriter::nextUuid() {
    return m_text.uuid();
}

// Helper chats write one prompt under a fresh promptId, then non-final steps until full(), then
// one final step. Main chats write the startup lines and at least one turn, even when already
// full. Both paths then stamp unlaunched helpers, flush what is left and finish the stats.
ChatStats ChatWriter::run() {
    if (isHelper()) {
        m_promptId = nextUuid();
        prompt(false);
        while (!full()) step(false);
        step(true);
    } else {
        startup();
        int index = 0;
        do {
            turn(index++);
        } while (!full());
    }
    // m_nextHelper counts the helpers already launched; every later slot gets the final m_now so
    // each helper has a launch time.
    for (size_t i = m_nextHelper; i < m_stats.helperLaunchMs.size(); ++i) m_stats.helperLaunchMs[i] = m_now;
    if (m_flush) {
        m_flushed += static_cast<int64_t>(m_out.size());
        m_flush(m_out.data());
        m_out.clear();
    }
    m_stats.bytes = bytes();
    m_stats.endMs = m_now;
    return m_stats;
}

void ChatWriter::startup() {
    // scale shrinks startup content for small chats: targetBytes / 300000, clamped to [0.05, 1].
    // For example, 60000 bytes gives 0.2, so instructions appear with chance 0.2 and the agent
    // listing with chance 0.12.
    const double scale = std::clamp(static_cast<double>(m_spec.targetBytes) / 300000.0, 0.05, 1.0);
    if (newer(200)) {
        m_out.raw("{\"type\":\"permission-mode\",\"permissionMode\":\"default\",\"sessionId\":\"")
            .raw(m_spec.sessionId)
            .raw("\"}\n");
        endLine();
    }
    // Startup hooks are written before any reply, so attachment labels them SessionStart hooks.
    const int64_t hooks = m_hooks ? m_rng.range(1, 3) : 0;
    for (int64_t i = 0; i < hooks; ++i) attachment("hook_success");
    // The request-shape line is written only for chats of at least 100000 bytes.
    if (m_spec.targetBytes >= 100000 && newer(195)) requestShape();
    if (m_rng.chance(scale)) attachment("instructions");
    attachment("skill_listing");
    if (m_rng.chance(0.3 + 0.5 * scale)) attachment("deferred_tools_delta");
    if (m_rng.chance(0.6 * scale)) attachment("agent_listing_delta");
    if (m_rng.chance(0.5 * scale)) attachment("mcp_instructions_delta");
    // What the first request carries besides the logged lines: system prompt and tool definitions.
    m_pending = m_rng.range(15000, 40000);
}

// Writes one attachment line of the given type, chained to m_lastUuid, then calls advance(5, 400).
// An unknown type writes only the type field. The line's uuid is drawn before the body, so its
// place in the random sequence doesn't depend on the body.
void ChatWriter::attachment(std::string_view type) {
    const double scale = std::clamp(static_cast<double>(m_spec.targetBytes) / 300000.0, 0.05, 1.0);
    // Scales a random length by the same factor as startup. At scale 0.05, a draw from 800 to 7000
    // becomes 40 to 350.
    auto sized = [&](int64_t lo, int64_t hi) {
        return static_cast<size_t>(static_cast<double>(m_rng.range(lo, hi)) * scale);
    };
    const std::string uuid = nextUuid();
    head(m_lastUuid);
    m_out.raw(",\"attachment\":{\"type\":\"").raw(type).ch('"');
    const Lang lang = m_spec.project->lang;
    if (type == "hook_success") {
        // No reply has been written yet while m_lastReplyMs is negative, so the hook counts as a
        // SessionStart hook; later hooks are PostToolUse.
        const bool start = m_lastReplyMs < 0;
        m_out.raw(start ? ",\"hookName\":\"SessionStart:startup\"" : ",\"hookName\":\"PostToolUse\"");
        m_out.raw(",\"toolUseID\":\"").raw(nextUuid());
        m_out.raw(start ? "\",\"hookEvent\":\"SessionStart\"" : "\",\"hookEvent\":\"PostToolUse\"");
        m_out.raw(",\"content\":\"\",\"stdout\":\"");
        if (m_rng.chance(start ? 0.6 : 0.2)) {
            m_text.commandOutput(m_out, static_cast<size_t>(m_rng.range(2, start ? 900 : 200)), OutputKind::json, lang);
        }
        m_out.raw("\",\"stderr\":\"\",\"exitCode\":0,\"command\":\"");
        // Command template whose $-placeholders m_text.expand fills in for the project language.
        m_text.expand(m_out,
                      m_rng.chance(0.5) ? R"(\"$${CLAUDE_PLUGIN_ROOT}/hooks/$n-$v.sh\" $v)" : "npx $n-hooks $v --quiet",
                      lang);
        m_out.raw("\",\"durationMs\":").integer(m_rng.range(20, 2500));
    } else if (type == "instructions") {
        // The project file always appears; in 40% of cases a second file under
        // home/.claude/projects/dirName follows it.
        m_out.raw(",\"files\":[{\"path\":\"").raw(m_spec.project->cwd).raw("/CLAUDE.md\",\"content\":\"");
        m_text.prose(m_out, sized(800, 7000));
        m_out.raw("\",\"type\":\"Project\"}");
        if (m_rng.chance(0.4)) {
            m_out.raw(",{\"path\":\"").raw(m_spec.project->home).raw("/.claude/projects/").raw(m_spec.project->dirName);
            m_out.raw("/memory/MEMORY.md\",\"content\":\"");
            m_text.prose(m_out, sized(300, 3000));
            m_out.raw("\",\"type\":\"AutoMem\"}");
        }
        m_out.ch(']');
    } else if (type == "skill_listing") {
        m_out.raw(",\"content\":\"");
        // At least one skill, even when scale shrinks a draw of 5 to 0.
        const int64_t skills =
            std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(m_rng.range(5, 30)) * scale));
        for (int64_t i = 0; i < skills; ++i) {
            m_out.raw("- ").raw(m_text.noun()).ch('-').raw(m_text.verb()).raw(": ");
            m_text.prose(m_out, static_cast<size_t>(m_rng.range(40, 200)));
            m_out.raw("\\n");
        }
        m_out.raw("\",\"skillCount\":").integer(skills);
    } else if (type == "deferred_tools_delta" || type == "agent_listing_delta") {
        const bool tools = type == "deferred_tools_delta";
        m_out.raw(",\"addedLines\":[");
        // At least one entry. Tool entries are mcp__noun__verb_noun names; agent entries are prose
        // descriptions.
        const int64_t count =
            std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(m_rng.range(8, 60)) * scale));
        for (int64_t i = 0; i < count; ++i) {
            if (i > 0) m_out.ch(',');
            if (tools) {
                m_out.raw("\"mcp__").raw(m_text.noun()).raw("__").raw(m_text.verb()).ch('_').raw(m_text.noun()).ch('"');
            } else {
                m_out.raw("\"- ").raw(m_text.noun()).raw("-agent: ");
                m_text.prose(m_out, static_cast<size_t>(m_rng.range(60, 300)));
                m_out.raw(" (Tools: *)\"");
            }
        }
        m_out.raw("],\"removedNames\":[]");
    } else if (type == "mcp_instructions_delta") {
        // Always two blocks, whose headings match the two names in addedNames.
        m_out.raw(",\"addedNames\":[\"github\",\"linear\"],\"addedBlocks\":[");
        for (int i = 0; i < 2; ++i) {
            m_out.raw(i == 0 ? "\"## github\\n" : ",\"## linear\\n");
            m_text.prose(m_out, sized(300, 3000));
            m_out.ch('"');
        }
        m_out.ch(']');
    } else if (type == "task_reminder") {
        m_out.raw(",\"content\":[{\"content\":\"").raw(m_text.sentence(3, 8));
        m_out.raw("\",\"status\":\"in_progress\",\"activeForm\":\"").raw(m_text.sentence(3, 8));
        m_out.raw("\"}],\"itemCount\":").integer(m_rng.range(1, 8));
    } else if (type == "edited_text_file") {
        // Picks a project file; the project's file list must be non-empty.
        const std::string& path = m_spec.project->files[m_rng.below(m_spec.project->files.size())];
        m_out.raw(",\"filename\":\"").raw(m_spec.project->cwd).ch('/').raw(path).raw("\",\"snippet\":\"");
        m_text.numberedCode(m_out, static_cast<size_t>(m_rng.range(300, 2500)), lang, m_rng.range(1, 400));
        m_out.ch('"');
    } else if (type == "diagnostics") {
        const std::string& path = m_spec.project->files[m_rng.below(m_spec.project->files.size())];
        m_out.raw(",\"files\":[{\"uri\":\"file://").raw(m_spec.project->cwd).ch('/').raw(path);
        m_out.raw("\",\"diagnostics\":[{\"message\":\"").raw(m_text.sentence(4, 12));
        m_out.raw("\",\"severity\":\"Warning\",\"range\":{\"start\":{\"line\":").integer(m_rng.range(1, 500));
        m_out.raw(",\"character\":")
            .integer(m_rng.range(0, 60))
            .raw("},\"end\":{\"line\":")
            .integer(m_rng.range(1, 500));
        m_out.raw(",\"character\":").integer(m_rng.range(0, 60)).raw("}},\"source\":\"lint\"}]}],\"isNew\":true");
    }
    // Closes the attachment object and the line. m_lastUuid is updated only after the line is
    // complete.
    m_out.raw("},\"type\":\"attachment\",\"uuid\":\"").raw(uuid).raw("\",\"timestamp\":").timestamp(m_now);
    m_out.raw(m_tail);
    endLine();
    m_lastUuid = uuid;
    advance(5, 400);
}

// Writes the request-shape line: a system prompt in two prose parts, then the 12 built-in tools
// plus 0 to 12 generated ones. Each tool has a prose description and 1 to 5 string properties.
// This line has no uuid, parent or tail, so m_lastUuid stays unchanged.
void ChatWriter::requestShape() {
    static constexpr std::string_view kBuiltIn[] = {"Bash",  "Read",      "Edit",      "Write",
                                                    "Grep",  "Glob",      "TodoWrite", "Task",
                                                    "Skill", "WebSearch", "WebFetch",  "NotebookEdit"};
    m_out.raw("{\"type\":\"api-request-shape\",\"shape\":{\"model\":\"").raw(m_model);
    m_out.raw("\",\"max_tokens\":32000,\"system\":[{\"type\":\"text\",\"text\":\"");
    m_text.prose(m_out, static_cast<size_t>(m_rng.range(1500, 3000)));
    m_out.raw("\"},{\"type\":\"text\",\"text\":\"");
    m_text.prose(m_out, static_cast<size_t>(m_rng.range(6000, 20000)));
    m_out.raw("\",\"cache_control\":{\"type\":\"ephemeral\"}}],\"tools\":[");
    const int64_t mcp = m_rng.range(0, 12);
    const int64_t count = static_cast<int64_t>(std::size(kBuiltIn)) + mcp;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) m_out.ch(',');
        m_out.raw("{\"name\":\"");
        if (i < static_cast<int64_t>(std::size(kBuiltIn))) {
            m_out.raw(kBuiltIn[i]);
        } else {
            // Generated tool names take the github prefix when the index is divisible by 3,
            // otherwise linear. For example, with 12 built-ins and mcp = 3, indexes 12, 13 and 14
            // give github, linear, linear.
            m_out.raw(i % 3 == 0 ? "mcp__github__" : "mcp__linear__").raw(m_text.verb()).ch('_').raw(m_text.noun());
        }
        m_out.raw("\",\"description\":\"");
        m_text.prose(m_out, static_cast<size_t>(m_rng.logNormal(std::log(1200.0), 0.8)));
        m_out.raw("\",\"input_schema\":{\"type\":\"object\",\"properties\":{");
        const int64_t props = m_rng.range(1, 5);
        for (int64_t k = 0; k < props; ++k) {
            if (k > 0) m_out.ch(',');
            m_out.ch('"').raw(m_text.noun()).ch('_').integer(k).raw("\":{\"type\":\"string\",\"description\":\"");
            m_out.raw(m_text.sentence(4, 14)).raw("\"}");
        }
        m_out.raw("},\"required\":[\"").raw(m_text.noun()).raw("_0\"],\"additionalProperties\":false}}");
    }
    m_out.raw("]},\"timestamp\":").timestamp(m_now).raw(",\"sessionId\":\"").raw(m_spec.sessionId).raw("\"}\n");
    endLine();
}

// One main-chat turn. It pauses (except before the first turn), raises the versions of files
// edited last turn, sometimes writes a meta line, draws fresh prompt ids and writes a snapshot.
// Then comes the prompt or a notification, and either a limit stop or 1 + geometric steps plus a
// final step, then turnEnd.
void ChatWriter::turn(int index) {
    if (index > 0) pause();
    m_repliesInTurn = 0;
    // Each file edited during the previous turn gets its tracked version raised by one here, so
    // this turn's snapshot shows the new version. step keeps m_editedThisTurn free of duplicates,
    // so a file edited twice still moves from 1 to 2.
    for (const std::string& path : m_editedThisTurn) {
        for (auto& [tracked, version] : m_tracked) {
            if (tracked == path) ++version;
        }
    }
    m_editedThisTurn.clear();
    if (m_rng.chance(0.04)) metaLine();
    // m_promptUuid must be set before snapshot, which writes it as the messageId.
    m_promptUuid = nextUuid();
    m_promptId = nextUuid();
    snapshot(false);
    // A notification needs at least one launched helper, because it picks among the first
    // m_nextHelper agent ids.
    if (m_nextHelper > 0 && m_rng.chance(0.15)) {
        notification();
    } else {
        prompt(imageDue(true));
    }
    advance(1500, 9000);
    // limitStop writes its own turnEnd, so the turn returns without any steps.
    if (index == m_limitTurn) {
        limitStop();
        return;
    }
    // At least one step. The loop also stops early once full() holds, and the final step is
    // written either way.
    const int64_t steps = 1 + m_rng.geometric(0.14);
    for (int64_t s = 0; s < steps && !full(); ++s) {
        // Compaction is checked before each step, so it always falls between replies.
        if (m_compactDue) compaction();
        step(false);
    }
    step(true);
    turnEnd(index);
}

// Gap draws: 80% lognormal with a median of 150 seconds, clamped to 20 seconds to 40 minutes; 15%
// from 30 minutes to 4 hours; 5% from 8 to 72 hours, which counts as a new process. For example, r
// = 0.97 draws 10 hours; if that would pass endLimitMs, the gap becomes at most 30 minutes and
// there is no resume.
void ChatWriter::pause() {
    const double r = m_rng.unit();
    int64_t gap = 0;
    bool resume = false;
    if (r < 0.8) {
        gap = std::clamp<int64_t>(static_cast<int64_t>(m_rng.logNormal(std::log(150000.0), 1.0)), 20000, 40 * kMinute);
    } else if (r < 0.95) {
        gap = m_rng.range(30 * kMinute, 4 * kHour);
    } else {
        gap = m_rng.range(8 * kHour, 72 * kHour);
        resume = true;
    }
    if (m_now + gap > m_spec.endLimitMs) {
        gap = std::min<int64_t>(gap, 30 * kMinute);
        resume = false;
    }
    m_now += gap;
    if (resume) {
        // A new Claude Code process: its cost totals start again from zero.
        m_processStart = m_now - m_rng.range(1000, 20000);
        // Clearing m_usage restarts the totals that costState reports for the new process.
        m_usage.clear();
        if (m_rng.chance(0.3)) {
            m_branch = m_spec.project->branches[m_rng.below(m_spec.project->branches.size())];
            makeTail();
        }
        if (newer(200)) {
            m_out.raw("{\"type\":\"mode\",\"mode\":\"normal\",\"sessionId\":\"").raw(m_spec.sessionId).raw("\"}\n");
            endLine();
        }
    }
}

// Writes the user prompt line. Helpers use a new uuid; main chats reuse m_promptUuid, which
// snapshot already referenced. Without an image, r selects the content: 4% a slash command, 10% an
// opened-file note plus text, 5% pasted build output, otherwise plain text.
void ChatWriter::prompt(bool withImage) {
    const std::string uuid = isHelper() ? nextUuid() : m_promptUuid;
    const Lang lang = m_spec.project->lang;
    m_lastPrompt = m_text.sentence(3, 9);
    head(m_lastUuid);
    m_out.raw(",\"promptId\":\"")
        .raw(m_promptId)
        .raw("\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":");
    // Everything written from here until the content closes counts toward m_pending at 4 bytes per
    // token. For example, 2000 bytes of content add 500 tokens.
    const size_t textStart = m_out.size();
    const double r = m_rng.unit();
    if (isHelper()) {
        m_out.ch('"').raw(m_lastPrompt).raw(". ");
        m_text.prose(m_out, static_cast<size_t>(m_rng.range(300, 3000)));
        m_out.ch('"');
    } else if (withImage) {
        m_out.raw("[{\"type\":\"text\",\"text\":\"").raw(m_lastPrompt).raw(". ");
        m_text.prose(m_out, static_cast<size_t>(m_rng.range(10, 300)));
        m_out.raw("\"},{\"type\":\"image\",\"source\":{\"type\":\"base64\",\"media_type\":\"");
        const bool png = m_rng.chance(0.75);
        m_out.raw(png ? "image/png" : "image/jpeg").raw("\",\"data\":\"");
        // Takes the next planned image, whose size is rounded down to a multiple of 4.
        const int64_t chars = takeImage();
        m_text.image(m_out, static_cast<size_t>(chars), png ? ImageFormat::png : ImageFormat::jpeg,
                     m_rng.range(640, 3024), m_rng.range(400, 1964));
        m_stats.imageBytes += chars;
        // Each image adds a fixed 1600 tokens on top of the byte-based estimate below.
        m_pending += 1600;
        m_out.raw("\"}}]");
    } else if (r < 0.04) {
        const std::string command = m_text.verb();
        m_out.raw("\"<command-message>").raw(command).raw("</command-message>\\n<command-name>/").raw(command);
        m_out.raw("</command-name>\\n<command-args>").raw(m_lastPrompt).raw("</command-args>\"");
    } else if (r < 0.14) {
        const std::string& path = m_spec.project->files[m_rng.below(m_spec.project->files.size())];
        m_out.raw("[{\"type\":\"text\",\"text\":\"<ide_opened_file>Opened in the editor: ").raw(m_spec.project->cwd);
        m_out.ch('/').raw(path).raw("</ide_opened_file>\"},{\"type\":\"text\",\"text\":\"").raw(m_lastPrompt).raw(". ");
        m_text.prose(m_out, static_cast<size_t>(m_rng.range(10, 500)));
        m_out.raw("\"}]");
    } else if (r < 0.19) {
        m_out.ch('"').raw(m_lastPrompt).raw(":\\n\\n");
        m_text.commandOutput(
            m_out,
            static_cast<size_t>(std::min<int64_t>(m_rng.range(2000, 20000), std::max<int64_t>(remaining() / 3, 200))),
            OutputKind::build, lang);
        m_out.ch('"');
    } else {
        m_out.ch('"').raw(m_lastPrompt).raw(". ");
        m_text.prose(m_out, static_cast<size_t>(m_rng.logNormal(std::log(160.0), 0.9)));
        m_out.ch('"');
    }
    m_pending += static_cast<int64_t>(m_out.size() - textStart) / 4;
    m_out.raw("},\"uuid\":\"").raw(uuid).raw("\",\"timestamp\":").timestamp(m_now);
    if (!isHelper()) {
        m_out.raw(",\"permissionMode\":\"default\"");
        if (newer(183)) m_out.raw(",\"origin\":{\"kind\":\"human\"},\"promptSource\":\"typed\"");
    }
    m_out.raw(m_tail);
    endLine();
    m_lastUuid = uuid;
}

// Writes a task-notification user line for one launched helper, chosen at random. The result text
// counts toward m_pending at 4 bytes per token, just like a prompt.
void ChatWriter::notification() {
    const std::string uuid = nextUuid();
    const std::string& agent = m_spec.helperAgentIds[m_rng.below(m_nextHelper)];
    head(m_lastUuid);
    m_out.raw(",\"promptId\":\"")
        .raw(m_promptId)
        .raw("\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":");
    m_out.raw("\"<task-notification>\\n<task-id>")
        .raw(agent)
        .raw("</task-id>\\n<status>completed</status>\\n<summary>");
    m_out.raw(m_text.sentence(3, 7)).raw("</summary>\\n<result>");
    const size_t start = m_out.size();
    m_text.prose(m_out, static_cast<size_t>(m_rng.range(400, 5000)));
    m_pending += static_cast<int64_t>(m_out.size() - start) / 4;
    m_out.raw("</result>\\n</task-notification>\"},\"uuid\":\"").raw(uuid).raw("\",\"timestamp\":").timestamp(m_now);
    m_out.raw(",\"permissionMode\":\"default\"");
    if (newer(183)) m_out.raw(",\"origin\":{\"kind\":\"task-notification\"},\"promptSource\":\"system\"");
    m_out.raw(m_tail);
    endLine();
    m_lastUuid = uuid;
}

// Writes a meta user line under its own new promptId, separate from the turn's prompt; it is
// either a fixed caveat or skill-folder text.
void ChatWriter::metaLine() {
    const std::string uuid = nextUuid();
    head(m_lastUuid);
    m_out.raw(",\"promptId\":\"")
        .raw(nextUuid())
        .raw("\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":");
    if (m_rng.chance(0.5)) {
        m_out.raw(
            "\"<local-command-caveat>The lines below come from a local command; answer them only when asked."
            "</local-command-caveat>\"");
    } else {
        m_out.raw("[{\"type\":\"text\",\"text\":\"Skill folder: ").raw(m_spec.project->home).raw("/.claude/skills/");
        m_out.raw(m_text.noun()).raw("\\n\\n");
        m_text.prose(m_out, static_cast<size_t>(m_rng.range(1000, 6000)));
        m_out.raw("\"}]");
    }
    m_out.raw("},\"isMeta\":true,\"uuid\":\"").raw(uuid).raw("\",\"timestamp\":").timestamp(m_now).raw(m_tail);
    endLine();
    m_lastUuid = uuid;
    advance(10, 500);
}

// Lists every tracked file with its current version. At turn start (update false) the line is
// keyed on m_promptUuid; after an edit (update true) it is keyed on the latest line.
void ChatWriter::snapshot(bool update) {
    m_out.raw("{\"type\":\"file-history-snapshot\",\"messageId\":\"").raw(update ? m_lastUuid : m_promptUuid);
    m_out.raw("\",\"snapshot\":{\"messageId\":\"").raw(m_promptUuid).raw("\",\"trackedFileBackups\":{");
    bool first = true;
    for (const auto& [path, version] : m_tracked) {
        if (!first) m_out.ch(',');
        first = false;
        m_out.ch('"').raw(path).raw("\":{\"backupFileName\":\"").raw(m_text.hex(16)).raw("@v").integer(version);
        m_out.raw("\",\"version\":").integer(version).raw(",\"backupTime\":").timestamp(m_now).ch('}');
    }
    m_out.raw("},\"timestamp\":").timestamp(m_now).raw("},\"isSnapshotUpdate\":").raw(update ? "true}\n" : "false}\n");
    endLine();
}

// Records one edit as a delta line. Version 1 has no earlier backup, so backupFileName is null.
void ChatWriter::fileDelta(const std::string& path, int64_t version) {
    m_out.raw("{\"type\":\"file-history-delta\",\"messageId\":\"").raw(m_lastUuid);
    m_out.raw("\",\"snapshotMessageId\":\"").raw(m_promptUuid).raw("\",\"trackingPath\":\"").raw(path);
    m_out.raw("\",\"backup\":{\"backupFileName\":");
    if (version == 1) {
        m_out.raw("null");
    } else {
        m_out.ch('"').raw(m_text.hex(16)).raw("@v").integer(version).ch('"');
    }
    m_out.raw(",\"version\":").integer(version).raw(",\"backupTime\":").timestamp(m_now);
    m_out.raw("},\"timestamp\":").timestamp(m_now).raw("}\n");
    endLine();
}

// Returns false when every image is used or when bytes() hasn't reached the next image's offset. A
// prompt takes a due image at once; a step takes it when bytes() is more than targetBytes / 20
// past the offset, or when below(3) returns 0. For example, with targetBytes 1000000 and an offset
// of 375000, a step past 425000 always takes it.
bool ChatWriter::imageDue(bool atPrompt) {
    if (m_nextImage >= m_imageAt.size() || bytes() < m_imageAt[m_nextImage]) return false;
    // A typed prompt takes an image as soon as one is due; tool reads take it at a random step or once overdue.
    return atPrompt || bytes() > m_imageAt[m_nextImage] + m_spec.targetBytes / 20 || m_rng.below(3) == 0;
}

// Caller must have checked imageDue first. The size is rounded down to a multiple of 4, the length
// unit of base64; for example, 123457 becomes 123456.
int64_t ChatWriter::takeImage() {
    const int64_t size = m_imageSize[m_nextImage++];
    return size - size % 4;
}

// One assistant step. A non-final step plans a single Task call when the next helper is due.
// Otherwise it plans 1 to 4 tools (70% one, 20% two, 10% three or four), with an image read first
// when one is due. Final steps carry no tools. After writeReply, each tool gets an advance by
// kind, its result, optional hooks and edit tracking.
void ChatWriter::step(bool final) {
    std::vector<ToolCall> tools;
    if (!final) {
        // Helper i is due once bytes() reaches (i + 0.5) / n * 0.9 * targetBytes. For example, 2
        // helpers in a 1000000-byte chat are due at 225000 and 675000.
        const bool helperDue = m_nextHelper < m_spec.helperAgentIds.size() &&
                               bytes() >= static_cast<int64_t>((static_cast<double>(m_nextHelper) + 0.5) /
                                                               static_cast<double>(m_spec.helperAgentIds.size()) * 0.9 *
                                                               static_cast<double>(m_spec.targetBytes));
        if (helperDue) {
            tools.push_back(planTask());
        } else {
            const double r = m_rng.unit();
            const int64_t count = r < 0.7 ? 1 : r < 0.9 ? 2 : m_rng.range(3, 4);
            if (imageDue(false)) tools.push_back(planImageRead());
            while (static_cast<int64_t>(tools.size()) < count) tools.push_back(planTool());
        }
    }
    const bool thinking = m_rng.chance(0.7);
    int64_t textChars = 0;
    // A final answer is lognormal around 900 chars, clamped to 80 to 6000. Other steps carry 40 to
    // 400 chars of text 35% of the time, otherwise none.
    if (final) {
        textChars = std::clamp<int64_t>(static_cast<int64_t>(m_rng.logNormal(std::log(900.0), 0.8)), 80, 6000);
    } else if (m_rng.chance(0.35)) {
        textChars = m_rng.range(40, 400);
    }
    advance(1500, 25000);
    const std::vector<std::string> lineUuids = writeReply(thinking, textChars, tools);
    for (size_t i = 0; i < tools.size(); ++i) {
        const ToolCall& call = tools[i];
        switch (call.kind) {
            case ToolKind::bash:
                advance(300, call.output == OutputKind::tests ? 90000 : 8000);
                break;
            case ToolKind::task:
                advance(40000, 15 * kMinute);
                break;
            case ToolKind::webSearch:
                advance(3000, 15000);
                break;
            default:
                advance(20, 600);
        }
        // lineUuids[i] belongs to tools[i], because writeReply returns the tool-line uuids in tool
        // order.
        toolResult(call, lineUuids[i]);
        const int64_t hooks = m_hooks ? m_rng.range(0, 3) : 0;
        for (int64_t h = 0; h < hooks; ++h) attachment("hook_success");
        if (call.kind == ToolKind::edit || call.kind == ToolKind::write) {
            if (std::find(m_editedThisTurn.begin(), m_editedThisTurn.end(), call.path) == m_editedThisTurn.end()) {
                m_editedThisTurn.push_back(call.path);
            }
            // A new path starts at version 1. A known path keeps the version it reached at the
            // last turn start.
            int64_t version = 1;
            bool known = false;
            for (const auto& [path, v] : m_tracked) {
                if (path == call.path) {
                    version = v;
                    known = true;
                }
            }
            if (!known) m_tracked.emplace_back(call.path, 1);
            // When newer(210) holds, each edit writes a delta line. Otherwise, only main chats
            // write a snapshot update.
            if (newer(210)) {
                fileDelta(call.path, version);
            } else if (!isHelper()) {
                snapshot(true);
            }
        }
    }
    if (!final && !isHelper()) {
        if (m_rng.chance(0.03)) attachment("task_reminder");
        if (m_rng.chance(0.02)) attachment("edited_text_file");
        if (m_rng.chance(0.02)) attachment("diagnostics");
    }
}

// Writes one API reply as one line per content block (thinking, text, then each tool use). All
// these lines share one message id and one request id, and each is chained to the previous one. It
// returns the tool-line uuids in order, then updates the cache and context state for the next
// request.
std::vector<std::string> ChatWriter::writeReply(bool thinking, int64_t textChars, const std::vector<ToolCall>& tools) {
    const std::string id = m_text.apiId("msg_");
    const std::string request = m_text.apiId("req_");
    if (!isHelper() && m_rng.chance(0.01))
        m_model = m_model == "claude-opus-4-6" ? "claude-sonnet-5" : "claude-opus-4-6";

    // What the prompt cache holds: everything up to the last reply unless its lifetime ran out.
    const double idleMinutes = m_lastReplyMs < 0 ? 0 : static_cast<double>(m_now - m_lastReplyMs) / kMinute;
    // Normally the reply reads everything cached and writes the pending tokens. The first reply
    // reads at most 14000 of the pending tokens. After an idle spell longer than the lifetime,
    // nothing is read and everything is written again. For example, cached 50000, pending 3000, 70
    // idle minutes with a 60-minute lifetime: read 0, write 53000.
    int64_t read = m_cached;
    int64_t write = m_pending;
    if (m_lastReplyMs < 0) {
        read = std::min<int64_t>(m_pending, m_rng.range(0, 14000));
        write = m_pending - read;
    } else if (idleMinutes > static_cast<double>(m_ttlMinutes)) {
        read = 0;
        write = m_cached + m_pending;
    }
    const int64_t input = m_rng.range(1, 12);
    int64_t searches = 0;
    int64_t outputChars = textChars;
    for (const ToolCall& call : tools) {
        if (call.kind == ToolKind::webSearch) searches += m_rng.range(1, 3);
        outputChars += 120 + static_cast<int64_t>(call.command.size() + call.newText.size());
        if (call.kind == ToolKind::write) outputChars += call.resultBytes;
    }
    const int64_t thinkingTokens = thinking ? m_rng.range(40, 2500) : 0;
    // Output tokens are thinking tokens plus chars * 10 / 38 plus 5 to 60. For example, 380 chars
    // without thinking give 100 tokens plus the extra.
    const int64_t output = thinkingTokens + outputChars * 10 / 38 + m_rng.range(5, 60);
    const bool growing = m_rng.chance(0.5);

    // Thinking adds one block; a text block appears when there is text or when there are no tools,
    // so a final step always has one; each tool adds one more. For example, thinking, no text and
    // 2 tools make 3 lines.
    const size_t blocks = (thinking ? 1 : 0) + (textChars > 0 || tools.empty() ? 1 : 0) + tools.size();
    std::vector<std::string> toolLines;
    for (size_t k = 0; k < blocks; ++k) {
        const std::string uuid = nextUuid();
        head(m_lastUuid);
        m_out.raw(",\"message\":{\"model\":\"").raw(m_model).raw("\",\"id\":\"").raw(id);
        m_out.raw("\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[");
        const size_t firstTool = blocks - tools.size();
        if (thinking && k == 0) {
            m_out.raw("{\"type\":\"thinking\",\"thinking\":\"");
            if (!newer(200)) m_text.prose(m_out, static_cast<size_t>(std::min<int64_t>(thinkingTokens * 2, 2500)));
            m_out.raw("\",\"signature\":\"");
            m_text.base64(m_out, static_cast<size_t>(m_rng.range(200, 3000)));
            m_out.raw("\"}");
        } else if (k < firstTool) {
            m_out.raw("{\"type\":\"text\",\"text\":\"");
            // A text block gets at least 20 chars, since it can appear with textChars 0 when there
            // are no tools.
            m_text.prose(m_out, static_cast<size_t>(std::max<int64_t>(textChars, 20)));
            m_out.raw("\"}");
        } else {
            const ToolCall& call = tools[k - firstTool];
            m_out.raw("{\"type\":\"tool_use\",\"id\":\"").raw(call.id).raw("\",\"name\":\"").raw(call.name);
            m_out.raw("\",\"input\":");
            toolInput(call);
            if (newer(190)) m_out.raw(",\"caller\":{\"type\":\"direct\"}");
            m_out.ch('}');
            toolLines.push_back(uuid);
        }
        m_out.raw("],\"stop_reason\":").raw(tools.empty() ? "\"end_turn\"" : "\"tool_use\"");
        m_out.raw(",\"stop_sequence\":null");
        if (newer(200)) m_out.raw(",\"stop_details\":null");
        m_out.raw(",\"usage\":{");
        // When growing holds, earlier lines show an output between 1 and output / 3 and only the
        // last line shows the full count; otherwise every line shows the full count. For example,
        // output 90 gives 1 to 30 on earlier lines.
        const int64_t shown = k + 1 == blocks || !growing ? output : m_rng.range(1, std::max<int64_t>(1, output / 3));
        usage(input, read, write, shown, searches);
        m_out.ch('}');
        if (newer(205)) m_out.raw(",\"diagnostics\":null");
        m_out.raw("},\"requestId\":\"").raw(request).raw("\",\"type\":\"assistant\",\"uuid\":\"").raw(uuid);
        m_out.raw("\",\"timestamp\":").timestamp(m_now).raw(m_tail);
        endLine();
        m_lastUuid = uuid;
        advance(40, 900);
    }
    const int64_t write1h = m_ttlMinutes == 60 ? write : 0;
    addUsage(m_model, input, read, write, write1h, output, searches);
    // After the reply, the cache holds read + write, the reply's own output waits to be sent back
    // with the next request, and the context is the whole input.
    m_cached = read + write;
    m_pending = output;
    m_context = input + read + write;
    m_lastReplyMs = m_now;
    if (!isHelper() && m_context > m_compactAt) m_compactDue = true;
    ++m_repliesInTurn;
    return toolLines;
}

// Splits write into one-hour and five-minute parts according to the lifetime, so one of the two
// parts is always zero.
void ChatWriter::usage(int64_t input, int64_t read, int64_t write, int64_t output, int64_t searches) {
    const int64_t write1h = m_ttlMinutes == 60 ? write : 0;
    const int64_t write5m = write - write1h;
    m_out.raw("\"input_tokens\":").integer(input).raw(",\"cache_creation_input_tokens\":").integer(write);
    m_out.raw(",\"cache_read_input_tokens\":").integer(read).raw(",\"output_tokens\":").integer(output);
    if (newer(190) || searches > 0) {
        m_out.raw(",\"server_tool_use\":{\"web_search_requests\":").integer(searches).raw(",\"web_fetch_requests\":0}");
    }
    m_out.raw(",\"service_tier\":\"standard\",\"cache_creation\":{\"ephemeral_1h_input_tokens\":").integer(write1h);
    m_out.raw(",\"ephemeral_5m_input_tokens\":").integer(write5m).ch('}');
    if (!m_geo.empty()) m_out.raw(",\"inference_geo\":\"").raw(m_geo).ch('"');
    if (newer(190)) {
        m_out.raw(",\"iterations\":[{\"input_tokens\":").integer(input).raw(",\"output_tokens\":").integer(output);
        m_out.raw(",\"cache_read_input_tokens\":")
            .integer(read)
            .raw(",\"cache_creation_input_tokens\":")
            .integer(write);
        m_out.raw(",\"cache_creation\":{\"ephemeral_5m_input_tokens\":").integer(write5m);
        m_out.raw(",\"ephemeral_1h_input_tokens\":").integer(write1h).raw("},\"type\":\"message\"}]");
    }
    if (!m_speed.empty()) m_out.raw(",\"speed\":\"").raw(m_speed).ch('"');
}

// Adds the counts to m_usage[model], creating the entry if needed. For example, input 10, output
// 500, read 50000 and a five-minute write of 2000 at rates 3, 15, 0.3 and 3.75 cost (30 + 7500 +
// 15000 + 7500) / 1e6 = 0.03003 dollars. Each web search adds 0.01 after the speed and region
// multipliers are applied.
void ChatWriter::addUsage(const std::string& model, int64_t input, int64_t read, int64_t write, int64_t write1h,
                          int64_t output, int64_t searches) {
    ModelUsage& u = m_usage[model];
    u.input += input;
    u.output += output;
    u.cacheRead += read;
    u.cacheWrite += write;
    u.webSearches += searches;
    for (const Price& p : kPrices) {
        if (p.model != model) continue;
        double usd = (static_cast<double>(input) * p.input + static_cast<double>(output) * p.output +
                      static_cast<double>(read) * p.cacheRead + static_cast<double>(write - write1h) * p.write5m +
                      static_cast<double>(write1h) * p.write1h) /
                     1e6;
        if (m_speed == "fast") usd *= 2;
        if (m_geo == "us") usd *= 1.1;
        u.usd += usd + 0.01 * static_cast<double>(searches);
    }
}

// Writes a boundary line whose parentUuid is null and whose logicalParentUuid points to the old
// last line, then a summary user line parented on the boundary. The cache then restarts with 10000
// to 16000 cached tokens and the summary plus 3000 to 8000 pending, and a new threshold is drawn.
void ChatWriter::compaction() {
    advance(30000, 120000);
    const std::string boundary = nextUuid();
    m_out.raw("{\"parentUuid\":null,\"logicalParentUuid\":\"").raw(m_lastUuid);
    m_out
        .raw(
            "\",\"isSidechain\":false,\"type\":\"system\",\"subtype\":\"compact_boundary\",\"content\":\"Context "
            "compacted\",\"isMeta\":false,\"timestamp\":")
        .timestamp(m_now);
    m_out.raw(",\"uuid\":\"").raw(boundary).raw("\",\"level\":\"info\",\"compactMetadata\":{\"trigger\":\"");
    // preTokens reports m_context from the last reply, which is the value that triggered the
    // compaction.
    m_out.raw(m_rng.chance(0.85) ? "auto" : "manual").raw("\",\"preTokens\":").integer(m_context).ch('}').raw(m_tail);
    endLine();
    const std::string summary = nextUuid();
    head(boundary);
    m_out.raw(
        ",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"This chat goes on from an earlier "
        "part that ran out of context. Summary of that part:\\n\\n");
    const size_t start = m_out.size();
    m_text.prose(m_out, static_cast<size_t>(m_rng.range(5000, 20000)));
    const int64_t summaryTokens = static_cast<int64_t>(m_out.size() - start) / 4;
    m_out.raw("\"},\"isVisibleInTranscriptOnly\":true,\"isCompactSummary\":true,\"uuid\":\"").raw(summary);
    m_out.raw("\",\"timestamp\":").timestamp(m_now).raw(m_tail);
    endLine();
    m_lastUuid = summary;
    // System prompt and tools stay cached; the summary replaces the conversation.
    m_cached = m_rng.range(10000, 16000);
    m_pending = summaryTokens + m_rng.range(3000, 8000);
    m_compactDue = false;
    m_compactAt = m_rng.range(140000, 185000);
}

void ChatWriter::turnEnd(int index) {
    if (m_hooks) {
        const std::string uuid = nextUuid();
        head(m_lastUuid);
        m_out.raw(
            ",\"type\":\"system\",\"subtype\":\"stop_hook_summary\",\"hookCount\":1,\"hookInfos\":[{\"command\":\"");
        m_text.expand(m_out, "npx $n-hooks stop --quiet", m_spec.project->lang);
        m_out.raw("\",\"durationMs\":").integer(m_rng.range(30, 3000));
        m_out
            .raw(
                "}],\"hookErrors\":[],\"hookAdditionalContext\":[],\"preventedContinuation\":false,\"stopReason\":\"\","
                "\"hasOutput\":false,\"level\":\"suggestion\",\"timestamp\":")
            .timestamp(m_now);
        m_out.raw(",\"uuid\":\"").raw(uuid).raw("\",\"toolUseID\":\"").raw(nextUuid()).ch('"').raw(m_tail);
        endLine();
        m_lastUuid = uuid;
    }
    const std::string uuid = nextUuid();
    head(m_lastUuid);
    m_out.raw(",\"type\":\"system\",\"subtype\":\"turn_duration\",\"durationMs\":").integer(m_rng.range(5000, 900000));
    m_out.raw(",\"messageCount\":").integer(m_repliesInTurn * 3).raw(",\"timestamp\":").timestamp(m_now);
    m_out.raw(",\"uuid\":\"").raw(uuid).raw("\",\"isMeta\":false").raw(m_tail);
    endLine();
    m_lastUuid = uuid;
    if (newer(200)) {
        m_out.raw("{\"type\":\"last-prompt\",\"lastPrompt\":\"").raw(m_lastPrompt).raw("\",\"leafUuid\":\"").raw(uuid);
        m_out.raw("\",\"sessionId\":\"").raw(m_spec.sessionId).raw("\"}\n");
        endLine();
        // Turn 0 always gets a title line; later turns get one with chance 0.1.
        if (index == 0 || m_rng.chance(0.1)) {
            m_out.raw("{\"type\":\"ai-title\",\"aiTitle\":\"").raw(m_text.sentence(2, 6));
            m_out.raw("\",\"sessionId\":\"").raw(m_spec.sessionId).raw("\"}\n");
            endLine();
        }
    }
    if (m_rng.chance(0.03)) {
        m_out.raw("{\"type\":\"queue-operation\",\"operation\":\"enqueue\",\"timestamp\":").timestamp(m_now);
        m_out.raw(",\"sessionId\":\"")
            .raw(m_spec.sessionId)
            .raw("\",\"content\":\"")
            .raw(m_text.sentence(3, 12))
            .raw("\"}\n");
        endLine();
    }
    // Titles and summaries that Claude Code asks the small model for; they appear only in the cost totals.
    if (m_rng.chance(0.6)) {
        addUsage(std::string(kBackgroundModel), m_rng.range(200, 3000), 0, 0, 0, m_rng.range(5, 80),
                 m_rng.chance(0.02) ? 1 : 0);
    }
    if (m_rng.chance(0.75)) costState();
}

void ChatWriter::costState() {
    double total = 0;
    // Total over every model since the last process start, because pause clears m_usage on resume.
    for (const auto& entry : m_usage) total += entry.second.usd;
    m_out.raw("{\"type\":\"cost-state\",\"sessionId\":\"").raw(m_spec.sessionId).raw("\",\"startTime\":");
    m_out.integer(m_processStart).raw(",\"totalCostUSD\":").number(total).raw(",\"modelUsage\":{");
    bool first = true;
    for (const auto& [model, u] : m_usage) {
        if (!first) m_out.ch(',');
        first = false;
        m_out.ch('"')
            .raw(model)
            .raw("\":{\"inputTokens\":")
            .integer(u.input)
            .raw(",\"outputTokens\":")
            .integer(u.output);
        m_out.raw(",\"cacheReadInputTokens\":").integer(u.cacheRead).raw(",\"cacheCreationInputTokens\":");
        m_out.integer(u.cacheWrite).raw(",\"webSearchRequests\":").integer(u.webSearches).raw(",\"costUSD\":");
        m_out.number(u.usd).raw(",\"contextWindow\":200000}");
    }
    m_out.raw("}}\n");
    endLine();
}

// Writes a synthetic rate-limit assistant line. The reset falls on a whole hour: 1 to 5 hours
// ahead for the five-hour window, 24 to 140 hours for the weekly limit. For example, now 14:20 UTC
// plus 3 gives 17:00 UTC; Tokyo (+9) reads that as 02:00 the next day, shown as "2am
// (Asia/Tokyo)".
void ChatWriter::limitStop() {
    const bool weekly = m_rng.chance(0.25);
    const Zone& zone = kZones[m_rng.below(std::size(kZones))];
    const int64_t reset = (m_now / kHour + (weekly ? m_rng.range(24, 140) : m_rng.range(1, 5))) * kHour;
    const JsonOut::Civil local = JsonOut::civil(reset + zone.offsetHours * kHour);
    const int64_t hour24 = local.msOfDay / kHour;
    // Hours 0 and 12 both map to 12 on the twelve-hour clock.
    const int64_t hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    const std::string uuid = nextUuid();
    head(m_lastUuid);
    m_out.raw(",\"type\":\"assistant\",\"uuid\":\"").raw(uuid).raw("\",\"timestamp\":").timestamp(m_now);
    m_out.raw(",\"message\":{\"id\":\"")
        .raw(nextUuid())
        .raw(
            "\",\"container\":null,\"model\":\"<synthetic>\",\"role\":\"assistant\",\"stop_reason\":\"stop_sequence\","
            "\"stop_sequence\":\"\",\"type\":\"message\",\"usage\":{\"input_tokens\":0,\"output_tokens\":0,"
            "\"cache_creation_input_tokens\":0,\"cache_read_input_tokens\":0,\"server_tool_use\":{\"web_search_"
            "requests\":0,"
            "\"web_fetch_requests\":0},\"service_tier\":null,\"cache_creation\":{\"ephemeral_1h_input_tokens\":0,"
            "\"ephemeral_5m_input_tokens\":0}},\"content\":[{\"type\":\"text\",\"text\":\"");
    if (weekly) {
        m_out.raw("Weekly usage limit reached · resets ").raw(kMonthNames[local.month - 1]).ch(' ').integer(local.day);
        m_out.raw(", ");
    } else {
        m_out.raw("You have used up the 5-hour usage window · resets ");
    }
    m_out.integer(hour12).raw(hour24 < 12 ? "am (" : "pm (").raw(zone.name).raw(")\"}]},\"error\":\"rate_limit\"");
    if (m_rng.chance(0.6)) {
        m_out.raw(
            ",\"apiError\":\"usage_limit_reached\",\"apiErrorParams\":{\"rate_limit_info\":{\"rateLimitType\":\"");
        // resetsAt is in seconds, unlike the millisecond timestamps.
        m_out.raw(weekly ? "seven_day" : "five_hour").raw("\",\"resetsAt\":").integer(reset / 1000).raw("}}");
    }
    m_out.raw(",\"isApiErrorMessage\":true").raw(m_tail);
    endLine();
    m_lastUuid = uuid;
    // The chat resumes 1 minute to 2 hours after the reset; if that would pass endLimitMs, it
    // moves on only 30 minutes.
    const int64_t back = reset + m_rng.range(kMinute, 2 * kHour);
    m_now = back < m_spec.endLimitMs ? back : m_now + 30 * kMinute;
    turnEnd(1);
}

}  // namespace plovik::corpus

namespace plovik::corpus {

// Builds a writer for one chat and runs it once. run leaves the writer's state advanced, so each
// writer serves a single chat.
ChatStats writeChat(const ChatSpec& spec, JsonOut& out, const std::function<void(std::string_view)>& flush) {
    ChatWriter writer(spec, out, flush);
    return writer.run();
}

}  // namespace plovik::corpus
