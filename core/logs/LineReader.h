#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace plovik {

// Splits a file into lines (LF, CR and CR LF end a line), reading it in chunks. Each line is handed over
// as a view into the chunk buffer, with at least JsonDecoder::kPadding readable bytes after its end.
class LineReader {
public:
    static constexpr int64_t kDefaultChunkSize = 1048576;

    explicit LineReader(std::filesystem::path path, int64_t chunkSize = kDefaultChunkSize,
                        bool includeUnterminatedLastLine = true);

    // Calls handler for each line; returns the bytes consumed through the last line terminator.
    // Throws FileError when the file cannot be opened or read; exceptions of the handler propagate.
    int64_t forEachLine(const std::function<void(std::string_view line)>& handler) const;

private:
    std::filesystem::path m_path;
    int64_t m_chunkSize;
    bool m_includeUnterminatedLastLine;
};

}  // namespace plovik
