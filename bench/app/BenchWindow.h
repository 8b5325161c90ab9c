#pragma once

// What the screen benchmarks share: a clock whose "now" can be held, and one main window's models over a store with
// the numbers rebuilt at a "now" just after the newest reply, so that 7 days hold the store's last week.

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "bench/corpus/CorpusWriter.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>

namespace plovik::bench {

// The system clock's timers with a "now" that can be held at a chosen instant.
class BenchClock final : public Clock {
public:
    Instant now() const override {
        const int64_t held = m_held.load();
        return held == kFree ? m_system.now() : Instant{held};
    }
    TimerId singleShot(std::chrono::milliseconds delay, QObject* context, Action action) override {
        return m_system.singleShot(delay, context, std::move(action));
    }
    TimerId repeating(std::chrono::milliseconds interval, QObject* context, Action action) override {
        return m_system.repeating(interval, context, std::move(action));
    }
    void cancel(TimerId timer) override { m_system.cancel(timer); }
    void hold(Instant at) { m_held = at.micros; }

private:
    static constexpr int64_t kFree = std::numeric_limits<int64_t>::min();
    SystemClock m_system;
    std::atomic<int64_t> m_held = kFree;  // read by scans on their own thread
};

// The store is a copy of PLOVIK_STORE (make_store's 1-million-reply store; the original is never opened), else the
// corpus at PLOVIK_CORPUS, else a small generated one, scanned here so that the benchmark runs anywhere.
class BenchWindow {
public:
    BenchWindow() {
        const QString root = m_root.path();
        for (const char* folder : {"home", "config", "data"}) QDir(root).mkpath(QString::fromUtf8(folder));
        const auto under = [&](const char* name) -> QString {
            return root + QLatin1Char('/') + QString::fromUtf8(name);
        };
        const std::filesystem::path database = std::filesystem::path(under("data").toStdString()) / "plovik.sqlite";
        if (const char* original = std::getenv("PLOVIK_STORE"); original && *original) {
            std::filesystem::copy_file(original, database);
        } else {
            std::filesystem::path projects;
            if (const char* corpus = std::getenv("PLOVIK_CORPUS"); corpus && *corpus) {
                projects = corpus;
            } else {
                projects = std::filesystem::path(root.toStdString()) / "projects";
                corpus::writeCorpus({projects, 8 << 20, 64, 1});
            }
            const std::shared_ptr<Store> store = Store::init(database);
            store->addSource(projects.string(), std::nullopt, true);
            Scanner(store, ParseOptions::scanner(), 4)
                .scan([](const Store::Source& source) { return std::filesystem::path(source.path); }, nullptr);
        }
        auto clock = std::make_unique<BenchClock>();
        m_clock = clock.get();
        m_context = std::make_unique<AppContext>(
            AppFolders{under("home"), under("config"), under("data"), under("none")}, std::move(clock));
        m_context->preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        m_navigator = std::make_unique<Navigator>(m_context->preferences());
        m_library = std::make_unique<LibraryModel>(*m_context);
        m_insights = std::make_unique<InsightsModel>(*m_context);
        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{*m_context, *m_navigator, *m_library, *m_insights});
        // The library opens the store on the work pool; the rebuilds need it open.
        while (m_library->refreshing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!m_library->store()) throw std::runtime_error("the library could not open the store");
        rebuild();  // learns where the replies end
        if (const auto span = m_insights->analysis()->span()) m_clock->hold(Instant{span->second.micros + 1});
        rebuild();
    }

    ~BenchWindow() {
        m_environment.reset();
        m_insights.reset();
        m_library.reset();
        m_context->waitForBackgroundWork();
    }

    ScreenEnvironment& environment() { return *m_environment; }
    InsightsModel& insights() { return *m_insights; }
    Preferences& preferences() { return m_context->preferences(); }

    void rebuild() {
        bool done = false;
        m_insights->rebuild(m_library->store(), m_library->dataVersion(), [&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (m_insights->error()) throw std::runtime_error(m_insights->error()->toStdString());
        if (!m_insights->analysis()) throw std::runtime_error("the rebuild gave no numbers");
    }

private:
    QTemporaryDir m_root;
    BenchClock* m_clock = nullptr;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
};

}  // namespace plovik::bench
