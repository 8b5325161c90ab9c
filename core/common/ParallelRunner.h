#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <variant>
#include <vector>

namespace plovik {

// A small pool for parsing in parallel while one owning thread keeps every other piece of state.
// The owner submits tasks and collects finished ones in the order they finish; it decides how many it
// keeps in flight. A task's exception is caught on the worker and handed back with its result slot.
template <class Result>
class ParallelRunner {
public:
    struct Finished {
        size_t ticket = 0;  // the submission's number, from 0
        std::variant<Result, std::exception_ptr> outcome;
    };

    explicit ParallelRunner(int workers) {
        const int n = workers < 1 ? 1 : workers;
        m_workers.reserve(static_cast<size_t>(n));
        try {
            for (int i = 0; i < n; ++i) m_workers.emplace_back([this](std::stop_token stop) { work(stop); });
        } catch (...) {
            // No thread could be made: the ones started must be woken before they are joined.
            shutDown();
            throw;
        }
    }

    ~ParallelRunner() { shutDown(); }

    ParallelRunner(const ParallelRunner&) = delete;
    ParallelRunner& operator=(const ParallelRunner&) = delete;

    // Queues a task; returns its ticket.
    size_t submit(std::function<Result()> task) {
        size_t ticket;
        {
            std::lock_guard lock(m_mutex);
            ticket = m_submitted++;
            m_queue.push_back({ticket, std::move(task)});
            ++m_pending;
        }
        m_wake.notify_one();
        return ticket;
    }

    // Tasks submitted and not yet collected.
    size_t pending() const {
        std::lock_guard lock(m_mutex);
        return m_pending;
    }

    // The next finished task if one is ready, without waiting.
    std::optional<Finished> tryNext() {
        std::lock_guard lock(m_mutex);
        if (m_finished.empty()) return std::nullopt;
        Finished finished = std::move(m_finished.front());
        m_finished.pop_front();
        --m_pending;
        return finished;
    }

    // Waits for the next task to finish and hands it over; nothing when no task is pending.
    std::optional<Finished> next() {
        std::unique_lock lock(m_mutex);
        if (m_pending == 0) return std::nullopt;
        m_done.wait(lock, [this] { return !m_finished.empty(); });
        Finished finished = std::move(m_finished.front());
        m_finished.pop_front();
        --m_pending;
        return finished;
    }

private:
    // Queued tasks that never started are dropped; the workers finish their tasks and are joined.
    void shutDown() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        m_workers.clear();
    }

    struct Queued {
        size_t ticket;
        std::function<Result()> task;
    };

    void work(std::stop_token stop) {
        // Named so that profilers and debuggers tell the workers from the thread that owns them.
        pthread_setname_np(pthread_self(), "plovik-worker");
        for (;;) {
            Queued job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_closing || stop.stop_requested() || !m_queue.empty(); });
                if (m_closing || stop.stop_requested()) return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            Finished finished{job.ticket, std::exception_ptr{}};
            try {
                finished.outcome.template emplace<0>(job.task());
            } catch (...) {
                finished.outcome = std::current_exception();
            }
            {
                std::lock_guard lock(m_mutex);
                m_finished.push_back(std::move(finished));
            }
            m_done.notify_one();
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Queued> m_queue;
    std::deque<Finished> m_finished;
    size_t m_submitted = 0;
    size_t m_pending = 0;
    bool m_closing = false;
    std::vector<std::jthread> m_workers;  // last: joined before the members they use are destroyed
};

}  // namespace plovik
