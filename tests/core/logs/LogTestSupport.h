#pragma once

#include "core/logs/ChatLog.h"
#include "core/logs/ClaudeCodeReader.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace plovik::test {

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

}  // namespace plovik::test
