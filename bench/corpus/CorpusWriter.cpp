/*
 * Plans and writes a corpus of chat files to disk and returns totals for it; sampleChat builds one
 * chat in memory instead. writeCorpus uses a single Rng to build projects, draw heavy-tailed file
 * sizes and fit them to the requested total. It then plans main chats and attaches each helper
 * chat to a main chat picked by weight. Writing goes main chat first, then its helpers, whose
 * start times come from the launch times the main chat reports. One JsonOut buffer is reused for
 * every file, and a flush callback appends the buffer to the file that is open.
 */
#include "bench/corpus/CorpusWriter.h"

#include "bench/corpus/ChatGenerator.h"
#include "core/common/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <set>

namespace plovik::corpus {
namespace {

// Milliseconds in one day.
constexpr int64_t kDay = 86400000;
// The newest chat ends near 2026-07-31 17:00 UTC; chats start up to 100 days before.
constexpr int64_t kEndMs = 1785517200000;
constexpr int64_t kSpanMs = 100 * kDay;
// Lower size bound passed to fitSizes, unless the average file is smaller than this.
constexpr int64_t kMinFileBytes = 6000;
// Each chat's version patch is spread between these two values by how late in the span the chat
// starts.
constexpr int kFirstPatch = 180;
constexpr int kLastPatch = 218;

constexpr std::string_view kUsers[] = {"ana", "jonas", "mei", "olek", "sam", "priya", "tomas", "lena"};
// Repeated entries weight the uniform draw; here the first model is picked three times in six.
constexpr std::string_view kMainModels[] = {"claude-opus-4-6", "claude-opus-4-6", "claude-opus-4-6",
                                            "claude-sonnet-5", "claude-sonnet-5", "claude-haiku-4-5"};
constexpr std::string_view kHelperModels[] = {"claude-sonnet-5", "claude-sonnet-5", "claude-haiku-4-5",
                                              "claude-haiku-4-5", "claude-opus-4-6"};

struct PlannedChat {
    ChatSpec spec;
    std::filesystem::path relative;
    // Stays 0 for main chats; only helpers read it.
    size_t parent = 0;  // for a helper: index of its main chat
};

// Redraws the name until taken has not seen it, so projects of one corpus never share a directory.
// dirName is cwd with every slash turned into a dash, so "/home/mei/atlas" becomes
// "-home-mei-atlas".
Project makeProject(Rng& rng, TextGen& text, std::string_view user, std::set<std::string>& taken) {
    Project p;
    std::string name;
    do {
        name = text.noun();
        if (rng.chance(0.5)) name += "-" + text.noun();
        if (rng.chance(0.2)) name = "work-" + name;
    } while (!taken.insert(name).second);
    p.home = "/home/" + std::string(user);
    p.cwd = p.home + "/" + name;
    p.dirName = p.cwd;
    std::replace(p.dirName.begin(), p.dirName.end(), '/', '-');
    p.lang = static_cast<Lang>(rng.below(5));
    static constexpr std::string_view kDirs[] = {"src", "lib", "tests", "internal", "app", "scripts", "docs"};
    const int64_t files = rng.range(20, 300);
    for (int64_t i = 0; i < files; ++i) {
        std::string path(kDirs[rng.below(std::size(kDirs))]);
        if (rng.chance(0.6)) path += "/" + text.noun();
        path += "/" + text.verb() + "_" + text.noun();
        path += rng.chance(0.1) ? std::string(".md") : std::string(extension(p.lang));
        p.files.push_back(path);
    }
    // "main" is always present, followed by between one and six extra fix/ or feat/ branches.
    p.branches.push_back("main");
    const int64_t branches = rng.range(1, 6);
    for (int64_t i = 0; i < branches; ++i) {
        p.branches.push_back((rng.chance(0.5) ? "fix/" : "feat/") + text.noun() + "-" + text.verb());
    }
    return p;
}

// Scales sizes to sum to total while keeping each within [lo, hi].
void fitSizes(std::vector<double>& sizes, double total, double lo, double hi) {
    // When the sizes hit no bound, scaling them to total first is already the answer.
    const double sum = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    for (double& s : sizes) s *= total / sum;
    // Each round pins the sizes at or beyond a bound and rescales the rest to fill what the pinned
    // ones leave. Example: {4,6,10}, total 20, lo 3, hi 8: 10 pins to 8, factor is (20-8)/10 =
    // 1.2, giving {4.8,7.2,8}. No new size reaches a bound, so the loop stops with a sum of 20.
    for (int round = 0; round < 30; ++round) {
        double fixed = 0;
        double free = 0;
        for (double s : sizes) {
            if (s <= lo || s >= hi) {
                fixed += std::clamp(s, lo, hi);
            } else {
                free += s;
            }
        }
        if (free <= 0) break;
        const double factor = std::max(total - fixed, 0.0) / free;
        bool changed = false;
        for (double& s : sizes) {
            if (s > lo && s < hi) {
                s = std::clamp(s * factor, lo, hi);
                // Reaching a bound changes the budget left for the free sizes, so another round is
                // needed.
                changed = changed || s == lo || s == hi;
            } else {
                s = std::clamp(s, lo, hi);
            }
        }
        if (!changed) break;
    }
}

// Deleter that lets unique_ptr close the file on every exit path, including a throw.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

CorpusSummary writeCorpus(const CorpusOptions& options) {
    Rng rng(options.seed * 0x2545F4914F6CDD1Dull + 17);
    TextGen text(rng);
    const int64_t fileCount = std::max<int64_t>(options.files, 1);
    // About one file in five is a helper, and there are none below five files. For example, 12
    // files give (12+2)/5 = 2 helpers and 10 main chats.
    const int64_t helperCount = fileCount >= 5 ? (fileCount + 2) / 5 : 0;
    const int64_t mainCount = fileCount - helperCount;

    // Projects: one user, a few busy projects and a tail of quiet ones.
    const std::string_view user = kUsers[rng.below(std::size(kUsers))];
    // About 0.7 times the square root of the main-chat count, clamped to 1..30; 100 main chats
    // give 7 projects.
    const int64_t projectCount =
        std::clamp<int64_t>(std::llround(std::sqrt(static_cast<double>(mainCount)) * 0.7), 1, 30);
    // Chat specs keep pointers into this vector, so it must not grow after planning starts.
    std::vector<Project> projects;
    std::vector<double> projectWeights;
    std::set<std::string> taken;
    for (int64_t j = 0; j < projectCount; ++j) {
        projects.push_back(makeProject(rng, text, user, taken));
        // Weights fall off as 1/(j+1)^0.9, so the first project is the busiest.
        projectWeights.push_back(1.0 / std::pow(static_cast<double>(j) + 1, 0.9));
    }

    // Sizes: heavy-tailed, helper chats smaller, capped so that no file dwarfs the rest.
    std::vector<double> sizes;
    for (int64_t i = 0; i < fileCount; ++i) {
        sizes.push_back(i < mainCount ? rng.logNormal(0, 1.4) : 0.45 * rng.logNormal(0, 1.1));
    }
    const double total = static_cast<double>(options.totalBytes);
    const double average = total / static_cast<double>(fileCount);
    // The cap never exceeds total and is at least four times the average or 8 MiB. For example,
    // 100 MiB over 50 files gives an average of 2 MiB and a cap of 8 MiB.
    const double cap = std::min(total, std::max(4 * average, 8.0 * 1024 * 1024));
    fitSizes(sizes, total, std::min<double>(kMinFileBytes, average), cap);

    std::vector<PlannedChat> chats(static_cast<size_t>(fileCount));
    std::vector<int64_t> starts;
    for (int64_t i = 0; i < mainCount; ++i) {
        PlannedChat& chat = chats[static_cast<size_t>(i)];
        const size_t project = rng.weighted(projectWeights);
        chat.spec.project = &projects[project];
        chat.spec.sessionId = text.uuid();
        chat.spec.model = std::string(kMainModels[rng.below(std::size(kMainModels))]);
        // Mostly daytime starts, spread over the whole span.
        const int64_t day = (kEndMs - kSpanMs) / kDay + rng.range(0, kSpanMs / kDay - 3);
        chat.spec.startMs = day * kDay + rng.range(6, 21) * 3600000 + rng.range(0, 3599999);
        const double age = static_cast<double>(chat.spec.startMs - (kEndMs - kSpanMs)) / static_cast<double>(kSpanMs);
        // A chat starting at the beginning of the span gets kFirstPatch, and later starts get
        // proportionally higher patches.
        chat.spec.versionPatch = kFirstPatch + static_cast<int>(age * (kLastPatch - kFirstPatch));
        chat.relative = std::filesystem::path(chat.spec.project->dirName) / (chat.spec.sessionId + ".jsonl");
    }
    std::vector<double> spawnWeights;
    // Helpers go to larger chats more often, but less than in proportion to size.
    for (int64_t i = 0; i < mainCount; ++i) spawnWeights.push_back(std::pow(sizes[static_cast<size_t>(i)], 0.7));
    for (int64_t i = mainCount; i < fileCount; ++i) {
        PlannedChat& chat = chats[static_cast<size_t>(i)];
        chat.parent = rng.weighted(spawnWeights);
        PlannedChat& parent = chats[chat.parent];
        chat.spec.project = parent.spec.project;
        // A helper shares its parent's session id, and its file lies under the parent's session
        // directory.
        chat.spec.sessionId = parent.spec.sessionId;
        chat.spec.agentId = "a" + text.hex(16);
        chat.spec.model = std::string(kHelperModels[rng.below(std::size(kHelperModels))]);
        chat.spec.versionPatch = parent.spec.versionPatch;
        // Helpers are visited in increasing index, in the same order helpersOf is filled below.
        // Entry k of helperAgentIds therefore matches helpersOf entry k.
        parent.spec.helperAgentIds.push_back(chat.spec.agentId);
        chat.relative = std::filesystem::path(parent.spec.project->dirName) / parent.spec.sessionId / "subagents" /
                        ("agent-" + chat.spec.agentId + ".jsonl");
    }
    for (size_t i = 0; i < chats.size(); ++i) {
        chats[i].spec.targetBytes = static_cast<int64_t>(sizes[i]);
        // Per-chat seeds are drawn only after all planning, so each chat's content comes from its
        // own seed.
        chats[i].spec.seed = rng.next();
        chats[i].spec.endLimitMs = kEndMs;
    }

    // Each main chat, then its helper chats (they start when the main chat launches them). A running
    // difference between planned and written bytes is spread over the files still to come.
    std::vector<std::vector<size_t>> helpersOf(static_cast<size_t>(mainCount));
    for (int64_t i = mainCount; i < fileCount; ++i)
        helpersOf[chats[static_cast<size_t>(i)].parent].push_back(static_cast<size_t>(i));
    CorpusSummary summary;
    summary.mainChats = mainCount;
    summary.helperChats = helperCount;
    double plannedLeft = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    double debt = 0;
    JsonOut out;
    out.reserve(size_t{6} << 20);
    std::set<std::string> usedProjects;
    auto writeOne = [&](PlannedChat& chat) {
        const double planned = static_cast<double>(chat.spec.targetBytes);
        // The surplus written so far is taken from this file in proportion to its share of the
        // planned bytes left. For example, a debt of 1000 with 10000 planned left makes a
        // 2000-byte plan 1800. The result is never below a quarter of the plan.
        const double adjusted = planned - debt * planned / std::max(plannedLeft, 1.0);
        chat.spec.targetBytes = static_cast<int64_t>(std::max(adjusted, planned / 4));
        const std::filesystem::path path = options.outDir / chat.relative;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) throw FileError(path.parent_path().string(), ec.message());
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
        if (!file) throw FileError(path.string(), std::strerror(errno));
        auto flush = [&](std::string_view bytes) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
                throw FileError(path.string(), std::strerror(errno));
            }
        };
        const ChatStats stats = writeChat(chat.spec, out, flush);
        // The file is released and closed by hand so a failed close can throw. The deleter would
        // ignore that failure.
        if (std::fclose(file.release()) != 0) throw FileError(path.string(), std::strerror(errno));
        plannedLeft -= planned;
        // A positive debt means earlier files overshot, so later targets shrink.
        debt += static_cast<double>(stats.bytes) - planned;
        ++summary.files;
        summary.bytes += stats.bytes;
        summary.lines += stats.lines;
        summary.imageBytes += stats.imageBytes;
        summary.largestFile = std::max(summary.largestFile, stats.bytes);
        usedProjects.insert(chat.spec.project->dirName);
        return stats;
    };
    for (int64_t i = 0; i < mainCount; ++i) {
        const ChatStats stats = writeOne(chats[static_cast<size_t>(i)]);
        const auto& helpers = helpersOf[static_cast<size_t>(i)];
        for (size_t k = 0; k < helpers.size(); ++k) {
            PlannedChat& helper = chats[helpers[k]];
            // A helper starts 1.5 s after its launch. This needs helperLaunchMs to hold an entry
            // for each helper of this chat.
            helper.spec.startMs = stats.helperLaunchMs[k] + 1500;
            writeOne(helper);
        }
    }
    // Counts only projects that received at least one chat, which can be fewer than projectCount.
    summary.projects = static_cast<int64_t>(usedProjects.size());
    return summary;
}

std::string sampleChat(uint64_t seed, int64_t bytes) {
    Rng rng(seed);
    TextGen text(rng);
    std::set<std::string> taken;
    // Uses a fixed user, the newest patch and a start ten days before the end.
    const Project project = makeProject(rng, text, "ana", taken);
    ChatSpec spec;
    spec.project = &project;
    spec.sessionId = text.uuid();
    spec.model = "claude-opus-4-6";
    spec.targetBytes = bytes;
    spec.startMs = kEndMs - 10 * kDay;
    spec.endLimitMs = kEndMs;
    spec.versionPatch = kLastPatch;
    spec.seed = rng.next();
    JsonOut out;
    // An empty flush callback is passed, and the output is returned from the buffer.
    writeChat(spec, out, {});
    return std::move(out.data());
}

}  // namespace plovik::corpus
