#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// Helpers that every suite needs: a temporary folder, whole-file reads and writes, and the fixture folders.
namespace plovik::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the test ends.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "plovik") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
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
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

    // Writes the bytes to a file at the relative path, creating its folders.
    std::filesystem::path write(const std::string& relative, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

// Writes the bytes to the file, creating its folders and replacing what was there.
inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::filesystem::path TempDir::write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path file = m_path / relative;
    writeFile(file, bytes);
    return file;
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A path under tests/data.
inline std::filesystem::path testData(const std::string& relative) {
    return std::filesystem::path(PLOVIK_TEST_DATA) / relative;
}

// A path under the real logs beside the worktree.
inline std::filesystem::path realData(const std::string& relative) {
    return std::filesystem::path(PLOVIK_REALDATA) / relative;
}

}  // namespace plovik::test
