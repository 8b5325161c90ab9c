#pragma once

#include "core/logs/ChatLog.h"
#include "core/logs/ClaudeCodeReader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace plovik::test {

// A folder under /tmp removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plovik-logs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes the bytes to a file at the relative path, creating its folders.
    std::filesystem::path write(const std::string& relative, std::string_view bytes) const {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path m_path;
};

// The lines joined with LF after each.
inline std::string jsonl(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

inline ParseOptions options(ParseOptions::Mode mode = ParseOptions::Mode::accurate, bool includeSynthetic = false,
                            bool holdBack = true) {
    ParseOptions o;
    o.mode = mode;
    o.includeSynthetic = includeSynthetic;
    o.holdBackUnfinishedLine = holdBack;
    return o;
}

// Parses the bytes as the chat file at `relative` (a main chat of project -home-me-app by default).
inline ChatLog parseBytes(std::string_view bytes, ParseOptions opts = options(),
                          const std::string& relative = "-home-me-app/0123456789abcdef.jsonl") {
    TempDir dir;
    const std::filesystem::path file = dir.write(relative, bytes);
    return ClaudeCodeReader(opts).parseFile(file, relative);
}

inline std::filesystem::path testData(const std::string& relative) {
    return std::filesystem::path(PLOVIK_TEST_DATA) / relative;
}

inline std::filesystem::path realData(const std::string& relative) {
    return std::filesystem::path(PLOVIK_REALDATA) / relative;
}

}  // namespace plovik::test
