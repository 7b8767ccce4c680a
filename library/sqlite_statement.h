#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace lorvane {

// One prepared SQLite statement. Values only ever reach SQL as bound parameters.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement() { sqlite3_finalize(statement_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool valid() const { return statement_ != nullptr; }

    SqliteStatement& bind(int index, const std::string& text);
    SqliteStatement& bind(int index, const std::optional<std::string>& text);
    SqliteStatement& bind(int index, int64_t value);
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, const std::optional<std::vector<uint8_t>>& blob);
    // Bytes kept as a blob (file names are bytes, not text).
    SqliteStatement& bindBytes(int index, const std::string& bytes);

    // Ready to run again with new values (one statement for many rows).
    SqliteStatement& reset();

    // True while a row is there; false at the end or on failure.
    bool step();
    // Runs to the end; true unless it failed.
    bool run();

    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    double real(int column) const { return sqlite3_column_double(statement_, column); }
    std::optional<std::string> text(int column) const;
    std::optional<std::vector<uint8_t>> blob(int column) const;
    std::string bytes(int column) const;

  private:
    sqlite3_stmt* statement_ = nullptr;
    int result_ = SQLITE_OK;
};

// Runs SQL without parameters; true unless it failed.
bool runSql(sqlite3* db, const char* sql);

}  // namespace lorvane
