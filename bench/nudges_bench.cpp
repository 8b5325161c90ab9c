// The installed nudge scripts as Claude Code runs them: the command from settings.json through /bin/sh, the JSON
// input in a pipe on standard input, output discarded. Claude Code runs the status line after every reply and the
// guard before every prompt, each as a new process, so the time of one whole call (real time, not CPU time) is the
// figure; the targets are 60 ms for the status line and 50 ms for the guard, set against the yardsticks below.
//
// The scripts are installed into a temporary .claude folder from app/resources/nudges; the chat logs are generated
// chats of the corpus (64 KiB and 32 MiB: the scripts read a log from its end, so both should cost the same).
// Every process started counts, so `bash -c true` and `jq -n 1` are timed in the same run as yardsticks: a call
// costs at least one of each. With PLOVIK_NUDGES_BEFORE set to a folder holding other copies of the three
// scripts (an older version, say), those are installed beside and timed in the same run too ("before/...").
// Pin the run to one core, e.g. `taskset -c 3 build/release/bench/nudges_bench --benchmark_min_time=2`. On a shared
// machine the real time mostly measures the queue for that core, so each benchmark also reports `cpu_ms`: the
// processor time (user and system) of one call's processes together, bash, jq, tail and all, and `peak_mb`: the
// largest resident size among one call's processes. A 50 MB last line (an image Claude read) and prompts of 1 and
// 10 MB (a pasted document) are timed beside their ordinary cases: a call should cost about the same whatever their
// size.

#include "bench/corpus/CorpusWriter.h"
#include "core/common/RegularFile.h"
#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/SettingsJson.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using plovik::NudgeInstaller;

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The commands that run the installed scripts, from the settings.json of an install into `claude`.
std::pair<std::string, std::string> install(const fs::path& claude, const fs::path& resources) {
    fs::create_directories(claude);
    plovik::NudgeFiles files = plovik::NudgeFiles::load(fs::path(PLOVIK_SOURCE_DIR) / "app/resources/nudges");
    for (std::string_view name : plovik::NudgeFiles::scripts)
        files.contents[std::string(name)] = plovik::readWholeFile(resources / name);
    NudgeInstaller installer(claude, std::move(files));
    installer.install(true);
    const auto settings = *plovik::SettingsJson::decodeObject(plovik::readWholeFile(installer.settingsFile()));
    using plovik::SettingsJson::asObject, plovik::SettingsJson::asString, plovik::SettingsJson::find;
    return {*asString(find(*asObject(find(settings, "statusLine")), "command")),
            *asString(find(*asObject(&NudgeInstaller::ourGuardHooks(settings).at(0)), "command"))};
}

struct Setup {
    fs::path home;
    std::string statusLine, guard;
    std::optional<std::pair<std::string, std::string>> before;  // the status line and guard of PLOVIK_NUDGES_BEFORE
    fs::path smallInput, largeInput, guardInput, busyInput, comebackInput, afterReplyInput;
    fs::path hugeLineInput, freshHugeLineInput, prompt1MBInput, prompt10MBInput;

    Setup() {
        char pattern[] = "/tmp/plovik-nudges-bench-XXXXXX";
        if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        home = pattern;
        const fs::path claude = home / ".claude";
        std::tie(statusLine, guard) = install(claude, fs::path(PLOVIK_SOURCE_DIR) / "app/resources/nudges");
        if (const char* folder = std::getenv("PLOVIK_NUDGES_BEFORE")) before = install(home / "before/.claude", folder);

        const fs::path small = claude / "projects/-home-ana-shop/small.jsonl";
        const fs::path large = claude / "projects/-home-ana-shop/large.jsonl";
        writeText(small, plovik::corpus::sampleChat(1, 64 << 10));
        writeText(large, plovik::corpus::sampleChat(2, 32 << 20));
        const std::string status = plovik::readWholeFile(fs::path(PLOVIK_SOURCE_DIR) / "tests/data/nudges/statusline-limits.json");
        writeText(home / "small.json", replaced(status, "TRANSCRIPT", small.string()));
        writeText(home / "large.json", replaced(status, "TRANSCRIPT", large.string()));
        const std::string prompt = plovik::readWholeFile(fs::path(PLOVIK_SOURCE_DIR) / "tests/data/nudges/prompt-submit.json");
        writeText(home / "prompt.json", replaced(prompt, "TRANSCRIPT", large.string()));
        // A helper agent at work: its replies and progress lines after the main chat's newest reply.
        const fs::path busy = claude / "projects/-home-ana-shop/busy.jsonl";
        std::string lines = plovik::corpus::sampleChat(3, 1 << 20);
        const std::string helper = R"({"isSidechain":true,"type":"assistant","timestamp":"2026-03-01T10:00:00.000Z","message":{"model":"claude-haiku-4-5","usage":{"input_tokens":3,"cache_read_input_tokens":20000}}})";
        for (int i = 0; i < 40; ++i) lines += helper + "\n";
        writeText(busy, lines);
        writeText(home / "busy.json", replaced(status, "TRANSCRIPT", busy.string()));
        // A big chat whose saved copy expired two hours ago: the guard stops the first message and lets the next through.
        const fs::path comeback = claude / "projects/-home-ana-shop/comeback.jsonl";
        char stamp[32];
        const std::time_t twoHoursAgo = std::time(nullptr) - 7200;
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S.000Z", std::gmtime(&twoHoursAgo));
        writeText(comeback, plovik::corpus::sampleChat(4, 64 << 10) + R"({"type":"assistant","timestamp":")" + stamp +
                                R"(","message":{"model":"claude-opus-4-8","usage":{"input_tokens":2,"cache_read_input_tokens":190000,"cache_creation_input_tokens":9998,"cache_creation":{"ephemeral_1h_input_tokens":9998}}}})" "\n");
        writeText(home / "comeback.json", replaced(prompt, "TRANSCRIPT", comeback.string()));
        // A big chat answered 20 minutes ago, whose status line has run since, as Claude Code runs it after every
        // reply: the guard lets the message through on the status line's note of that reply.
        const fs::path answered = claude / "projects/-home-ana-shop/answered.jsonl";
        const std::time_t twentyMinutesAgo = std::time(nullptr) - 1200;
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S.000Z", std::gmtime(&twentyMinutesAgo));
        writeText(answered, plovik::corpus::sampleChat(5, 1 << 20) + R"({"type":"assistant","timestamp":")" + stamp +
                                R"(","message":{"model":"claude-opus-4-8","usage":{"input_tokens":2,"cache_read_input_tokens":190000,"cache_creation_input_tokens":9998,"cache_creation":{"ephemeral_1h_input_tokens":9998}}}})" "\n");
        const std::string sessionId = "5d1e0c7a-8f3b-4c2e-9a61-2b7f4e0d9c13";
        writeText(home / "answered-status.json", replaced(replaced(status, "TRANSCRIPT", answered.string()), sessionId, "answered"));
        writeText(home / "answered.json", replaced(replaced(prompt, "TRANSCRIPT", answered.string()), sessionId, "answered"));
        afterReplyInput = home / "answered.json";
        // The small chat with a 50 MB line last (an image or a document that Claude read), after its newest reply.
        const std::string image =
            R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","content":[{"type":"image","source":{"type":"base64","data":")" +
            std::string(50 << 20, 'A') + "\"}}]}]}}\n";
        const fs::path huge = claude / "projects/-home-ana-shop/huge.jsonl";
        writeText(huge, plovik::corpus::sampleChat(1, 64 << 10) + image);
        writeText(home / "huge.json", replaced(status, "TRANSCRIPT", huge.string()));
        hugeLineInput = home / "huge.json";
        // The same line in a fresh chat of a few lines, fewer than the scripts first read before a long line.
        const fs::path fresh = claude / "projects/-home-ana-shop/fresh-huge.jsonl";
        writeText(fresh, plovik::corpus::sampleChat(1, 4 << 10) + image);
        writeText(home / "fresh-huge.json", replaced(status, "TRANSCRIPT", fresh.string()));
        freshHugeLineInput = home / "fresh-huge.json";
        // Prompts of 1 MB and 10 MB (a pasted document) to the large chat, which the guard lets through.
        const std::string line = "a pasted line of a long document, with \\\"quotes\\\" and an \\u00e9\\n";
        for (const auto& [name, bytes] :
             {std::pair{"prompt1mb.json", 1 << 20}, std::pair{"prompt10mb.json", 10 << 20}}) {
            std::string text;
            while (text.size() < static_cast<size_t>(bytes)) text += line;
            writeText(home / name, replaced(replaced(prompt, "TRANSCRIPT", large.string()),
                                            "Let's go on with the \\\"parser\\\": add the tests", text));
        }
        prompt1MBInput = home / "prompt1mb.json";
        prompt10MBInput = home / "prompt10mb.json";
        run(statusLine, home / "answered-status.json");
        if (before) run(before->first, home / "answered-status.json");
        comebackInput = home / "comeback.json";
        smallInput = home / "small.json";
        largeInput = home / "large.json";
        guardInput = home / "prompt.json";
        busyInput = home / "busy.json";
    }
    ~Setup() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    // One call: /bin/sh -c command > /dev/null with the input in a pipe, as Claude Code hands it over (a shell
    // reads a pipe otherwise than a file), waited for. With `peakFile`, the shell runs under /usr/bin/time, which
    // writes there the largest resident size (KiB) among the shell and the processes it waited for.
    void run(const std::string& command, const fs::path& input, const fs::path* peakFile = nullptr) const {
        const std::string homeVariable = "HOME=" + home.string();
        std::vector<std::string> words;
        if (peakFile) words = {"/usr/bin/time", "-f", "%M", "-o", peakFile->string()};
        words.insert(words.end(), {"/bin/sh", "-c", command});
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp{const_cast<char*>(homeVariable.c_str()), const_cast<char*>("PATH=/usr/local/bin:/usr/bin:/bin"),
                                const_cast<char*>("LANG=C.UTF-8"), nullptr};
        // An input that fits in the pipe's buffer is written whole before the call starts; a longer one (a long
        // prompt) as the script reads it. The write end never reaches the script, which would otherwise wait for
        // its own copy to close.
        const std::string& text = inputText(input);
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const bool fits = text.size() <= 65536;
        if (fits && ::write(pipeEnds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("pipe write failed");
        if (fits) ::close(pipeEnds[1]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open("/dev/null", O_WRONLY);
            if (out < 0 || ::dup2(pipeEnds[0], 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
            ::close(pipeEnds[0]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipeEnds[0]);
        std::thread writer;
        if (!fits) {
            writer = std::thread([&text, end = pipeEnds[1]] {
                for (size_t at = 0; at < text.size();) {
                    const ssize_t written = ::write(end, text.data() + at, text.size() - at);
                    if (written <= 0) break;
                    at += static_cast<size_t>(written);
                }
                ::close(end);
            });
        }
        int status = 0;
        const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
        if (writer.joinable()) writer.join();
        if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("the script failed: " + command);
    }

    // The inputs, read once, before any clock starts.
    const std::string& inputText(const fs::path& input) const {
        auto [it, added] = inputs.try_emplace(input.string());
        if (added) it->second = plovik::readWholeFile(input);
        return it->second;
    }

    mutable std::map<std::string, std::string> inputs;
};

const Setup& setup() {
    static const Setup instance;
    return instance;
}

// The processor time of all the processes waited for so far, in milliseconds.
double childrenCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The largest resident size among one call's processes, in MiB, or nothing without /usr/bin/time. Measured on a
// call of its own: the kernel's figure for a process the bench forks counts the bench's own pages until the fork
// starts the shell, while /usr/bin/time, which starts the shell here, is small.
std::optional<double> peakMb(const std::string& command, const fs::path& input) {
    if (::access("/usr/bin/time", X_OK) != 0) return std::nullopt;
    const fs::path file = setup().home / "peak.txt";
    setup().run(command, input, &file);
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return std::stod(last) / 1024.0;
}

// Calls the command once an iteration, with the mean processor time of a call as `cpu_ms`, and then once more for
// `peak_mb`.
void timeCalls(benchmark::State& state, const std::string& command, const fs::path& input) {
    setup().inputText(input);
    const double before = childrenCpuMs();
    for (auto _ : state) setup().run(command, input);
    state.counters["cpu_ms"] = (childrenCpuMs() - before) / static_cast<double>(state.iterations());
    if (const std::optional<double> peak = peakMb(command, input)) state.counters["peak_mb"] = *peak;
}

// The yardsticks: the least a call of either script can cost.
void bashTrue(benchmark::State& state) { timeCalls(state, "bash -c true", setup().smallInput); }
void jqOne(benchmark::State& state) { timeCalls(state, "jq -n 1", setup().smallInput); }

const std::string& statusLineOf(bool before) { return before ? setup().before->first : setup().statusLine; }
const std::string& guardOf(bool before) { return before ? setup().before->second : setup().guard; }

void statusLineSmallLog(benchmark::State& state, bool before) { timeCalls(state, statusLineOf(before), setup().smallInput); }
void statusLineLargeLog(benchmark::State& state, bool before) { timeCalls(state, statusLineOf(before), setup().largeInput); }
// The main chat's newest reply behind a helper agent's lines.
void statusLineBusyLog(benchmark::State& state, bool before) { timeCalls(state, statusLineOf(before), setup().busyInput); }
// The guard reads the large chat's end and decides; on the generated chat it lets the message through, the
// common case (a stop costs one more file write).
void guardLargeLog(benchmark::State& state, bool before) { timeCalls(state, guardOf(before), setup().guardInput); }
// A comeback to a big chat whose saved copy expired: the guard stops the message, then lets it through when it is
// sent again, in turn (the mean of the two).
void guardComeback(benchmark::State& state, bool before) { timeCalls(state, guardOf(before), setup().comebackInput); }
// A message 20 minutes after the last reply of a big chat, the status line having run since: the common case
// while a chat is in use.
void guardAfterReply(benchmark::State& state, bool before) { timeCalls(state, guardOf(before), setup().afterReplyInput); }
// The small chat with a 50 MB line after its newest reply, beside statusLineSmallLog.
void statusLineHugeLastLine(benchmark::State& state, bool before) {
    timeCalls(state, statusLineOf(before), setup().hugeLineInput);
}
void statusLineHugeLastLineFreshChat(benchmark::State& state, bool before) {
    timeCalls(state, statusLineOf(before), setup().freshHugeLineInput);
}
// The guard on the large chat with a prompt of 1 MB and 10 MB, beside guardLargeLog (a prompt of a line).
void guardPrompt1MB(benchmark::State& state, bool before) {
    timeCalls(state, guardOf(before), setup().prompt1MBInput);
}
void guardPrompt10MB(benchmark::State& state, bool before) {
    timeCalls(state, guardOf(before), setup().prompt10MBInput);
}

void registerScripts(const char* prefix, bool before) {
    const std::string p = prefix;
    using Function = void (*)(benchmark::State&, bool);
    const std::pair<const char*, Function> scripts[] = {{"statusLineSmallLog", statusLineSmallLog},
                                                         {"statusLineLargeLog", statusLineLargeLog},
                                                         {"statusLineBusyLog", statusLineBusyLog},
                                                         {"guardLargeLog", guardLargeLog},
                                                         {"guardComeback", guardComeback},
                                                         {"guardAfterReply", guardAfterReply},
                                                         {"statusLineHugeLastLine", statusLineHugeLastLine},
                                                         {"statusLineHugeLastLineFreshChat", statusLineHugeLastLineFreshChat},
                                                         {"guardPrompt1MB", guardPrompt1MB},
                                                         {"guardPrompt10MB", guardPrompt10MB}};
    for (const auto& [name, function] : scripts)
        benchmark::RegisterBenchmark((p + name).c_str(), function, before)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(bashTrue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(jqOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setup();  // installing and generating the logs is not part of any call
    registerScripts("", false);
    if (setup().before) registerScripts("before/", true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
