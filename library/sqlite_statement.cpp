/*
 * Wraps a prepared statement so that callers bind, step and read columns without handling SQLite
 * codes. A failed prepare leaves statement_ null; the binders and reset() then do nothing, and
 * step() and run() return false, so a chain of binds needs no check until the statement runs.
 * Parameter indexes start at 1 and column numbers at 0, as in SQLite.
 */
#include "library/sqlite_statement.h"

namespace lorvane {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& text) {
    if (statement_) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before step() is
        // called.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::string>& text) {
    if (text) {
        return bind(index, *text);
    }
    if (statement_) {
        sqlite3_bind_null(statement_, index);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, int64_t value) {
    if (statement_) {
        sqlite3_bind_int64(statement_, index, value);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    if (statement_) {
        sqlite3_bind_double(statement_, index, value);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::optional<std::vector<uint8_t>>& blob) {
    if (!statement_) {
        return *this;
    }
    if (blob) {
        sqlite3_bind_blob(statement_, index, blob->data(), static_cast<int>(blob->size()),
                          SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(statement_, index);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bindBytes(int index, const std::string& bytes) {
    if (statement_) {
        sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement& SqliteStatement::reset() {
    if (statement_) {
        // sqlite3_reset() keeps the bound values, so they are cleared separately; a parameter not
        // bound again is then NULL instead of the previous row's value.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        result_ = SQLITE_OK;
    }
    return *this;
}

bool SqliteStatement::step() {
    if (!statement_) {
        return false;
    }
    result_ = sqlite3_step(statement_);
    return result_ == SQLITE_ROW;
}

bool SqliteStatement::run() {
    while (step()) {
    }
    // step() returns false both at the end and on an error; result_ tells them apart.
    return statement_ && result_ == SQLITE_DONE;
}

std::optional<std::string> SqliteStatement::text(int column) const {
    // Fetched before the length is asked for, because sqlite3_column_text() may convert the value
    // and change its byte count.
    const auto* value = sqlite3_column_text(statement_, column);
    if (!value) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(value),
                       sqlite3_column_bytes(statement_, column));
}

std::optional<std::vector<uint8_t>> SqliteStatement::blob(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    // A zero-length blob has a null pointer and size 0, which makes an empty vector; NULL has
    // already returned nothing above.
    return std::vector<uint8_t>(data, data + sqlite3_column_bytes(statement_, column));
}

// Unlike blob(), gives an empty string for NULL as well as for an empty blob.
std::string SqliteStatement::bytes(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return std::string(data ? data : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

bool runSql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace lorvane
