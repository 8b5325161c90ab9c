#include "bench/corpus/ChatWriter.h"

#include <algorithm>
#include <cmath>

namespace plovik::corpus {
namespace {

// A shell command line (escaped, with TextGen placeholders) and what its output looks like. A size of
// 0 marks a command that prints nothing.
struct Command {
    std::string_view pattern;
    OutputKind output;
    double typicalBytes;
};

constexpr Command kCommon[] = {
    {"git status", OutputKind::gitStatus, 600},
    {"git status --short", OutputKind::gitStatus, 300},
    {"git diff --stat", OutputKind::gitStatus, 500},
    {"git diff $p", OutputKind::diff, 3000},
    {"git diff HEAD~1 -- $p | head -80", OutputKind::diff, 2500},
    {"git log --oneline -20", OutputKind::gitLog, 1200},
    {"git log -5 --format='%h %s'", OutputKind::gitLog, 400},
    {"git show --stat HEAD", OutputKind::gitLog, 900},
    {R"(git add -A && git commit -m \"$V the $n $n\")", OutputKind::plain, 200},
    {"git checkout -b $n-$n", OutputKind::plain, 60},
    {R"(rg -n \"$i\" src | head -40)", OutputKind::grep, 1800},
    {R"(grep -rn \"$i\" . --include=*$e | wc -l)", OutputKind::plain, 10},
    {"find . -name '*$e' -not -path './node_modules/*' | head -60", OutputKind::grep, 1500},
    {"ls -la", OutputKind::listing, 1200},
    {"ls -la src/$n", OutputKind::listing, 800},
    {"wc -l $p $p", OutputKind::plain, 120},
    {"sed -n '$d,$Dp' $p", OutputKind::plain, 3000},
    {"cat package.json | jq '.scripts'", OutputKind::json, 500},
    {"gh pr view $d --json title,body,files", OutputKind::json, 4000},
    {"gh pr checks $d", OutputKind::plain, 600},
    {"curl -s localhost:8080/api/$n | jq .", OutputKind::json, 2500},
    {"docker compose ps", OutputKind::plain, 700},
    {"docker compose logs --tail 100 $n", OutputKind::plain, 6000},
    {"mkdir -p tmp/$n && cp $p tmp/$n/", OutputKind::plain, 0},
    {"sleep 3 && curl -sf localhost:3000/health", OutputKind::json, 80},
    {"time make -j4 > /tmp/build.log 2>&1", OutputKind::plain, 0},
    {"sudo systemctl status $n --no-pager", OutputKind::plain, 900},
    {"env | grep -i $n", OutputKind::plain, 150},
    {R"(for f in src/$n/*$e; do wc -l \"$$f\"; done)", OutputKind::plain, 300},
    {R"(echo $$PATH | tr ':' '\\n')", OutputKind::plain, 400},
    {"cd src/$n && ls", OutputKind::listing, 300},
};
constexpr Command kTypeScript[] = {
    {"npm test 2>&1 | tail -40", OutputKind::tests, 2500},
    {"npx vitest run $p", OutputKind::tests, 3000},
    {"npm run build", OutputKind::build, 2500},
    {"npx tsc --noEmit 2>&1 | head -50", OutputKind::build, 2000},
    {"npm run lint -- --quiet", OutputKind::plain, 400},
    {"export NODE_ENV=test && npx jest --silent", OutputKind::tests, 2000},
};
constexpr Command kPython[] = {
    {"pytest -q tests/test_$n.py", OutputKind::tests, 1500},
    {"python -m pytest tests/ -x 2>&1 | tail -30", OutputKind::tests, 2500},
    {"ruff check . --fix", OutputKind::plain, 400},
    {"python3 scripts/$v_$n.py --dry-run", OutputKind::plain, 1500},
    {"pip install -e . > /dev/null && pytest -q", OutputKind::tests, 1500},
};
constexpr Command kGo[] = {
    {"go test ./... 2>&1 | tail -30", OutputKind::tests, 2000},
    {"go build ./cmd/$n", OutputKind::build, 300},
    {"go vet ./...", OutputKind::plain, 300},
    {"go test -run Test$V$N -v ./internal/$n/", OutputKind::tests, 3000},
};
constexpr Command kRust[] = {
    {"cargo test --quiet", OutputKind::tests, 2000},
    {"cargo build --release 2>&1 | grep -E '^(warning|error)' | head -40", OutputKind::build, 1500},
    {"cargo clippy -- -D warnings", OutputKind::build, 3000},
};
constexpr Command kCpp[] = {
    {"cmake --build build -j8 2>&1 | tail -20", OutputKind::build, 2000},
    {"ctest --test-dir build --output-on-failure", OutputKind::tests, 3000},
    {"cd build && ninja -j4 && ./tests/test_$n", OutputKind::tests, 2500},
};

template <size_t N>
constexpr std::span<const Command> all(const Command (&items)[N]) {
    return {items, N};
}

std::span<const Command> languageCommands(Lang lang) {
    switch (lang) {
        case Lang::typescript:
            return all(kTypeScript);
        case Lang::python:
            return all(kPython);
        case Lang::go:
            return all(kGo);
        case Lang::rust:
            return all(kRust);
        case Lang::cpp:
            return all(kCpp);
    }
    return all(kTypeScript);
}

constexpr std::string_view kMcpTools[] = {"mcp__github__get_pull_request", "mcp__github__list_issues",
                                          "mcp__linear__get_issue", "mcp__linear__search_issues"};

}  // namespace

std::string ChatWriter::absolute(const std::string& path) const {
    return m_spec.project->cwd + "/" + path;
}

int64_t ChatWriter::budget(double natural, double copies) const {
    const double left = static_cast<double>(std::max<int64_t>(remaining(), 0)) / (copies + 0.5);
    return static_cast<int64_t>(std::max(60.0, std::min(natural, left)));
}

ToolCall ChatWriter::planTool() {
    enum { bash, read, edit, grep, glob, write, todo, web, mcp };
    static constexpr double kMain[] = {34, 26, 14, 8, 4, 3, 3, 1, 3};
    static constexpr double kHelper[] = {30, 40, 4, 15, 8, 0, 0, 2, 1};
    const size_t choice =
        m_rng.weighted(isHelper() ? std::span<const double>(kHelper) : std::span<const double>(kMain));
    const Lang lang = m_spec.project->lang;
    const auto& files = m_spec.project->files;
    const bool bigFile = m_spec.targetBytes >= 3000000;

    ToolCall call;
    call.id = m_text.apiId("toolu_");
    switch (choice) {
        case bash: {
            const Command& command = m_rng.chance(0.4) ? m_rng.pick(languageCommands(lang)) : m_rng.pick(all(kCommon));
            call.kind = ToolKind::bash;
            call.name = "Bash";
            call.command = m_text.expanded(command.pattern, lang);
            call.output = command.output;
            double natural = command.typicalBytes * m_rng.logNormal(-0.9, 0.9);
            if (bigFile && m_rng.chance(0.02)) natural = static_cast<double>(m_rng.range(300000, 1500000));
            call.resultBytes = command.typicalBytes == 0 ? 0 : budget(natural, 2);
            call.error = m_rng.chance(0.05);
            break;
        }
        case read: {
            call.kind = ToolKind::read;
            call.name = "Read";
            call.path = files[m_rng.below(files.size())];
            double natural = m_rng.logNormal(std::log(1400.0), 1.1);
            if (bigFile && m_rng.chance(0.02)) natural = static_cast<double>(m_rng.range(300000, 1500000));
            call.resultBytes = budget(natural, 2);
            break;
        }
        case edit:
        case write: {
            call.kind = choice == edit ? ToolKind::edit : ToolKind::write;
            call.name = choice == edit ? "Edit" : "Write";
            call.path = choice == edit ? files[m_rng.below(files.size())]
                                       : "src/" + m_text.noun() + "/" + m_text.verb() + std::string(extension(lang));
            call.oldText = m_text.codeLine(lang) + "\\n" + m_text.codeLine(lang);
            const int64_t lines = m_rng.range(1, 6);
            for (int64_t i = 0; i < lines; ++i) call.newText += m_text.codeLine(lang) + "\\n";
            call.resultBytes = budget(m_rng.logNormal(std::log(choice == edit ? 2500.0 : 1500.0), 0.9), 2);
            break;
        }
        case grep:
            call.kind = ToolKind::grep;
            call.name = "Grep";
            call.command = m_text.identifier();
            call.resultBytes = budget(m_rng.logNormal(std::log(500.0), 1.1), 2);
            break;
        case glob:
            call.kind = ToolKind::glob;
            call.name = "Glob";
            call.resultBytes = m_rng.range(3, 120);  // paths
            break;
        case todo:
            call.kind = ToolKind::todo;
            call.name = "TodoWrite";
            break;
        case web:
            call.kind = ToolKind::webSearch;
            call.name = "WebSearch";
            call.command = m_text.words(static_cast<int>(m_rng.range(3, 7)));
            call.resultBytes = budget(m_rng.logNormal(std::log(3000.0), 0.6), 1);
            break;
        default:
            call.kind = ToolKind::mcp;
            call.name = std::string(m_rng.pick(std::span<const std::string_view>(kMcpTools)));
            call.resultBytes = budget(m_rng.logNormal(std::log(1500.0), 1.0), 2);
    }
    return call;
}

ToolCall ChatWriter::planTask() {
    ToolCall call;
    call.kind = ToolKind::task;
    call.name = "Task";
    call.id = m_text.apiId("toolu_");
    call.helper = m_nextHelper;
    m_stats.helperLaunchMs[m_nextHelper++] = m_now;
    call.command = m_text.sentence(3, 5);
    call.resultBytes = budget(m_rng.logNormal(std::log(2000.0), 0.7), 2);
    return call;
}

ToolCall ChatWriter::planImageRead() {
    ToolCall call;
    call.kind = ToolKind::readImage;
    call.name = "Read";
    call.id = m_text.apiId("toolu_");
    call.imageFormat = m_rng.chance(0.7) ? ImageFormat::png : ImageFormat::jpeg;
    call.path = "docs/screens/" + m_text.noun() + "-" + std::to_string(m_rng.range(1, 40)) +
                (call.imageFormat == ImageFormat::png ? ".png" : ".jpg");
    call.resultBytes = takeImage() / 2;  // the data is written twice
    call.resultBytes -= call.resultBytes % 4;
    static constexpr int64_t kSizes[][2] = {{1280, 800},  {1512, 982}, {2880, 1800}, {1920, 1080},
                                            {3024, 1964}, {800, 600},  {390, 844},   {1024, 768}};
    const auto& size = kSizes[m_rng.below(std::size(kSizes))];
    call.width = size[0];
    call.height = size[1];
    return call;
}

void ChatWriter::toolInput(const ToolCall& call) {
    const Lang lang = m_spec.project->lang;
    switch (call.kind) {
        case ToolKind::bash:
            m_out.raw("{\"command\":\"")
                .raw(call.command)
                .raw("\",\"description\":\"")
                .raw(m_text.sentence(2, 6))
                .ch('"');
            if (call.output == OutputKind::tests) m_out.raw(",\"timeout\":300000");
            m_out.ch('}');
            break;
        case ToolKind::read:
        case ToolKind::readImage:
            m_out.raw("{\"file_path\":\"").raw(absolute(call.path)).ch('"');
            if (call.kind == ToolKind::read && m_rng.chance(0.3)) {
                m_out.raw(",\"offset\":").integer(m_rng.range(1, 400)).raw(",\"limit\":").integer(m_rng.range(50, 300));
            }
            m_out.ch('}');
            break;
        case ToolKind::edit:
            m_out.raw("{\"file_path\":\"").raw(absolute(call.path)).raw("\",\"old_string\":\"").raw(call.oldText);
            m_out.raw("\",\"new_string\":\"").raw(call.newText).raw("\",\"replace_all\":false}");
            break;
        case ToolKind::write:
            m_out.raw("{\"file_path\":\"").raw(absolute(call.path)).raw("\",\"content\":\"");
            m_text.code(m_out, static_cast<size_t>(call.resultBytes), lang);
            m_out.raw("\"}");
            break;
        case ToolKind::grep:
            m_out.raw("{\"pattern\":\"").raw(call.command).raw("\",\"path\":\"").raw(m_spec.project->cwd);
            m_out.raw("\",\"output_mode\":\"content\",\"-n\":true}");
            break;
        case ToolKind::glob:
            m_out.raw("{\"pattern\":\"**/*").raw(extension(lang)).raw("\"}");
            break;
        case ToolKind::todo: {
            m_out.raw("{\"todos\":[");
            const int64_t count = m_rng.range(2, 7);
            for (int64_t i = 0; i < count; ++i) {
                if (i > 0) m_out.ch(',');
                m_out.raw("{\"content\":\"").raw(m_text.sentence(3, 9)).raw("\",\"status\":\"");
                m_out.raw(i == 0 ? "completed" : i == 1 ? "in_progress" : "pending");
                m_out.raw("\",\"activeForm\":\"").raw(m_text.sentence(3, 9)).raw("\"}");
            }
            m_out.raw("]}");
            break;
        }
        case ToolKind::webSearch:
            m_out.raw("{\"query\":\"").raw(call.command).raw("\"}");
            break;
        case ToolKind::mcp:
            m_out.raw("{\"owner\":\"acme\",\"repo\":\"")
                .raw(m_text.noun())
                .raw("\",\"number\":")
                .integer(m_rng.range(1, 900));
            m_out.ch('}');
            break;
        case ToolKind::task:
            m_out.raw("{\"description\":\"").raw(call.command).raw("\",\"prompt\":\"");
            m_text.prose(m_out, static_cast<size_t>(m_rng.range(300, 2500)));
            m_out.raw("\",\"subagent_type\":\"").raw(m_rng.chance(0.5) ? "general-purpose" : "Explore").raw("\"}");
            break;
    }
}

void ChatWriter::toolResult(const ToolCall& call, const std::string& assistantUuid) {
    const std::string uuid = nextUuid();
    head(m_lastUuid);
    m_out.raw(",\"promptId\":\"").raw(m_promptId);
    m_out.raw("\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"").raw(call.id);
    m_out.raw("\",\"type\":\"tool_result\",\"content\":");
    const size_t start = m_out.size();
    size_t textFrom = 0;
    size_t textLength = 0;
    resultContent(call, textFrom, textLength);
    m_pending += call.kind == ToolKind::readImage ? 1600 : static_cast<int64_t>(m_out.size() - start) * 10 / 36;
    m_out.raw(",\"is_error\":").raw(call.error ? "true" : "false").raw("}]},\"uuid\":\"").raw(uuid);
    m_out.raw("\",\"timestamp\":").timestamp(m_now).raw(",\"toolUseResult\":");
    structuredResult(call, textFrom, textLength);
    m_out.raw(",\"sourceToolAssistantUUID\":\"").raw(assistantUuid).ch('"').raw(m_tail);
    endLine();
    m_lastUuid = uuid;
}

void ChatWriter::resultContent(const ToolCall& call, size_t& textFrom, size_t& textLength) {
    const Lang lang = m_spec.project->lang;
    const auto size = static_cast<size_t>(call.resultBytes);
    m_out.ch('"');
    textFrom = m_out.size();
    switch (call.kind) {
        case ToolKind::bash:
            if (call.error) m_out.raw("Exit code 1\\n");
            if (size > 0) m_text.commandOutput(m_out, size, call.output, lang);
            break;
        case ToolKind::read:
            m_text.numberedCode(m_out, size, lang, 1);
            break;
        case ToolKind::readImage:
            m_out.data().pop_back();
            m_out.raw("[{\"type\":\"image\",\"source\":{\"type\":\"base64\",\"data\":\"");
            textFrom = m_out.size();
            m_text.image(m_out, size, call.imageFormat, call.width, call.height);
            textLength = m_out.size() - textFrom;
            m_stats.imageBytes += static_cast<int64_t>(2 * textLength);
            m_out.raw("\",\"media_type\":\"").raw(call.imageFormat == ImageFormat::png ? "image/png" : "image/jpeg");
            m_out.raw("\"}}]");
            return;
        case ToolKind::edit:
            m_out.raw("The file ").raw(absolute(call.path)).raw(" has been updated.");
            break;
        case ToolKind::write:
            m_out.raw("File written: ").raw(absolute(call.path));
            break;
        case ToolKind::grep:
            m_text.commandOutput(m_out, size, OutputKind::grep, lang);
            break;
        case ToolKind::glob:
            for (int64_t i = 0; i < call.resultBytes; ++i) {
                m_out.raw(m_spec.project->files[m_rng.below(m_spec.project->files.size())]).raw("\\n");
            }
            break;
        case ToolKind::todo:
            m_out.raw("The todo list now holds the new items; keep going with the next one.");
            break;
        case ToolKind::webSearch:
            m_out.raw("Search results for \\\"").raw(call.command).raw("\\\":\\n\\n");
            m_text.prose(m_out, size);
            break;
        case ToolKind::mcp:
        case ToolKind::task:
            m_out.data().pop_back();
            m_out.raw("[{\"type\":\"text\",\"text\":\"");
            textFrom = m_out.size();
            if (call.kind == ToolKind::mcp) {
                m_text.commandOutput(m_out, size, OutputKind::json, lang);
            } else {
                m_text.prose(m_out, size);
            }
            textLength = m_out.size() - textFrom;
            m_out.ch('"').ch('}');
            if (call.kind == ToolKind::task) {
                m_out.raw(",{\"type\":\"text\",\"text\":\"agentId: ").raw(m_spec.helperAgentIds[call.helper]);
                m_out.raw("\\n<usage>total_tokens: ").integer(m_rng.range(8000, 120000)).raw("\\ntool_uses: ");
                m_out.integer(m_rng.range(1, 40)).raw("</usage>\"}");
            }
            m_out.ch(']');
            return;
    }
    textLength = m_out.size() - textFrom;
    m_out.ch('"');
}

void ChatWriter::structuredResult(const ToolCall& call, size_t textFrom, size_t textLength) {
    const Lang lang = m_spec.project->lang;
    switch (call.kind) {
        case ToolKind::bash:
            if (call.error) {
                m_out.raw("\"Error: ").repeat(textFrom, textLength).ch('"');
            } else {
                m_out.raw("{\"stdout\":\"").repeat(textFrom, textLength);
                m_out.raw("\",\"stderr\":\"\",\"interrupted\":false,\"isImage\":false,\"noOutputExpected\":");
                m_out.raw(call.resultBytes == 0 ? "true}" : "false}");
            }
            break;
        case ToolKind::read:
            m_out.raw("{\"type\":\"text\",\"file\":{\"filePath\":\"").raw(absolute(call.path)).raw("\",\"content\":\"");
            m_out.repeat(textFrom, textLength)
                .raw("\",\"numLines\":")
                .integer(static_cast<int64_t>(textLength) / 40 + 1);
            m_out.raw(",\"startLine\":1,\"totalLines\":").integer(static_cast<int64_t>(textLength) / 30 + 5).raw("}}");
            break;
        case ToolKind::readImage:
            m_out.raw("{\"type\":\"image\",\"file\":{\"base64\":\"").repeat(textFrom, textLength).raw("\",\"type\":\"");
            m_out.raw(call.imageFormat == ImageFormat::png ? "image/png" : "image/jpeg").raw("\",\"originalSize\":");
            m_out.integer(static_cast<int64_t>(textLength) * 3 / 4).raw(",\"dimensions\":{\"originalWidth\":");
            m_out.integer(call.width).raw(",\"originalHeight\":").integer(call.height).raw(",\"displayWidth\":");
            m_out.integer(std::min<int64_t>(call.width, 1568)).raw(",\"displayHeight\":");
            m_out.integer(call.height * std::min<int64_t>(call.width, 1568) / call.width).raw("}}}");
            break;
        case ToolKind::edit: {
            const int64_t at = m_rng.range(1, 600);
            m_out.raw("{\"filePath\":\"").raw(absolute(call.path)).raw("\",\"oldString\":\"").raw(call.oldText);
            m_out.raw("\",\"newString\":\"").raw(call.newText).raw("\",\"originalFile\":\"");
            m_text.code(m_out, static_cast<size_t>(call.resultBytes), lang);
            m_out.raw("\",\"structuredPatch\":[{\"oldStart\":").integer(at).raw(",\"oldLines\":2,\"newStart\":");
            m_out.integer(at).raw(",\"newLines\":").integer(m_rng.range(1, 6)).raw(",\"lines\":[\" ");
            m_out.raw(m_text.codeLine(lang)).raw("\",\"-").raw(m_text.codeLine(lang)).raw("\",\"+");
            m_out.raw(m_text.codeLine(lang)).raw("\"]}],\"userModified\":false,\"replaceAll\":false}");
            break;
        }
        case ToolKind::write:
            m_out.raw("{\"type\":\"create\",\"filePath\":\"").raw(absolute(call.path)).raw("\",\"content\":\"");
            m_text.code(m_out, static_cast<size_t>(call.resultBytes), lang);
            m_out.raw("\",\"structuredPatch\":[],\"originalFile\":null}");
            break;
        case ToolKind::grep:
            m_out.raw("{\"mode\":\"content\",\"numFiles\":").integer(m_rng.range(1, 30));
            m_out.raw(",\"filenames\":[],\"content\":\"").repeat(textFrom, textLength).raw("\",\"numLines\":");
            m_out.integer(static_cast<int64_t>(textLength) / 60 + 1).ch('}');
            break;
        case ToolKind::glob:
            m_out.raw("{\"filenames\":[");
            for (int64_t i = 0; i < call.resultBytes; ++i) {
                if (i > 0) m_out.ch(',');
                m_out.ch('"').raw(absolute(m_spec.project->files[m_rng.below(m_spec.project->files.size())])).ch('"');
            }
            m_out.raw("],\"durationMs\":").integer(m_rng.range(5, 400)).raw(",\"numFiles\":").integer(call.resultBytes);
            m_out.raw(",\"truncated\":false}");
            break;
        case ToolKind::todo:
            m_out.raw("{\"oldTodos\":[],\"newTodos\":[]}");
            break;
        case ToolKind::webSearch:
            m_out.raw("{\"query\":\"").raw(call.command).raw("\",\"results\":[{\"tool_use_id\":\"");
            m_out.raw(m_text.apiId("srvtoolu_")).raw("\",\"content\":[");
            for (int i = 0; i < 5; ++i) {
                if (i > 0) m_out.ch(',');
                m_out.raw("{\"title\":\"").raw(m_text.sentence(3, 9)).raw("\",\"url\":\"https://docs.example.org/");
                m_out.raw(m_text.noun()).ch('/').raw(m_text.verb()).raw("\"}");
            }
            m_out.raw("]}],\"durationSeconds\":").number(static_cast<double>(m_rng.range(1500, 15000)) / 1000).ch('}');
            break;
        case ToolKind::mcp:
            m_out.raw("[{\"type\":\"text\",\"text\":\"").repeat(textFrom, textLength).raw("\"}]");
            break;
        case ToolKind::task:
            m_out.raw("{\"status\":\"completed\",\"agentId\":\"").raw(m_spec.helperAgentIds[call.helper]);
            m_out.raw("\",\"content\":[{\"type\":\"text\",\"text\":\"").repeat(textFrom, textLength);
            m_out.raw("\"}],\"totalDurationMs\":").integer(m_rng.range(40000, 900000)).raw(",\"totalTokens\":");
            m_out.integer(m_rng.range(8000, 120000)).raw(",\"totalToolUseCount\":").integer(m_rng.range(1, 40)).ch('}');
            break;
    }
}

}  // namespace plovik::corpus
