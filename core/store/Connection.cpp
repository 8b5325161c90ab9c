/*
 * Binds, steps and reads SQLite statements through the SQLiteCpp wrapper, and each connection
 * keeps its prepared statements for reuse. A Query borrows a cached statement and marks its cache
 * entry busy. Its destructor resets the statement, clears its bindings and clears the mark, so the
 * next query of the same text reuses it. A query made while the same statement is still borrowed
 * gets a fresh statement that it owns and finalizes when it goes.
 */
#include "core/store/Connection.h"

#include <sqlite3.h>

#include <limits>

namespace plovik {

Query::Query(SQLite::Statement* statement, bool* busy, std::unique_ptr<SQLite::Statement> owned)
    : m_statement(statement), m_busy(busy), m_owned(std::move(owned)) {}

Query::~Query() {
    // A moved-from query holds nothing to reset.
    if (m_statement == nullptr) return;
    // Reset so that the statement holds no lock and can be bound again; errors were reported by step().
    m_statement->tryReset();
    try {
        m_statement->clearBindings();
    } catch (...) {  // sqlite3_clear_bindings cannot fail; the wrapper still declares that it throws
    }
    // Only a borrowed cached statement has a busy flag; a statement the query owns is finalized
    // with m_owned.
    if (m_busy != nullptr) *m_busy = false;
}

int64_t Query::run() {
    // Each row is stepped past and dropped; getChanges then counts the rows changed by this
    // statement.
    while (m_statement->executeStep()) {
    }
    return m_statement->getChanges();
}

void Query::bind(int index, const std::string& value) {
    // SQLite takes lengths as int, so a longer text would be cut by the cast; it is refused with
    // SQLite's own too-big code instead.
    if (value.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw SQLite::Exception("string or blob too big", SQLITE_TOOBIG);
    }
    m_statement->bind(index, value);  // copied by SQLite
}

void Query::bind(int index, const Blob& value) {
    if (value.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw SQLite::Exception("string or blob too big", SQLITE_TOOBIG);
    }
    // A zero-length blob stays a blob, not NULL: SQLite binds a null pointer as NULL.
    static const uint8_t kEmpty = 0;
    const void* data = value.empty() ? &kEmpty : value.data();
    m_statement->bind(index, data, static_cast<int>(value.size()));
}

template <>
int64_t Query::read<int64_t>(int index) const {
    return m_statement->getColumn(index).getInt64();
}

template <>
int Query::read<int>(int index) const {
    return m_statement->getColumn(index).getInt();
}

template <>
bool Query::read<bool>(int index) const {
    // Any nonzero integer reads as true.
    return m_statement->getColumn(index).getInt64() != 0;
}

template <>
double Query::read<double>(int index) const {
    return m_statement->getColumn(index).getDouble();
}

template <>
std::string Query::read<std::string>(int index) const {
    const SQLite::Column column = m_statement->getColumn(index);
    const char* text = column.getText();
    // Taking the byte count keeps a text with zero bytes whole, where reading up to the first zero
    // byte would cut it.
    return std::string(text, static_cast<size_t>(column.getBytes()));
}

template <>
Blob Query::read<Blob>(int index) const {
    const SQLite::Column column = m_statement->getColumn(index);
    const auto* data = static_cast<const uint8_t*>(column.getBlob());
    const auto size = static_cast<size_t>(column.getBytes());
    // SQLite gives a null pointer for a zero-length blob, and that case yields an empty Blob.
    return data == nullptr ? Blob{} : Blob(data, data + size);
}

Connection::Connection(const std::string& path, int flags, int busyTimeoutMs)
    : m_db(path.c_str(), flags, busyTimeoutMs) {}

Connection::~Connection() = default;

void Connection::exec(const std::string& sql) {
    m_db.exec(sql);
}

Query Connection::prepare(std::string_view sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto statement = std::make_unique<SQLite::Statement>(m_db, std::string(sql));
        // Cached as not busy; use() marks it busy for the query it returns.
        it = m_statements.emplace(std::string(sql), Cached{std::move(statement), false}).first;
    }
    return use(it->second, sql);
}

Query Connection::queryFixed(const void* key, std::string_view sql) {
    // operator[] adds an empty entry on the first use of a key; the text is read only then, to
    // prepare the statement.
    Cached& cached = m_fixedStatements[key];
    if (!cached.statement) cached.statement = std::make_unique<SQLite::Statement>(m_db, std::string(sql));
    return use(cached, sql);
}

Query Connection::use(Cached& cached, std::string_view sql) {
    // The statement is still borrowed by a live query, for example when a query of the same text
    // runs inside the row loop of another. The inner query then gets its own statement and has no
    // flag to clear.
    if (cached.busy) {
        auto owned = std::make_unique<SQLite::Statement>(m_db, std::string(sql));
        SQLite::Statement* raw = owned.get();
        return Query(raw, nullptr, std::move(owned));
    }
    // Cleared through the pointer by ~Query.
    cached.busy = true;
    return Query(cached.statement.get(), &cached.busy, nullptr);
}

}  // namespace plovik
