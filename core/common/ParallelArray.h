#pragma once

#include "core/common/Prefault.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace plovik {

// An array that a parallel build fills a range of elements per task. It is allocated without writing anything, so
// that each task maps the pages of its own range (prepare) and writes them, instead of one thread mapping and
// zeroing the whole array before the tasks start: on a fresh block of megabytes, mapping is most of the cost. Every
// element is set before it is read.
template <typename T>
class ParallelArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    ParallelArray() = default;
    explicit ParallelArray(size_t size) : m_data(size ? std::allocator<T>().allocate(size) : nullptr), m_size(size) {
        adviseLargePages(m_data, size * sizeof(T));
    }
    ParallelArray(ParallelArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    ParallelArray& operator=(ParallelArray&& other) noexcept {
        if (this != &other) {
            release();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ParallelArray(const ParallelArray&) = delete;
    ParallelArray& operator=(const ParallelArray&) = delete;
    ~ParallelArray() { release(); }

    // Maps the pages of elements [begin, end) in one request, before a task sets them one by one.
    void prepare(size_t begin, size_t end) { populate(m_data + begin, (end - begin) * sizeof(T)); }
    void set(size_t i, const T& value) { std::construct_at(m_data + i, value); }

    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    void release() {
        if (m_data) std::allocator<T>().deallocate(m_data, m_size);
    }

    T* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace plovik
