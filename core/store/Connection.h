#pragma once

#include "core/common/Blob.h"
#include "core/common/StringMap.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plovik {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

}  // namespace detail

// One statement of a connection in use: bound, stepped by the caller, reset when it goes. Statements are
// prepared once per connection and kept; a statement already in use by an enclosing query is prepared
// afresh for the inner one.
class Query {
public:
    Query(Query&& other) noexcept
        : m_statement(std::exchange(other.m_statement, nullptr)),
          m_busy(std::exchange(other.m_busy, nullptr)),
          m_owned(std::move(other.m_owned)) {}
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& operator=(Query&&) = delete;
    ~Query();

    // Binds the arguments to the placeholders from position `first` (1-based) on, for statements that take
    // several rows of values at once.
    template <class... Args>
    void bindFrom(int first, const Args&... args) {
        int index = first - 1;
        (bind(++index, args), ...);
    }

    // As bindFrom, but texts are bound in place rather than copied: they must stay unchanged until the
    // statement has run.
    template <class... Args>
    void bindInPlaceFrom(int first, const Args&... args) {
        int index = first - 1;
        (bindInPlace(++index, args), ...);
    }

    // Moves to the next row; false when there is none.
    bool step() { return m_statement->executeStep(); }
    // Runs the statement to its end; returns the rows it changed.
    int64_t run();

    // A column of the current row by name or position: int64_t, int, bool, double, std::string, Blob, or an
    // std::optional of one of them (absent for NULL).
    template <class T>
    T get(const char* name) const {
        return get<T>(m_statement->getColumnIndex(name));
    }
    template <class T>
    T get(int index) const {
        if constexpr (detail::IsOptional<T>::value) {
            if (m_statement->isColumnNull(index)) return std::nullopt;
            return get<typename T::value_type>(index);
        } else {
            return read<T>(index);
        }
    }

private:
    friend class Connection;
    Query(SQLite::Statement* statement, bool* busy, std::unique_ptr<SQLite::Statement> owned);

    template <class T>
    T read(int index) const;

    void bind(int index, std::nullopt_t) { m_statement->bind(index); }
    void bind(int index, int64_t value) { m_statement->bind(index, value); }
    void bind(int index, int value) { m_statement->bind(index, static_cast<int64_t>(value)); }
    void bind(int index, bool value) { m_statement->bind(index, static_cast<int64_t>(value ? 1 : 0)); }
    void bind(int index, double value) { m_statement->bind(index, value); }
    void bind(int index, const std::string& value);
    void bind(int index, std::string_view value) { bind(index, std::string(value)); }
    void bind(int index, const char* value) { bind(index, std::string(value)); }
    void bind(int index, const Blob& value);
    template <class T>
    void bind(int index, const std::optional<T>& value) {
        if (value) {
            bind(index, *value);
        } else {
            m_statement->bind(index);
        }
    }

    template <class T>
    void bindInPlace(int index, const T& value) {
        bind(index, value);
    }
    void bindInPlace(int index, const std::string& value) {
        if (value.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return bind(index, value);
        m_statement->bindNoCopy(index, value);
    }
    void bindInPlace(int index, const std::optional<std::string>& value) {
        if (value) {
            bindInPlace(index, *value);
        } else {
            m_statement->bind(index);
        }
    }

    template <class... Args>
    void bindAll(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
    }

    SQLite::Statement* m_statement;
    bool* m_busy;
    std::unique_ptr<SQLite::Statement> m_owned;
};

template <>
int64_t Query::read<int64_t>(int index) const;
template <>
int Query::read<int>(int index) const;
template <>
bool Query::read<bool>(int index) const;
template <>
double Query::read<double>(int index) const;
template <>
std::string Query::read<std::string>(int index) const;
template <>
Blob Query::read<Blob>(int index) const;

// One SQLite connection, used by one thread at a time. Its prepared statements are cached by their text.
class Connection {
public:
    Connection(const std::string& path, int flags, int busyTimeoutMs);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs SQL text of one or several statements separated by semicolons, without arguments.
    void exec(const std::string& sql);

    // A prepared statement with the arguments bound to its "?" placeholders in order, before its first row.
    template <class... Args>
    Query query(std::string_view sql, const Args&... args) {
        Query q = prepare(sql);
        q.bindAll(args...);
        return q;
    }

    // As query() without arguments, for a text that never changes, found by `key` (the text's own address, say)
    // rather than by hashing and comparing the text: for long statements run very often. The same key must
    // always come with the same text.
    Query queryFixed(const void* key, std::string_view sql);

    // Executes one statement with arguments; returns the rows it changed.
    template <class... Args>
    int64_t execute(std::string_view sql, const Args&... args) {
        return query(sql, args...).run();
    }

    // The first column of the first row, or nothing when there is no row.
    template <class T, class... Args>
    std::optional<T> fetchValue(std::string_view sql, const Args&... args) {
        Query q = query(sql, args...);
        if (!q.step()) return std::nullopt;
        return q.template get<T>(0);
    }

    int64_t lastInsertRowId() const { return m_db.getLastInsertRowid(); }
    SQLite::Database& handle() { return m_db; }

private:
    struct Cached {
        std::unique_ptr<SQLite::Statement> statement;
        bool busy = false;
    };

    Query prepare(std::string_view sql);
    Query use(Cached& cached, std::string_view sql);

    SQLite::Database m_db;
    // Declared after m_db: statements are finalized before the connection closes.
    StringMap<Cached> m_statements;
    std::unordered_map<const void*, Cached> m_fixedStatements;
};

}  // namespace plovik
