#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace plovik::corpus {

struct CorpusOptions {
    std::filesystem::path outDir;  // becomes the projects folder; created when missing
    int64_t totalBytes = 64 << 20;
    int64_t files = 128;
    uint64_t seed = 1;
};

struct CorpusSummary {
    int64_t files = 0;
    int64_t mainChats = 0;
    int64_t helperChats = 0;
    int64_t projects = 0;
    int64_t bytes = 0;
    int64_t lines = 0;
    int64_t imageBytes = 0;
    int64_t largestFile = 0;
};

// Writes a folder of made-up Claude Code chat logs laid out as Claude Code lays them out:
// <project>/<session>.jsonl for main chats and <project>/<session>/subagents/agent-<id>.jsonl for helper
// chats, about one helper chat per four main chats. The total size comes within a few percent of
// totalBytes, spread over the files as real folders are (many small chats, a few large ones, none above
// max(4 × the average, 8 MB)). The same options always give byte-identical files. Throws FileError
// when a folder or file cannot be written.
CorpusSummary writeCorpus(const CorpusOptions& options);

// One main chat of about `bytes` bytes held in memory, for measuring single lines.
std::string sampleChat(uint64_t seed, int64_t bytes);

}  // namespace plovik::corpus
