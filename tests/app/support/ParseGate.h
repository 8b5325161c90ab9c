#pragma once

#include "app/platform/AppContext.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Scanner.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace plovik::test {

// Work held until a test opens the gate: the first `free` passes go through, every later one counts itself and
// waits. Outlives everything that passes it.
class Gate {
public:
    explicit Gate(int free = 0) : m_free(free) {}

    void pass() {
        std::unique_lock lock(m_mutex);
        const bool held = m_entered++ >= m_free;
        m_changed.notify_all();
        if (held) m_changed.wait(lock, [this] { return m_open; });
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int entered() {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free;
    int m_entered = 0;
    bool m_open = false;
};

// The reader's parse, through the gate.
inline Scanner::ParseFunction parseThrough(Gate& gate) {
    return [&gate](const std::filesystem::path& file, const std::string& relPath, const ParseOptions& options) {
        gate.pass();
        return ClaudeCodeReader(options).parseFile(file, relPath);
    };
}

// Makes the context's scans parse through the gate.
inline void holdParses(AppContext& context, Gate& gate) {
    context.setScannerFactory([&gate](std::shared_ptr<Store> store, int parallel) {
        return Scanner(std::move(store), ParseOptions::scanner(), parallel, parseThrough(gate));
    });
}

}  // namespace plovik::test
